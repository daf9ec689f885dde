// A text table laid out for a terminal: each column as wide as its longest
// cell in code points (escape sequences counted) plus 2, every cell padded
// with blanks, the last one too.

#ifndef QE6_QE6TABLE_H_
#define QE6_QE6TABLE_H_

#include <string>
#include <vector>

namespace qe6 {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headers);

  // A cell holding line breaks spreads its row over several lines.
  void AddRow(std::vector<std::string> cells);

  // The header line, then the rows in the order they were added.
  std::string Render() const;

 private:
  std::vector<std::vector<std::string>> rows_;  // the headers first
};

}  // namespace qe6

#endif  // QE6_QE6TABLE_H_

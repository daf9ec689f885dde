// A text table laid out for a terminal: each column as wide as its longest
// cell plus 2, every cell padded with blanks, the last one too.

#ifndef QE6_TEXT_TABLE_H_
#define QE6_TEXT_TABLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace qe6 {

class TextTable {
 public:
  // How a cell's width is measured: in terminal cells (DisplayWidth), so
  // that a kana's row lines up with its header; or in code points, escape
  // sequences counted, the form the set statistics view is known by.
  enum class Measure { kCells, kCodePoints };

  explicit TextTable(std::vector<std::string> headers, Measure measure = Measure::kCells);

  // A cell holding line breaks spreads its row over several lines.
  void AddRow(std::vector<std::string> cells);

  // The header line, then the rows in the order they were added.
  std::string Render() const;

  // The rows added, the header not counted.
  size_t rows() const { return rows_.size() - 1; }

 private:
  std::vector<std::vector<std::string>> rows_;  // the headers first
  size_t (*width_)(std::string_view);
};

}  // namespace qe6

#endif  // QE6_TEXT_TABLE_H_

// CSV as the statistics files hold it.
//
// Written: fields separated by commas, each row ended by "\n"; a field is
// quoted only when it holds a comma, a quote, "\r" or "\n", starts with
// Unicode white space, or is exactly "\." (quotes inside are doubled).
//
// Read: rows end at "\n" or "\r\n"; empty lines are skipped; a quoted field
// may hold commas, line breaks and doubled quotes. A quote inside an
// unquoted field, a quoted field not closed or followed by anything but a
// comma or the line's end, and a row whose number of fields differs from
// the first row's are faults that reject the file.

#ifndef QE6_QE6CSV_H_
#define QE6_QE6CSV_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/qe6result.h"

namespace qe6 {

bool CsvFieldNeedsQuotes(std::string_view field);

// Appends one row, with its line feed, to `out`.
void CsvAppendRow(const std::vector<std::string>& fields, std::string* out);

// Reads the rows of a file descriptor one at a time, holding only the
// current row and a block of the file in memory.
class CsvReader {
 public:
  explicit CsvReader(int fd) : fd_(fd) {}
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Reads the next row. False at the end of the input, and on a fault or a
  // read error, which error() then describes ("line 3, column 7: bare \" in
  // non-quoted field").
  bool Next();

  size_t size() const { return ends_.size(); }
  // Field i of the current row; valid until the next call of Next.
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(record_).substr(begin, ends_[i] - begin);
  }
  std::vector<std::string> Row() const;

  const std::optional<Error>& error() const { return error_; }

 private:
  // The next physical line without its line end ("\n", or "\r\n"; a "\r"
  // before the end of the input is dropped too). False at the end.
  bool ReadLine(std::string_view* line, bool* has_newline);
  bool Fail(const std::string& message);

  int fd_;
  std::string buf_;
  size_t start_ = 0;  // unread data is buf_[start_, buf_.size())
  bool eof_ = false;
  int64_t line_ = 0;
  std::string record_;
  std::vector<size_t> ends_;
  std::optional<size_t> fields_per_row_;
  std::optional<Error> error_;
};

}  // namespace qe6

#endif  // QE6_QE6CSV_H_

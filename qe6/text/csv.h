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

#ifndef QE6_TEXT_CSV_H_
#define QE6_TEXT_CSV_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

bool CsvFieldNeedsQuotes(std::string_view field);

// Appends one row, with its line feed, to `out`.
void CsvAppendRow(const std::vector<std::string>& fields, std::string* out);

// Reads the rows of a file descriptor one at a time, holding only the
// current row and a block of the file in memory. Unquoted fields are handed
// out in place, without copies: reading a history of millions of rows is
// bound by the scan for separators, done sixteen bytes at a time.
class CsvReader {
 public:
  // Reads `block` bytes at a time (tests pass small blocks, so that rows
  // fall across block boundaries), from byte `offset` of the file on. The
  // file is read with pread, so that readers of one descriptor on several
  // threads do not share a position.
  explicit CsvReader(int fd, size_t block = kDefaultBlock, uint64_t offset = 0);

  static constexpr size_t kDefaultBlock = 1 << 17;  // stays in the cache
  // No row of a statistics file comes near this; a longer line (or a file
  // that never ends, like a device) is a fault, not a reason to fill memory.
  static constexpr size_t kMaxLine = 16 << 20;
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Reads the next row. False at the end of the input, and on a fault or a
  // read error, which error() then describes ("line 3, column 7: bare \" in
  // non-quoted field").
  bool Next();

  // Reads past the next row as Next does, checking it the same, but leaves
  // fields() undefined when the row is a plain one (no quotes): for a
  // reader that only needs to know where rows start.
  bool Skip();

  // The fields of the current row; valid until the next call of Next.
  const std::vector<std::string_view>& fields() const { return fields_; }
  // Field `i` of the current row, after Skip too: a plain row that Skip
  // did not split is searched for it in place. Empty when there is none.
  std::string_view field(size_t i) const;
  std::vector<std::string> Row() const;

  const std::optional<Error>& error() const { return error_; }
  // The number of fields of the first row, which every row has (0 before
  // the first row).
  size_t fields_per_row() const { return fields_per_row_.value_or(0); }

  // Where the current row starts, in bytes from the start of the file.
  uint64_t row_offset() const { return row_offset_; }
  // Where the next row may start: just past the current row's line end.
  uint64_t position() const { return buf_offset_ + start_; }

  // Passes over the rest of the current physical line, through its line
  // feed, without reading it as a row: a reader that starts in the middle
  // of a file uses it to reach a line start. False at the end of the input
  // or on a read error.
  bool SkipLine();

 private:
  // A field whose text is kept in quoted_ (its view is set once the row is
  // complete, since quoted_ may move while it grows).
  struct Kept {
    size_t field;
    size_t offset;
    size_t size;
  };

  // The next physical line without its line end ("\n", or "\r\n"; a "\r"
  // before the end of the input is dropped too). False at the end.
  bool ReadLine(std::string_view* line, bool* has_newline);
  // Reads the next row when it is a plain one (no quotes, not empty) that
  // lies whole in the buffer, giving its number of fields in `*count` (and
  // the fields themselves with kKeepFields); false, with nothing consumed,
  // otherwise.
  template <bool kKeepFields>
  bool FastRow(size_t* count);
  // A quoted field whose text starts at `*rest` (just past its opening
  // quote, at column `*col` of the current line), read into field_ and on
  // over line ends (`*nl`: the line had one). Leaves `*rest` past the
  // field and its comma; `*row_done` when the row ends with it. False on a
  // fault, which it has failed with.
  bool ReadQuotedField(std::string_view* rest, bool* nl, int64_t* col, bool* row_done);
  // "line 3, column 7: ", for a fault at `col` of the current line.
  std::string Where(int64_t col) const;
  // Every row must have as many fields as the first.
  bool CheckFieldCount(int64_t record_line, size_t count);
  // Copies the fields that live in the read buffer into quoted_, before a
  // quoted field reads on and the buffer moves.
  void KeepFields();
  bool Fail(const std::string& message);

  int fd_;
  size_t block_;
  std::unique_ptr<char[]> buf_;  // with slack behind the data for wide loads
  size_t capacity_ = 0;
  size_t size_ = 0;
  size_t start_ = 0;  // unread data is buf_[start_, size_)
  uint64_t file_offset_;     // where the next read starts
  uint64_t buf_offset_;      // offset of buf_[0] in the file
  uint64_t row_offset_ = 0;
  bool split_ = true;  // fields_ holds the current row (not so after a plain Skip)
  bool eof_ = false;
  int64_t line_ = 0;
  std::vector<Kept> kept_;
  std::string quoted_;  // the text of the row's fields that are not in buf_
  std::string field_;   // the quoted field being read
  std::vector<std::string_view> fields_;
  std::optional<size_t> fields_per_row_;
  std::optional<Error> error_;
};

}  // namespace qe6

#endif  // QE6_TEXT_CSV_H_

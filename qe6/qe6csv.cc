/*
 * Writes rows of comma-separated text and reads them back from a file descriptor. ReadLine cuts
 * lines out of a block buffer, and Next joins as many of them as a row needs, unquoting its fields
 * into one string, record_, with the end of each field in ends_. An error is final: Next returns
 * false from then on.
 */
#include "qe6/qe6csv.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qe6/qe6text.h"

namespace qe6 {

bool CsvFieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  uint32_t first;
  // Only the first character is tested for being a space: " a" gets quotes, "a " does not.
  DecodeRune(field, 0, &first);
  return IsUnicodeSpace(first);
}

void CsvAppendRow(const std::vector<std::string>& fields, std::string* out) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) *out += ',';
    const std::string& f = fields[i];
    if (!CsvFieldNeedsQuotes(f)) {
      *out += f;
      continue;
    }
    *out += '"';
    for (char c : f) {
      // A quote within the field is doubled, so a"b is written as "a""b".
      if (c == '"') *out += '"';
      *out += c;
    }
    *out += '"';
  }
  *out += '\n';
}

std::vector<std::string> CsvReader::Row() const {
  std::vector<std::string> row;
  row.reserve(size());
  for (size_t i = 0; i < size(); ++i) row.emplace_back((*this)[i]);
  return row;
}

bool CsvReader::Fail(const std::string& message) {
  error_ = Error{message};
  // Drops the ends of the fields read so far, so that no half-read row is left behind the error.
  ends_.clear();
  return false;
}

// The line is a view into buf_, good only until the next call, which may move or overwrite those
// bytes. A carriage return before the line's end is cut off.
bool CsvReader::ReadLine(std::string_view* line, bool* has_newline) {
  constexpr size_t kBlock = 1 << 20;
  size_t scanned = start_;
  for (;;) {
    const char* base = buf_.data();
    const void* nl = std::memchr(base + scanned, '\n', buf_.size() - scanned);
    if (nl != nullptr) {
      const size_t end = static_cast<const char*>(nl) - base;
      size_t len = end - start_;
      if (len > 0 && base[end - 1] == '\r') --len;
      *line = std::string_view(base + start_, len);
      *has_newline = true;
      start_ = end + 1;
      ++line_;
      return true;
    }
    if (eof_) {
      if (start_ == buf_.size()) return false;
      size_t len = buf_.size() - start_;
      if (base[buf_.size() - 1] == '\r') --len;
      *line = std::string_view(base + start_, len);
      *has_newline = false;
      start_ = buf_.size();
      ++line_;
      return true;
    }
    // Keep the unfinished line and read the next block behind it.
    buf_.erase(0, start_);
    // What is kept holds no newline, so the search goes on at the new block. A line longer than a
    // block makes the buffer grow.
    scanned = buf_.size();
    start_ = 0;
    const size_t old = buf_.size();
    buf_.resize(old + kBlock);
    ssize_t n;
    do {
      n = read(fd_, buf_.data() + old, kBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      // Saved first, since the calls after it may change errno.
      const int saved = errno;
      buf_.resize(old);
      error_ = Error{std::string("read error: ") + std::strerror(saved)};
      return false;
    }
    buf_.resize(old + static_cast<size_t>(n));
    // The loop runs once more after the end of the file, to hand out a last line that has no
    // newline.
    if (n == 0) eof_ = true;
  }
}

bool CsvReader::Next() {
  if (error_) return false;
  record_.clear();
  ends_.clear();
  std::string_view line;
  bool nl = false;
  do {
    if (!ReadLine(&line, &nl)) {
      if (error_) return Fail(error_->message);
      return false;
    }
  } while (line.empty() && nl);  // empty lines are no rows

  const int64_t record_line = line_;
  auto where = [&](int64_t col) {
    return "line " + std::to_string(line_) + ", column " + std::to_string(col) + ": ";
  };
  int64_t col = 1;
  for (;;) {
    // An empty rest is still a field: "a," leaves nothing after its comma and gives two fields,
    // the second empty.
    if (line.empty() || line[0] != '"') {
      const size_t comma = line.find(',');
      std::string_view field = line.substr(0, comma);
      const size_t quote = field.find('"');
      if (quote != std::string_view::npos)
        return Fail(where(col + static_cast<int64_t>(quote)) + "bare \" in non-quoted field");
      record_.append(field);
      ends_.push_back(record_.size());
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
      col += static_cast<int64_t>(comma) + 1;
      continue;
    }
    // A quoted field, perhaps over several lines.
    line.remove_prefix(1);
    col += 1;
    bool field_done = false;
    bool row_done = false;
    while (!field_done) {
      const size_t quote = line.find('"');
      if (quote != std::string_view::npos) {
        record_.append(line.substr(0, quote));
        line.remove_prefix(quote + 1);
        col += static_cast<int64_t>(quote) + 1;
        // After a quote, a second one stands for a quote in the text, a comma ends the field and
        // the line's end ends the row. Anything else is an error, placed at the quote just passed.
        if (!line.empty() && line[0] == '"') {
          record_ += '"';
          line.remove_prefix(1);
          col += 1;
        } else if (!line.empty() && line[0] == ',') {
          line.remove_prefix(1);
          col += 1;
          field_done = true;
        } else if (line.empty()) {
          field_done = row_done = true;
        } else {
          return Fail(where(col - 1) + "extraneous or missing \" in quoted-field");
        }
      } else if (!line.empty() || nl) {
        // Copied before ReadLine is called, which may invalidate `line`. The newline that ReadLine
        // cut off belongs to the field and is put back.
        record_.append(line);
        if (nl) record_ += '\n';
        col += static_cast<int64_t>(line.size());
        if (!ReadLine(&line, &nl)) {
          if (error_) return Fail(error_->message);
          return Fail(where(col) + "extraneous or missing \" in quoted-field");
        }
        col = 1;
      } else {
        // Reached when the text ends right after an opening quote, with no newline.
        return Fail(where(col) + "extraneous or missing \" in quoted-field");
      }
    }
    ends_.push_back(record_.size());
    if (row_done) break;
  }
  // The first row sets the number of fields, and each later row must match it.
  if (!fields_per_row_) {
    fields_per_row_ = ends_.size();
  } else if (*fields_per_row_ != ends_.size()) {
    return Fail("line " + std::to_string(record_line) + ": wrong number of fields");
  }
  return true;
}

}  // namespace qe6

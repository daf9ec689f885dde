#include "qe6/text/csv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "qe6/text/utf8.h"

namespace qe6 {

bool CsvFieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  uint32_t first;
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
      if (c == '"') *out += '"';
      *out += c;
    }
    *out += '"';
  }
  *out += '\n';
}

namespace {

constexpr size_t kSlack = 16;       // readable bytes behind the data

// Bit i set when p[i] == c, for the sixteen bytes at p.
inline unsigned ByteMask(const char* p, char c) {
#ifdef __SSE2__
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
#else
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i) mask |= unsigned{p[i] == c} << i;
  return mask;
#endif
}

// Finds the commas and quotes of a line in order, sixteen bytes at a time.
// It may look up to 15 bytes past the end of the line, which the reader's
// buffer always holds; what lies there is never reported.
class SeparatorScanner {
 public:
  SeparatorScanner(const char* p, const char* end) : block_(p), end_(end), mask_(Mask(p)) {}

  // The first comma or quote not reported yet, or end.
  const char* Next() {
    while (mask_ == 0) {
      block_ += 16;
      if (block_ >= end_) return end_;
      mask_ = Mask(block_);
    }
    const char* q = block_ + __builtin_ctz(mask_);
    mask_ &= mask_ - 1;
    return q < end_ ? q : end_;
  }

 private:
  static unsigned Mask(const char* p) { return ByteMask(p, ',') | ByteMask(p, '"'); }

  const char* block_;
  const char* end_;
  unsigned mask_;
};

}  // namespace

namespace {

// A read buffer no larger than what is left of the file (but a page at
// least, should the file grow): the pages of a buffer cost most the first
// time they are touched, and a reader of a small file, or of a few rows at
// the end of one, needs only a few.
size_t BlockFor(int fd, size_t block, uint64_t offset) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return block;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t rest = size > offset ? size - offset : 0;
  return static_cast<size_t>(std::min<uint64_t>(block, std::max<uint64_t>(rest + 1, 4096)));
}

}  // namespace

CsvReader::CsvReader(int fd, size_t block, uint64_t offset)
    : fd_(fd),
      block_(BlockFor(fd, block, offset)),
      buf_(new char[block_ + kSlack]),
      capacity_(block_),
      file_offset_(offset),
      buf_offset_(offset) {
  std::memset(buf_.get(), 0, kSlack);  // defined bytes for the scanner
}

std::vector<std::string> CsvReader::Row() const {
  return std::vector<std::string>(fields_.begin(), fields_.end());
}

bool CsvReader::Fail(const std::string& message) {
  error_ = Error{message};
  fields_.clear();
  return false;
}

bool CsvReader::CheckFieldCount(int64_t record_line, size_t count) {
  if (!fields_per_row_) {
    fields_per_row_ = count;
  } else if (*fields_per_row_ != count) {
    return Fail("line " + std::to_string(record_line) + ": wrong number of fields");
  }
  return true;
}

bool CsvReader::ReadLine(std::string_view* line, bool* has_newline) {
  size_t scanned = start_;
  for (;;) {
    char* base = buf_.get();
    const void* nl = std::memchr(base + scanned, '\n', size_ - scanned);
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
      if (start_ == size_) return false;
      size_t len = size_ - start_;
      if (base[size_ - 1] == '\r') --len;
      *line = std::string_view(base + start_, len);
      *has_newline = false;
      start_ = size_;
      ++line_;
      return true;
    }
    // Keep the unfinished line at the front and read the next block
    // behind it, growing the buffer when one line fills it.
    std::memmove(base, base + start_, size_ - start_);
    buf_offset_ += start_;
    size_ -= start_;
    start_ = 0;
    scanned = size_;
    if (size_ > kMaxLine) {
      error_ = Error{"line " + std::to_string(line_ + 1) + ": longer than " +
                     std::to_string(kMaxLine) + " bytes"};
      return false;
    }
    if (capacity_ - size_ < block_) {
      const size_t grown = capacity_ * 2;
      std::unique_ptr<char[]> bigger(new char[grown + kSlack]);
      std::memcpy(bigger.get(), base, size_);
      buf_ = std::move(bigger);
      capacity_ = grown;
      base = buf_.get();
    }
    ssize_t n;
    do {
      n = pread(fd_, base + size_, block_, static_cast<off_t>(file_offset_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = Error{std::string("read error: ") + std::strerror(errno)};
      return false;
    }
    size_ += static_cast<size_t>(n);
    file_offset_ += static_cast<uint64_t>(n);
    std::memset(base + size_, 0, kSlack);  // defined bytes for the scanner
    if (n == 0) eof_ = true;
  }
}

void CsvReader::KeepFields() {
  size_t k = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (k < kept_.size() && kept_[k].field == i) {
      ++k;
      continue;
    }
    kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(k),
                 {i, quoted_.size(), fields_[i].size()});
    quoted_.append(fields_[i]);
    ++k;
  }
}

template <bool kKeepFields>
bool CsvReader::FastRow(size_t* count) {
  const char* const base = buf_.get();
  const char* const row = base + start_;
  const char* const end = base + size_;
  if (row == end || *row == '\n' || *row == '\r') return false;
  if (kKeepFields) fields_.clear();
  size_t commas_before = 0;
  const char* field = row;
  // Sixteen bytes at a time: the commas before the first line feed or quote
  // end fields; the bytes behind the buffer's data are zero, so a row cut
  // off by the end of the block finds no stop and is left to the slow path.
  for (const char* block = row; block < end; block += 16) {
    unsigned commas = ByteMask(block, ',');
    const unsigned stops = ByteMask(block, '\n') | ByteMask(block, '"');
    if (stops != 0) commas &= (1u << __builtin_ctz(stops)) - 1;
    if (kKeepFields) {
      for (; commas != 0; commas &= commas - 1) {
        const char* comma = block + __builtin_ctz(commas);
        fields_.emplace_back(field, static_cast<size_t>(comma - field));
        field = comma + 1;
      }
    } else {
      // Rows have few commas: this beats a popcount, which the baseline
      // instruction set does not have.
      for (; commas != 0; commas &= commas - 1) ++commas_before;
    }
    if (stops == 0) continue;
    const char* stop = block + __builtin_ctz(stops);
    if (stop >= end || *stop == '"') return false;
    if (kKeepFields) {
      const char* field_end = stop > field && stop[-1] == '\r' ? stop - 1 : stop;
      fields_.emplace_back(field, static_cast<size_t>(field_end - field));
      *count = fields_.size();
    } else {
      *count = commas_before + 1;
    }
    start_ = static_cast<size_t>(stop + 1 - base);
    ++line_;
    row_offset_ = buf_offset_ + static_cast<uint64_t>(row - base);
    return true;
  }
  return false;
}

bool CsvReader::SkipLine() {
  std::string_view line;
  bool nl;
  return !error_ && ReadLine(&line, &nl);
}

bool CsvReader::Skip() {
  if (error_) return false;
  size_t count;
  if (FastRow<false>(&count)) {
    split_ = false;
    return fields_per_row_ == count || CheckFieldCount(line_, count);
  }
  return Next();
}

std::string_view CsvReader::field(size_t i) const {
  if (split_) return i < fields_.size() ? fields_[i] : std::string_view();
  // A plain row lies whole in the buffer, up to its line feed.
  const char* const start = buf_.get() + (row_offset_ - buf_offset_);
  std::string_view row(start, buf_offset_ + start_ - 1 - row_offset_);
  if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
  // Fields are short: a plain loop beats a call per comma.
  const char* p = row.data();
  const char* const end = p + row.size();
  for (; i > 0; --i) {
    while (p < end && *p != ',') ++p;
    if (p == end) return {};
    ++p;
  }
  const char* const field_end = std::find(p, end, ',');
  return std::string_view(p, static_cast<size_t>(field_end - p));
}

std::string CsvReader::Where(int64_t col) const {
  return "line " + std::to_string(line_) + ", column " + std::to_string(col) + ": ";
}

bool CsvReader::ReadQuotedField(std::string_view* rest, bool* nl, int64_t* col,
                                bool* row_done) {
  std::string& field = field_;  // the field's text, unescaped
  field.clear();
  for (;;) {
    const size_t quote = rest->find('"');
    if (quote != std::string_view::npos) {
      field.append(rest->substr(0, quote));
      rest->remove_prefix(quote + 1);
      *col += static_cast<int64_t>(quote) + 1;
      if (!rest->empty() && (*rest)[0] == '"') {
        field += '"';
        rest->remove_prefix(1);
        *col += 1;
      } else if (!rest->empty() && (*rest)[0] == ',') {
        rest->remove_prefix(1);
        *col += 1;
        return true;
      } else if (rest->empty()) {
        *row_done = true;
        return true;
      } else {
        return Fail(Where(*col - 1) + "extraneous or missing \" in quoted-field");
      }
    } else if (!rest->empty() || *nl) {
      field.append(*rest);
      if (*nl) field += '\n';
      *col += static_cast<int64_t>(rest->size());
      KeepFields();  // the next line may move the buffer
      if (!ReadLine(rest, nl)) {
        if (error_) return Fail(error_->message);
        return Fail(Where(*col) + "extraneous or missing \" in quoted-field");
      }
      *col = 1;
    } else {
      return Fail(Where(*col) + "extraneous or missing \" in quoted-field");
    }
  }
}

bool CsvReader::Next() {
  if (error_) return false;
  split_ = true;
  size_t count;
  if (FastRow<true>(&count)) return fields_per_row_ == count || CheckFieldCount(line_, count);
  kept_.clear();
  quoted_.clear();
  fields_.clear();
  std::string_view line;
  bool nl = false;
  do {
    if (!ReadLine(&line, &nl)) {
      if (error_) return Fail(error_->message);
      return false;
    }
  } while (line.empty() && nl);  // empty lines are no rows
  row_offset_ = buf_offset_ + static_cast<uint64_t>(line.data() - buf_.get());

  const int64_t record_line = line_;
  const char* line_start = line.data();
  const char* p = line.data();
  const char* end = p + line.size();
  SeparatorScanner scanner(p, end);
  for (;;) {
    if (p == end || *p != '"') {
      // An unquoted field: up to the next comma, and no quote in it.
      const char* q = scanner.Next();
      if (q != end && *q == '"')
        return Fail(Where(q - line_start + 1) + "bare \" in non-quoted field");
      fields_.emplace_back(p, static_cast<size_t>(q - p));
      if (q == end) break;
      p = q + 1;
      continue;
    }
    // A quoted field, perhaps over several lines.
    std::string_view rest(p + 1, end - p - 1);
    int64_t col = p - line_start + 2;
    bool row_done = false;
    if (!ReadQuotedField(&rest, &nl, &col, &row_done)) return false;
    kept_.push_back({fields_.size(), quoted_.size(), field_.size()});
    fields_.emplace_back();
    quoted_ += field_;
    if (row_done) break;
    // Columns count from the line the field ended on.
    line_start = rest.data() - (col - 1);
    p = rest.data();
    end = p + rest.size();
    scanner = SeparatorScanner(p, end);
  }
  for (const Kept& k : kept_) fields_[k.field] = std::string_view(quoted_).substr(k.offset, k.size);
  return CheckFieldCount(record_line, fields_.size());
}

}  // namespace qe6

/*
 * Decodes UTF-8 and, on top of that, cleans, measures, cuts and wraps text for a terminal; it also
 * parses integers. The loops over text advance by the length DecodeRune returns, which is at least
 * 1 even for bad bytes, so they end on every input. PrintableCut cleans the text before measuring
 * it, so what it measures is what will be shown.
 */
#include "qe6/text/utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace qe6 {

size_t DecodeRune(std::string_view s, size_t pos, uint32_t* rune) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  // Read without a bounds check: pos must be below s.size().
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    *rune = b0;
    return 1;
  }
  *rune = kRuneError;
  size_t n;
  uint32_t r;
  uint32_t min;
  // C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so they take
  // the last branch, as does F5 and above.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, r = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, r = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, r = b0 & 0x07, min = 0x10000;
  } else {
    return 1;
  }
  if (pos + n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i) {
    const unsigned char b = byte(pos + i);
    // The length is 1, not n, so the byte that broke the sequence is decoded afresh: E3 followed
    // by "A" gives an error and then the A.
    if ((b & 0xC0) != 0x80) return 1;
    // Each continuation byte adds six bits: E3 81 8B goes from 3 to 0xC1 to 0x304B.
    r = (r << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: E0 80 AF yields 0x2F, which is below 0x800.
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 1;
  *rune = r;
  return n;
}

bool IsUnicodeSpace(uint32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

namespace {

// The code points above ASCII that Printable replaces.
bool IsHarmfulRune(uint32_t rune) {
  return (rune >= 0x80 && rune <= 0x9F) || rune == 0x2028 || rune == 0x2029 ||
         (rune >= 0x202A && rune <= 0x202E) || (rune >= 0x2066 && rune <= 0x2069);
}

std::string Replaced(std::string_view s, bool keep_lines) {
  std::string out;
  size_t done = 0;  // s[0, done) is in out, or all of it is fine so far
  bool changed = false;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    bool harmful;
    if (c < 0x80) {
      harmful = (c < 0x20 && !(keep_lines && (c == '\n' || c == '\t'))) || c == 0x7F;
    } else {
      uint32_t rune;
      len = DecodeRune(s, i, &rune);
      // A genuine U+FFFD in the text also decodes to kRuneError but is three bytes long; the
      // length tells it from a bad byte.
      harmful = (rune == kRuneError && len == 1) || IsHarmfulRune(rune);
    }
    if (harmful) {
      if (!changed) out.reserve(s.size() + 8);
      changed = true;
      out.append(s.substr(done, i - done));
      out += "\xEF\xBF\xBD";  // U+FFFD
      done = i + len;
    }
    i += len;
  }
  // Text is copied only when a harmful character turns up, so without one out is still empty.
  if (!changed) return std::string(s);
  out.append(s.substr(done));
  return out;
}

}  // namespace

std::string Printable(std::string_view s) { return Replaced(s, false); }

std::string PrintableLines(std::string_view s) { return Replaced(s, true); }

std::string PrintableCell(std::string_view s, size_t cells) {
  size_t cut;
  return PrintableCut(s, &cut, cells);
}

std::string PrintableCut(std::string_view s, size_t* cut, size_t cells) {
  std::string text = Printable(s);
  *cut = 0;
  // A limit of 0 means no limit; returning here also keeps cells - 1 below from wrapping.
  if (cells == 0 || DisplayWidth(text) <= cells) return text;
  // With cells 5 and three kana of two cells each, two kana fill the 4 cells allowed, the third is
  // cut, *cut is 1 and the ellipsis brings the width to 5.
  size_t width = 0;
  size_t end = 0;
  for (uint32_t rune; end < text.size();) {
    const size_t len = DecodeRune(text, end, &rune);
    const size_t w = DisplayWidth(std::string_view(text).substr(end, len));
    if (width + w > cells - 1) break;  // a cell is left for the ellipsis
    width += w;
    end += len;
  }
  // Printable keeps the count of code points: those it cuts are the text's.
  *cut = CodePointCount(std::string_view(text).substr(end));
  text.resize(end);
  return text += "\u2026";
}

std::string CutNote(size_t cut) {
  if (cut == 0) return "";
  return " (" + std::to_string(cut) + (cut == 1 ? " more character)" : " more characters)");
}

std::string WrapWords(std::string_view text, size_t width) {
  std::string wrapped;
  size_t line = 0;  // cells of the line being filled
  for (size_t start = 0;;) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    const size_t cells = DisplayWidth(word);
    if (start > 0) {
      // The blank counts towards the line: "hello world" needs 5 + 1 + 5 = 11 cells, so at width
      // 10 the blank becomes a line feed. Requiring line > 0 stops an overlong word from leaving
      // an empty line before it.
      if (line > 0 && line + 1 + cells > width) {
        wrapped += '\n';
        line = 0;
      } else {
        wrapped += ' ';
        ++line;
      }
    }
    wrapped += word;
    line += cells;
    if (end == text.size()) return wrapped;
    start = end + 1;
  }
}

size_t CodePointCount(std::string_view s) {
  size_t count = 0;
  uint32_t r;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i, &r)) ++count;
  return count;
}

size_t DisplayWidth(std::string_view s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b') {
      ++i;
      if (i < s.size() && s[i] == '[') {
        // Parameters and intermediates, up to the final byte.
        ++i;
        while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
      }
      // Steps over the sequence's last byte. In a cut-off sequence i may pass s.size(), which
      // simply ends the loop.
      ++i;
      continue;
    }
    uint32_t rune;
    const size_t len = DecodeRune(s, i, &rune);
    i += len;
    width += rune < 0x80 ? (rune >= 0x20 && rune != 0x7F)
                         : static_cast<size_t>(utf8proc_charwidth(static_cast<int32_t>(rune)));
  }
  return width;
}

bool ParseInt64(std::string_view s, int64_t* value) {
  // Ids and counts are short runs of digits: read them here, where no
  // overflow can happen, and leave the rest to from_chars.
  if (!s.empty() && s.size() <= 18) {
    // Eighteen nines are still below the int64 limit of about 9.2e18, so v needs no overflow
    // check.
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size(); ++i) {
      // A character below '0' wraps to a huge unsigned value, so one comparison rejects both sides
      // of the digit range.
      const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
      if (digit > 9) break;
      v = v * 10 + digit;
    }
    if (i == s.size()) {
      *value = static_cast<int64_t>(v);
      return true;
    }
  }
  // from_chars reads digits and a minus sign, but no plus sign.
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.remove_prefix(1);
  const char* end = s.data() + s.size();
  const auto [stop, ec] = std::from_chars(s.data(), end, *value);
  // The test for empty comes first because it guards s[0] after a lone "+" was removed. Trailing
  // characters are checked before the range, so too many digits followed by a letter give 0, not a
  // limit.
  if (s.empty() || stop != end || ec == std::errc::invalid_argument || (plus && s[0] == '-')) {
    *value = 0;  // "+-1" is no number either
    return false;
  }
  // from_chars leaves its target unchanged when the number is out of range, so the limit is set
  // here.
  if (ec == std::errc::result_out_of_range) {
    *value = s[0] == '-' ? std::numeric_limits<int64_t>::min()
                         : std::numeric_limits<int64_t>::max();
    return false;
  }
  return true;
}

}  // namespace qe6

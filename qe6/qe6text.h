// UTF-8 helpers shared by the file formats and the table printer.

#ifndef QE6_QE6TEXT_H_
#define QE6_QE6TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qe6 {

inline constexpr uint32_t kRuneError = 0xFFFD;

// Decodes the code point at s[pos] and returns its length in bytes (at
// least 1 when pos < s.size()). An invalid, overlong, surrogate or cut-off
// sequence gives kRuneError with length 1.
size_t DecodeRune(std::string_view s, size_t pos, uint32_t* rune);

// Unicode white space: the ASCII blanks, U+0085, U+00A0 and the separators.
bool IsUnicodeSpace(uint32_t rune);

// Number of code points; every invalid byte counts as one.
size_t CodePointCount(std::string_view s);

// The cells `s` takes on a terminal: two for East Asian Wide and Fullwidth
// characters (a kana), none for combining marks, zero-width characters and
// escape sequences (ESC [ ... final byte, or ESC and one more byte), one for
// everything else, an invalid byte among it.
size_t DisplayWidth(std::string_view s);

// `s` as it is safe to print: text from a file or an answer must not be
// able to drive the terminal, so control characters (C0 but line feed and
// tab, DEL and C1) and bytes that are not UTF-8 are shown as U+FFFD.
// Everything else, kana and romaji among it, stays byte for byte.
std::string Printable(std::string_view s);

// Reads an optional + or - and decimal digits only (leading zeros allowed)
// into a signed 64-bit integer. On failure `*value` holds what the failed
// conversion gives: 0 for a text that is no number, the nearest limit for a
// number beyond the range.
bool ParseInt64(std::string_view s, int64_t* value);

}  // namespace qe6

#endif  // QE6_QE6TEXT_H_

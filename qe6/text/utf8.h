// UTF-8 helpers shared by the file formats and the table printer.

#ifndef QE6_TEXT_UTF8_H_
#define QE6_TEXT_UTF8_H_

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

// `s` as it is safe to print on one line: text from a file or an answer
// must not be able to drive the terminal or pass for a line of a menu, so
// control characters (all of C0, line feed and tab among them, DEL and C1),
// the bidirectional controls (U+202A to U+202E, U+2066 to U+2069), the line
// and paragraph separators (U+2028, U+2029) and bytes that are not UTF-8 are
// shown as U+FFFD. Everything else, kana and romaji among it, stays byte for
// byte.
std::string Printable(std::string_view s);

// The same for a text of several lines, a drawing: its line feeds and tabs
// stay.
std::string PrintableLines(std::string_view s);

// The widest a cell of text from outside (a name, a typed line) is shown in
// a table, in terminal cells.
inline constexpr size_t kMaxCellWidth = 32;

// Printable(s) cut to at most `cells` terminal cells, its end replaced by
// "…" when it is cut; cut between code points, never inside one.
std::string PrintableCell(std::string_view s, size_t cells = kMaxCellWidth);

// The widest a typed line is shown in a game's lines (the miss line, the
// report), in terminal cells.
inline constexpr size_t kMaxTypedWidth = 64;

// Printable(s) when it fits in `cells`; else PrintableCell(s, cells), with
// how many characters were cut in `*cut` (0 when none).
std::string PrintableCut(std::string_view s, size_t* cut, size_t cells = kMaxTypedWidth);

// What a cut of `cut` characters is said as after the text: " (1204 more
// characters)"; "" for none.
std::string CutNote(size_t cut);

// The width of a screen's lines.
inline constexpr size_t kScreenWidth = 80;

// `text`, one line without its line feed, broken at spaces into lines of at
// most `width` terminal cells, joined by line feeds; a word wider than
// `width` has a line of its own.
std::string WrapWords(std::string_view text, size_t width = kScreenWidth);

// Reads an optional + or - and decimal digits only (leading zeros allowed)
// into a signed 64-bit integer. On failure `*value` holds what the failed
// conversion gives: 0 for a text that is no number, the nearest limit for a
// number beyond the range.
bool ParseInt64(std::string_view s, int64_t* value);

}  // namespace qe6

#endif  // QE6_TEXT_UTF8_H_

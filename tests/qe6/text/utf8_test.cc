#include "qe6/text/utf8.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace qe6 {
namespace {

// What may drive a terminal is shown as U+FFFD; everything else stays.
TEST(PrintableTest, ControlsAndBadBytesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"かa", "かa"},                               // kana stay
      {"a\nb", "a" + r + "b"},                      // a line feed could forge a menu line
      {"a\tb", "a" + r + "b"},                      // tab
      {"a\x1b[2J", "a" + r + "[2J"},                // ESC
      {"\xE2\x80\xAE" "ab", r + "ab"},                // U+202E, right-to-left override
      {"\xE2\x81\xA6" "ab\xE2\x81\xA9", r + "ab" + r},  // U+2066 and U+2069, isolates
      {"a\xE2\x80\xA8\xE2\x80\xA9", "a" + r + r},  // U+2028 and U+2029, separators
      {"\xE2\x80\xA9\xE2\x80\xAF", r + "\xE2\x80\xAF"},  // U+202F stays
      {"a\x1b]0;x\x07", "a" + r + "]0;x" + r},     // C0 controls
      {"a\x7f", "a" + r},                           // DEL
      {"\xC2\x80\xC2\x9B" "2J\xC2\x9F", r + r + "2J" + r},  // C1 controls, U+0080 to U+009F
      {"\xC2\xA0\xC2\x7F", "\xC2\xA0" + r + r},  // U+00A0 stays; a cut sequence
      {"\xff\xC0\xAF", r + r + r},                 // bytes that are no UTF-8, overlong
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
  // A drawing keeps its lines and its tabs, and nothing else.
  EXPECT_EQ(PrintableLines("a\tb\nc\x1b\xE2\x80\xAE"), "a\tb\nc" + r + r);
}

// A cell from outside is cut to its width in terminal cells, whole code
// points only, with an ellipsis in the last cell.
TEST(PrintableCellTest, CutToAWidthWithAnEllipsis) {
  const struct {
    std::string text;
    size_t cells;
    std::string shown;
  } cases[] = {
      {"abcd", 4, "abcd"},
      {"abcde", 4, "abc\u2026"},
      {"かきくけ", 5, "かき\u2026"},      // two cells a kana
      {"かきくけ", 4, "か\u2026"},        // no half kana
      {"a\nbcdef", 4, "a\uFFFD" "b\u2026"},  // made printable first
      {std::string(100000, 'x'), kMaxCellWidth, std::string(kMaxCellWidth - 1, 'x') + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableCell(c.text, c.cells), c.shown) << c.text;
}

// Short runs of digits take a path of their own; it must read every text as
// the general one does, at the edges of its reach above all.
TEST(ParseInt64Test, ReadsLikeFromChars) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"+5", true, 5},
      {"-12", true, -12},
      {"999999999999999999", true, 999999999999999999},  // 18 digits
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, INT64_MAX},
      {"0000000000000000001", true, 1},  // 19 digits, leading zeros
      {"", false, 0},
      {"+", false, 0},
      {"+-1", false, 0},
      {"12a", false, 0},
      {"1 ", false, 0},
      {" 1", false, 0},
      {"1.0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t value = -1;
    EXPECT_EQ(ParseInt64(c.text, &value), c.ok);
    EXPECT_EQ(value, c.value);
  }
  // Random texts of digits and a few other bytes, against from_chars.
  std::mt19937_64 random(7);
  const char alphabet[] = "0123456789+-x";
  for (int i = 0; i < 200000; ++i) {
    std::string text(random() % 21, ' ');
    for (char& c : text) c = alphabet[random() % (random() % 4 == 0 ? 13 : 10)];
    int64_t value, expected = 0;
    const bool plus = !text.empty() && text[0] == '+';
    const std::string_view digits = plus ? std::string_view(text).substr(1) : text;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    const bool ok = !digits.empty() && ec == std::errc() &&
                    end == digits.data() + digits.size() && !(plus && digits[0] == '-');
    ASSERT_EQ(ParseInt64(text, &value), ok) << text;
    if (ok) {
      ASSERT_EQ(value, expected) << text;
    }
  }
}

// A line is broken at the last space that keeps it within the width, in
// terminal cells; a word wider than the width has a line of its own.
TEST(Utf8Test, WrapWords) {
  const struct {
    std::string text;
    size_t width;
    std::string wrapped;
  } cases[] = {
      {"", 10, ""},
      {"one two three", 13, "one two three"},
      {"one two three", 12, "one two\nthree"},
      {"one two three", 7, "one two\nthree"},
      {"one two three", 6, "one\ntwo\nthree"},
      {"unbreakable word", 5, "unbreakable\nword"},
      {"かな かな かな", 10, "かな かな\nかな"},  // a kana takes two cells
      {" lead  double ", 80, " lead  double "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + "/" + std::to_string(c.width));
    EXPECT_EQ(WrapWords(c.text, c.width), c.wrapped);
  }
}

}  // namespace
}  // namespace qe6

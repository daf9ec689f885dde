#include "qe6/text/table.h"

#include <gtest/gtest.h>

#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

TEST(TextTableTest, Layout) {
  TextTable table({"a", "bb"}, TextTable::Measure::kCodePoints);
  table.AddRow({"かな", "x"});
  table.AddRow({"\033[0m", "two\nlines\nhere"});
  table.AddRow({"only"});
  // Widths: 4 code points (the escape sequence) + 2, and "lines" + 2.
  EXPECT_EQ(table.Render(),
            "a     bb     \n"
            "かな    x      \n"
            "\033[0m  two    \n"
            "      lines  \n"
            "      here   \n"
            "only         \n");
  EXPECT_EQ(TextTable({"h"}).Render(), "h  \n");
}

// In terminal cells, a row with kana lines up with its header whatever
// else it holds: a kana takes two cells, a half-width katakana one, a
// combining mark, a zero-width space and an escape sequence none.
TEST(TextTableTest, CellsLineUpOnATerminal) {
  TextTable table({"character", "set", "n"});
  table.AddRow({"か", "hiragana", "1"});
  table.AddRow({"ｶ", "\033[38;5;1mhalf\033[0m", "2"});
  table.AddRow({"か\u3099\u200b", "ｶﾞ", "3"});
  table.AddRow({"\xff", "日本語", "4"});
  EXPECT_EQ(table.Render(),
            "character  set       n  \n"
            "か         hiragana  1  \n"
            "ｶ          \033[38;5;1mhalf\033[0m      2  \n"
            "か\u3099\u200b         ｶﾞ        3  \n"
            "\xff          日本語    4  \n");
}

TEST(TextTableTest, DisplayWidth) {
  struct Case {
    const char* text;
    size_t width;
  } cases[] = {
      {"", 0},        {"ka", 2},           {"か", 2},      {"ｶ", 1},
      {"Ａ", 2},      {"\u0301", 0},       {"\u200b", 0},  {"\033[1m\033[0m", 0},
      {"\033", 0},    {"\033[38;5;9", 0},  {"\xff", 1},    {"ä", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayWidth(c.text), c.width);
  }
}

}  // namespace
}  // namespace qe6

#include "qe6/qe6table.h"

#include <gtest/gtest.h>

namespace qe6 {
namespace {

TEST(TextTableTest, Layout) {
  TextTable table({"a", "bb"});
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

}  // namespace
}  // namespace qe6

#include "qe6/qe6path.h"

#include <gtest/gtest.h>

namespace qe6 {
namespace {

TEST(PathTest, CleanAndJoin) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "."},         {"/", "/"},           {"a//b/", "a/b"},
      {"./a/./b", "a/b"}, {"a/b/../c", "a/c"},  {"/../a", "/a"},
      {"../a", "../a"},  {"a/../..", ".."},    {"/home/u/", "/home/u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(PathClean(c.in), c.out);
  }
  EXPECT_EQ(PathJoin({"/home/u/", ".local", "share", "qe6"}),
            "/home/u/.local/share/qe6");
  EXPECT_EQ(PathJoin({"/d", "sets/"}), "/d/sets");
  EXPECT_EQ(PathJoin({"/d", "", "x"}), "/d/x");
  EXPECT_EQ(PathJoin({"/d", ".."}), "/");
}

TEST(PathTest, ReadWholeFileReportsMissingFile) {
  auto [text, err] = ReadWholeFile("/nonexistent/qe6/file");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            "open /nonexistent/qe6/file: No such file or directory");
  auto [endless, endless_err] = ReadWholeFile("/dev/zero", 1 << 20);
  ASSERT_TRUE(endless_err);
  EXPECT_EQ(endless_err->message, "read /dev/zero: larger than 1048576 bytes");
}

}  // namespace
}  // namespace qe6

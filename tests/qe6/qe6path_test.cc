/*
 * Checks the path functions as pure text work, then reading a file with its refusals. PathJoin
 * gives a cleaned path, so it is held to the same rules as PathClean. DataDirectory gets the two
 * variables as arguments, which lets the cases run without touching the environment.
 */
#include "qe6/qe6path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

// In "a/../.." the first ".." removes a and the second finds nothing to remove, so it stays. After
// a leading "/" it is dropped, as the root has no parent.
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

TEST(PathTest, DataDirectoryFollowsAnAbsoluteXdgDataHome) {
  using Opt = std::optional<std::string>;
  struct Case {
    // nullopt stands for an unset variable, and in dir for no directory at all. An empty or
    // relative xdg falls back to home, and an empty home counts as unset.
    Opt home, xdg, dir;
  } cases[] = {
      {"/h", std::nullopt, "/h/.local/share/qe6"},
      {"/h", "/x/data/", "/x/data/qe6"},
      {"/h", "", "/h/.local/share/qe6"},
      {"/h", "data", "/h/.local/share/qe6"},
      {"/h", "./data", "/h/.local/share/qe6"},
      {std::nullopt, "/x", "/x/qe6"},
      {std::nullopt, "x", std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home.value_or("(unset)") + " " + c.xdg.value_or("(unset)"));
    EXPECT_EQ(DataDirectory(c.home, c.xdg), c.dir);
  }
}

TEST(PathTest, ReadWholeFileReportsMissingFile) {
  auto [text, err] = ReadWholeFile("/nonexistent/qe6/file");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            "open /nonexistent/qe6/file: No such file or directory");
  // A device or a FIFO could never end or never answer: refused at once.
  ScratchDir scratch;
  const std::string fifo = scratch.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, so without the refusal the
  // test could hang here instead of failing.
  for (const std::string& path : {std::string("/dev/zero"), fifo}) {
    auto [endless, endless_err] = ReadWholeFile(path, 1 << 20);
    ASSERT_TRUE(endless_err);
    EXPECT_EQ(endless_err->message, "read " + path + ": not a regular file");
  }
  scratch.Write("big", std::string(2000, 'x'));
  auto [big, big_err] = ReadWholeFile(scratch.path() + "/big", 1000);
  ASSERT_TRUE(big_err);
  EXPECT_EQ(big_err->message, "read " + scratch.path() + "/big: larger than 1000 bytes");
}

}  // namespace
}  // namespace qe6

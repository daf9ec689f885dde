/*
 * Checks path cleaning and joining, the choice of the data directory, the bounded read of a whole
 * file, and the removal of temporary files left by unfinished writes. The path and directory tests
 * are tables of input and expected text. The others make real files in a ScratchDir, including a
 * FIFO and files with a set age, and compare exact error messages and counts.
 */
#include "qe6/store/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

TEST(PathTest, CleanAndJoin) {
  // A ".." takes away the name before it; with none left it stays in a relative path and is
  // dropped at the root. So "a/../.." gives "..", but "/../a" gives "/a".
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
  // Only an absolute xdg value counts: an empty or relative one falls back to home. With neither
  // usable there is no directory, and an empty home is the same as none.
  struct Case {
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

// Writes killed half-way leave their temporary files; only those older than
// the start, and only names of that form, are removed.
TEST(PathTest, StaleTemporaryFilesAreRemoved) {
  ScratchDir scratch;
  const std::string dir = scratch.path();
  // The form is a name, ".tmp." and exactly six letters or digits: a1B2c3x has seven, a1B2 four,
  // a1-2c3 a hyphen, and .tmp.abcdef no name in front.
  const struct {
    const char* name;
    bool old;
    bool removed;
  } cases[] = {
      {"settings.json.tmp.a1B2c3", true, true},
      {"sessions.csv.tmp.ZZZZZZ", true, true},
      {"settings.json.tmp.a1B2c3x", true, false},
      {"settings.json.tmp.a1B2", true, false},
      {"settings.json.tmp.a1-2c3", true, false},
      {".tmp.abcdef", true, false},
      {"settings.json", true, false},
      {"mistakes.csv.tmp.q9q9q9", false, false},  // a write of this start's time
  };
  for (const auto& c : cases) {
    scratch.Write(c.name, "x");
    if (c.old) {
      // Second 1000 lies before the 2000 passed as the start; the file not aged keeps the present
      // time.
      const struct utimbuf times = {1000, 1000};
      ASSERT_EQ(utime((dir + "/" + c.name).c_str(), &times), 0);
    }
  }
  std::filesystem::create_directory(dir + "/d.tmp.abcdef");
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir, 2000), 2);
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir + "/" + c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/d.tmp.abcdef"));
}

}  // namespace
}  // namespace qe6

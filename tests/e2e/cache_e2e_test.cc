// The fold's cache, seen from outside: every screen prints the same bytes
// with a current cache, a stale one, a damaged one and none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Builds a made-up history, has the program print its statistics views, and checks that they match
// a run that cannot have a cache. Fill writes the data files, Age sets their times back, Views
// runs the program under a given cache home, and ExpectTheSame does the comparison. In the table
// of cases the order counts: a first run must leave a cache before the history or that cache is
// changed, or nothing would be stale or damaged. This header, written alone, also serves as a
// history without sessions.
const char kSessionsHeader[] =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,session_end\n";

// Every view that reads the history, from the main menu: the overview, the
// view of each set, the after-image view, the kana chart and your progress.
const char kViews[] = "2\n0\n1\n2\n3\n4\n3\n0\n1\n4\n5\n";

// A home with a history of a few weeks, played on two sets.
class FoldCacheE2eTest : public ::testing::Test {
 public:
  FoldCacheE2eTest() { Fill(home_); }

  // Everything is computed from the session id, so two calls with the same count write the same
  // bytes. The set "kana" gets all the answers, while the enabled set "one" has a single card and
  // no history; a game on it is over after one answer.
  static void Fill(const TempHome& home, int sessions = 24) {
    home.Write(
        kDir + "sets/kana.json",
        R"({"kana": [{"character": "か", "valid": ["ka"]}, {"character": "き", "valid": ["ki"]},
                            {"character": "く", "valid": ["ku"]}, {"character": "し", "valid": ["shi"]}],
                   "one": [{"character": "さ", "valid": ["sa"]}]})");
    home.Write(kDir + "settings.json",
               "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
               "\"ascii_art\":0,\"enabled_sets\":[\"one\"]}");
    std::string s = kSessionsHeader,
                answers = "program_vers,session_id,character_id,set,result,duration\n",
                mistakes = "program_vers,session_id,session_game,set,character_id,typed\n",
                games = "program_vers,session_id,game_success,game_failure,game_total\n",
                after_image = "program_vers,session_id,game_score,game_max,game_delta\n";
    for (int id = 1; id <= sessions; ++id) {
      char start[64];
      // Id 4 gives 2025-01-05 04:00, and id 28 would be the first to reach February. The hour is a
      // 0 and one digit, which is why it takes id % 10.
      std::snprintf(start, sizeof start, "2025-%02d-%02d 0%d:00:00 +0900 JST", 1 + id / 28,
                    1 + id % 28, id % 10);
      // Every fourth an after-image game, one of them not on record.
      if (id % 4 == 0) {
        after_image += "0.0.1," + std::to_string(id) + "," + std::to_string(id % 7) + ",7," +
                       std::to_string(id * 10 - 100) + "\n";
        // Session 8 has an after-image row but no row here, so the views also meet a game whose
        // session is unknown.
        if (id != 8) s += "0.0.1," + std::to_string(id) + ",0,0,1," + start + "," + start + "\n";
        continue;
      }
      s += "0.0.1," + std::to_string(id) + ",0,0,0," + start + "," + start + "\n";
      int right = 0;
      for (int card = 0; card < 4; ++card) {
        // At most one card a session is wrong. For id 1 the remainders are 2, 0, 3 and 1, so card
        // 1 is wrong and the game counts 3 right, 1 wrong; for id 9 none is 0 and all four are
        // right.
        const bool ok = (id * 7 + card * 3) % 5 != 0;
        right += ok;
        // The part after the point starts at 100, which keeps it at three digits: session 1, card
        // 1 becomes 3.101s.
        answers += "0.0.1," + std::to_string(id) + "," + std::to_string(card) + ",kana," +
                   (ok ? "1," : "0,") + std::to_string(1 + (id + card) % 3) + "." +
                   std::to_string(100 + id * card) + "s\n";
        if (!ok)
          mistakes += "0.0.1," + std::to_string(id) + ",0,kana," + std::to_string(card) + "," +
                      (card % 2 ? "shi" : "ku") + "\n";
      }
      games += "0.0.1," + std::to_string(id) + "," + std::to_string(right) + "," +
               std::to_string(4 - right) + ",4\n";
    }
    home.Write(kDir + "sessions.csv", s);
    home.Write(kDir + "results_time_trial.csv", answers);
    home.Write(kDir + "mistakes.csv", mistakes);
    home.Write(kDir + "game_time_trial.csv", games);
    home.Write(kDir + "game_after_image.csv", after_image);
  }

  // The files' modification times an hour back: written long before the
  // cache, as a history is.
  static void Age(const TempHome& home) {
    for (const auto& entry : fs::directory_iterator(home.data_dir())) {
      if (entry.path().extension() != ".csv") continue;
      struct timespec times[2];
      clock_gettime(CLOCK_REALTIME, &times[0]);
      times[0].tv_sec -= 3600;
      // utimensat takes the access time first and the modification time second; both get the same
      // value.
      times[1] = times[0];
      utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
  }

  RunResult Views(const TempHome& home, const std::string& cache_home) {
    Invocation how;
    how.env = {"XDG_CACHE_HOME=" + cache_home};
    return RunQe6(home.path().c_str(), kViews, how);
  }
  // The views with the cache, checked against those without, which are
  // what the tests expect.
  void ExpectTheSame(const TempHome& home, const std::string& why) {
    // /dev/null is no directory, so nothing can be made or found below it and this run has to do
    // without a cache. It comes after the change under test, so both sides read the same history.
    const RunResult without = Views(home, "/dev/null/none");
    for (int i = 0; i < 2; ++i) {  // once as found, once as the first run left it
      const RunResult with = Views(home, cache_home_);
      EXPECT_EQ(with.out, without.out) << why;
      EXPECT_EQ(with.err, without.err) << why;
      EXPECT_EQ(with.status, without.status) << why;
    }
  }
  std::string CacheFile() const {
    // Returns whichever entry comes first, so it names the cache reliably only while the directory
    // holds one file. An empty directory gives "", a missing one throws.
    for (const auto& entry : fs::directory_iterator(cache_home_ + "/qe6")) return entry.path();
    return "";
  }

  TempHome home_;
  ScratchDir cache_dir_;
  // Initialised from cache_dir_, so it has to be declared after it.
  const std::string cache_home_ = cache_dir_.path();
};

TEST_F(FoldCacheE2eTest, TheSameBytesWhateverBecameOfTheFilesOrTheCache) {
  const std::string results = home_.data_dir() + "/results_time_trial.csv";
  struct Case {
    const char* name;
    // Takes the fixture by reference, which is why the fixture's members are public: a test body
    // could not reach protected ones through a reference to the base class.
    std::function<void(FoldCacheE2eTest&)> change;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](auto&) {}},
      {"a game appended by qe6",
       [](FoldCacheE2eTest& t) {
         // The input is practice, play, and the one answer the set "one" asks for.
         const RunResult game = RunQe6(t.home_.path().c_str(), "0\n1\nsa\n");
         ASSERT_NE(game.out.find("Statistics written to disk."), std::string::npos) << game.out;
       }},
      {"rows appended by another writer at once",
       [&](auto&) { std::ofstream(results, std::ios::app) << "0.0.1,99,1,kana,1,0.5s\n"; }},
      {"an after-image game and its session appended",
       [](FoldCacheE2eTest& t) {
         std::ofstream(t.home_.data_dir() + "/game_after_image.csv", std::ios::app)
             << "0.0.1,90,6,7,-300\n";
         // This session is later than all those of Fill and has another UTC offset.
         std::ofstream(t.home_.data_dir() + "/sessions.csv", std::ios::app)
             << "0.0.1,90,0,0,1,2025-03-01 10:00:00 +0000 UTC,2025-03-01 10:01:00 +0000 UTC\n";
       }},
      {"a field edited in the middle, its size and time kept",
       [&](auto&) {
         struct stat st;
         ASSERT_EQ(stat(results.c_str(), &st), 0);
         std::fstream f(results, std::ios::in | std::ios::out | std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(f)), {});
         const size_t at = text.find(",kana,1,", text.size() / 2);
         // Six bytes into ",kana,1," is the result digit, so a right answer turns wrong and the
         // file keeps its length.
         f.seekp(static_cast<std::streamoff>(at + 6));
         f.put('0');
         // Closed before the times are put back, as a later flush would set a new modification
         // time. The change time cannot be restored this way and still moves.
         f.close();
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, results.c_str(), times, 0), 0);
       }},
      {"replaced by a file of the same size",
       [&](auto&) {
         std::string text = ReadFile(results);
         const size_t at = text.find(",kana,0,");
         text[at + 6] = '1';
         std::ofstream(results + ".new", std::ios::binary) << text;
         // The rename puts a new inode under the old name, with one answer changed from wrong to
         // right.
         fs::rename(results + ".new", results);
       }},
      {"cut short",
       [&](auto&) {
         const std::string text = ReadFile(results);
         // Cuts just after a newline, so the last row left is a whole one.
         std::ofstream(results, std::ios::binary | std::ios::trunc)
             << text.substr(0, text.find('\n', text.size() / 2) + 1);
       }},
      {"the sessions file emptied",
       [](FoldCacheE2eTest& t) { t.home_.Write(kDir + "sessions.csv", kSessionsHeader); }},
      {"the cache with a byte flipped",
       [](FoldCacheE2eTest& t) {
         std::string text = ReadFile(t.CacheFile());
         // Flips a single bit and leaves the length alone, so the size gives no hint of the
         // damage.
         text[text.size() / 3] ^= 4;
         std::ofstream(t.CacheFile(), std::ios::binary | std::ios::trunc) << text;
       }},
      {"the cache cut short",
       [](FoldCacheE2eTest& t) {
         const std::string text = ReadFile(t.CacheFile());
         std::ofstream(t.CacheFile(), std::ios::binary | std::ios::trunc) << text.substr(0, 100);
       }},
      {"the cache empty",
       [](FoldCacheE2eTest& t) { std::ofstream(t.CacheFile(), std::ios::trunc); }},
      {"the cache a link to a good one",
       [](FoldCacheE2eTest& t) {
         // The name is kept because CacheFile could return either entry once there are two.
         const std::string file = t.CacheFile();
         fs::rename(file, file + ".good");
         fs::create_symlink(file + ".good", file);
       }},
      {"the cache a FIFO",
       [](FoldCacheE2eTest& t) {
         const std::string file = t.CacheFile();
         fs::remove(file);
         // Opening a FIFO for reading normally blocks until a writer comes, so a program that
         // simply opened its cache would hang here.
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       }},
      {"the cache a directory",
       [](FoldCacheE2eTest& t) {
         const std::string file = t.CacheFile();
         fs::remove(file);
         fs::create_directory(file);
       }},
      {"the cache's directory a file",
       [](FoldCacheE2eTest& t) {
         fs::remove_all(t.cache_home_ + "/qe6");
         // With a plain file under this name, the cache directory can be neither read nor created.
         std::ofstream(t.cache_home_ + "/qe6") << "not a directory";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_.data_dir());
    // Each case starts without a cache, whatever the one before left here, be it a link, a FIFO or
    // a plain file.
    fs::remove_all(cache_home_ + "/qe6");
    Fill(home_);
    Age(home_);
    const RunResult first = Views(home_, cache_home_);
    ASSERT_EQ(first.status, 0);
    // These checks make sure the views really show the history; otherwise two equally empty
    // screens would pass as the same. The date is that of session 4.
    ASSERT_NE(first.out.find("avg. time"), std::string::npos) << first.out;
    ASSERT_NE(first.out.find("2025-01-05"), std::string::npos) << first.out;  // an after-image game
    ASSERT_NE(first.out.find("Best week: "), std::string::npos) << first.out;
    ASSERT_NE(CacheFile(), "");
    c.change(*this);
    ExpectTheSame(home_, c.name);
  }
}

TEST_F(FoldCacheE2eTest, AReadOnlyCacheDirectoryIsNoFault) {
  // Root is not held back by the permission bits, so the directory would not be read-only for it.
  if (geteuid() == 0) GTEST_SKIP() << "root writes where it likes";
  Age(home_);
  ASSERT_EQ(Views(home_, cache_home_).status, 0);
  // The new row makes the cache out of date just before its directory stops taking new files.
  std::ofstream(home_.data_dir() + "/results_time_trial.csv", std::ios::app)
      << "0.0.1,99,1,kana,1,0.5s\n";
  fs::permissions(cache_home_ + "/qe6", fs::perms::owner_read | fs::perms::owner_exec);
  ExpectTheSame(home_, "read-only");
  // Without write permission the entries of the directory could not be removed afterwards.
  fs::permissions(cache_home_ + "/qe6", fs::perms::owner_all);
}

TEST_F(FoldCacheE2eTest, TwoDataDirectoriesShareACacheHome) {
  TempHome other;
  // Nine sessions against 24, so a cache used for the wrong directory would show in the screens.
  Fill(other, 9);
  Age(home_);
  Age(other);
  // The second round comes back to each directory after the other one has had its turn with the
  // cache.
  for (int round = 0; round < 2; ++round) {
    ExpectTheSame(home_, "the first");
    ExpectTheSame(other, "the second");
  }
  // One file for each data directory, and nothing else left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache_home_ + "/qe6"), {}), 2);
}

}  // namespace
}  // namespace e2e

// "learn new kana" through the built program: a lesson, the rule that opens
// the next row, the line at start-up, and the misses of a review and of a
// drill retried.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

const char kSessionsHeader[] =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,"
    "session_end\n";
const char kAnswersHeader[] = "program_vers,session_id,character_id,set,result,duration\n";

// The date `days` before today, as the files write it, at 10:00 UTC.
std::string DaysAgo(int days) {
  const std::time_t t = std::time(nullptr) - days * 86400;
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d 10:00:00 +0000 UTC", std::gmtime(&t));
  return text;
}

// A set of two kana, a path of a row each, and a look-alike table that
// groups them.
class LearnTest : public ::testing::Test {
 protected:
  LearnTest() {
    home_.Write(kDir + "sets/kana.json",
                R"({"kana": [{"character": "あ", "valid": ["a"]}, {"character": "お", "valid": ["o"]}]})");
    home_.Write(kDir + "kana-path.txt", "# two rows\nkana: a\nkana: o\n");
    home_.Write(kDir + "look-alikes.txt", "あ お : お has a dot at its top right.\n");
  }
  RunResult Run(const std::string& input, const std::string& cache_home = "") {
    Invocation how;
    if (!cache_home.empty()) how.env = {"XDG_CACHE_HOME=" + cache_home};
    return RunQe6(home_.path().c_str(), input, how);
  }
  // あ answered right `days_ago` days ago, in a session each.
  void History(std::initializer_list<int> days_ago) {
    std::string sessions = kSessionsHeader, answers = kAnswersHeader;
    int id = 0;
    for (int days : days_ago) {
      sessions += "0.0.1," + std::to_string(id) + ",0,0,0," + DaysAgo(days) + "," +
                  DaysAgo(days) + "\n";
      answers += "0.0.1," + std::to_string(id) + ",0,kana,1,1s\n";
      ++id;
    }
    home_.Write(kDir + "sessions.csv", sessions);
    home_.Write(kDir + "results_time_trial.csv", answers);
    // Written long before the cache, as a history is: a file changed
    // within a tick of the cache's stamp is read anew.
    const struct timespec hour_ago[2] = {{std::time(nullptr) - 3600, 0},
                                         {std::time(nullptr) - 3600, 0}};
    for (const char* file : {"/sessions.csv", "/results_time_trial.csv"})
      utimensat(AT_FDCWD, (home_.data_dir() + file).c_str(), hour_ago, 0);
  }
  static std::string LearnMenu(const std::string& first) {
    return Menu("learn new kana",
                {{false, first}, {false, "review what is due ->"}, {true, "back to main"}});
  }

  TempHome home_;
};

const std::string kLessonMenu =
    Menu("lesson", {{false, "start the drill ->"}, {true, "back to main"}});

std::string Counters(int right, int wrong, int total) {
  const std::string of = " / " + std::to_string(total) + "\n";
  return kGreen + std::to_string(right) + kReset + of + kRed + std::to_string(wrong) + kReset +
         of;
}

// A fresh install, no set switched on: the first row is taught and drilled
// until it is right twice, and saved as a time trial.
TEST_F(LearnTest, TheFirstLessonOnAFreshInstall) {
  const RunResult run = Run("6\n0\n0\na\na\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string drill =
      kClear + "\n0 / 1\n0 / 1\n" + CountDown(" Starting in ") + kClear + "\n" +
      Counters(0, 0, 1) + "\t** あ **\n" + PS1 + kClear + "\t" + kGreen + "はい!" + kReset +
      "\n" + Counters(1, 0, 2) + "\t** あ **\n" + PS1 + kClear + "\t" + kGreen + "はい!" +
      kReset + "\nSession Stats:\n" + Counters(2, 0, 2);
  const std::string expected = Welcome() + kNoSession + kMainMenu + "Row 1 of 2: あ.\n" +
                               LearnMenu("learn row あ ->") + kClear +
                               "New kana, row 1 of 2:\n\t** あ **\n\tromaji: a\n" + kLessonMenu +
                               drill;
  EXPECT_EQ(run.out.substr(0, expected.size()), expected);
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos);
  EXPECT_EQ(home_.Read(kDir + "results_time_trial.csv").substr(sizeof kAnswersHeader - 1, 17),
            "0.0.1,0,0,kana,1,");

  // Right on one day only: the next row is closed, and says why.
  const RunResult again = Run("6\n");
  EXPECT_NE(again.out.find(kMainMenu + "Row 2 of 2: お.\n"
                                       "お opens when あ is answered right on another day.\n" +
                           LearnMenu("learn the next row anyway ->")),
            std::string::npos)
      << again.out;
}

// The next row opens after あ was right on two days: お is taught with its
// look-alike, and comes back after a miss until it is right twice.
TEST_F(LearnTest, TheNextRowWithItsLookAlikeAndACardThatComesBack) {
  History({2, 1});
  const RunResult run = Run("6\n0\n0\no\nu\no\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string expected =
      kMainMenu + "Row 2 of 2: お.\n" + LearnMenu("learn row お ->") + kClear +
      "New kana, row 2 of 2:\n\t** お **\n\tromaji: o\n"
      "Looks like あ (a): お has a dot at its top right.\n" +
      kLessonMenu + kClear + "\n0 / 1\n0 / 1\n" + CountDown(" Starting in ") + kClear + "\n" +
      Counters(0, 0, 1) + "\t** お **\n" + PS1 + kClear + "\t" + kGreen + "はい!" + kReset +
      "\n" + Counters(1, 0, 2) + "\t** お **\n" + PS1 + kClear + "\t" + kRed + "いいえ..." +
      kReset + "\nValid romaji for ** お ** :\n\to\nYou typed \"u\".\n" +
      CountDown(" Try another one in ") + kClear + "\n" + Counters(1, 1, 3) + "\t** お **\n" +
      PS1 + kClear + "\t" + kGreen + "はい!" + kReset + "\nSession Stats:\n" + Counters(2, 1, 3);
  const size_t at = run.out.find(kMainMenu);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(run.out.substr(at, expected.size()), expected);
  // Saved as a time trial: the last answer to お, right.
  EXPECT_NE(home_.Read(kDir + "results_time_trial.csv").find("\n0.0.1,2,1,kana,1,"),
            std::string::npos);
  EXPECT_NE(home_.Read(kDir + "game_time_trial.csv").find("\n0.0.1,2,2,1,3\n"),
            std::string::npos);
}

// Start-up says what is due and what is next from the fold's cache alone,
// once the path has been opened: kept as it was while the files are
// unchanged, made anew from the cached fold when they grew or the path
// changed, and left out without a cache.
TEST_F(LearnTest, TheStartUpLineComesFromTheCache) {
  History({40, 30});
  ScratchDir cache;
  const std::string due = "1 kana is due; learn new kana: row お is next.\n";
  const std::string after = "a game today starts a new one.\n";
  EXPECT_EQ(Run("", cache.path()).out.find(" due;"), std::string::npos);  // never opened
  ASSERT_EQ(Run("6\n", cache.path()).status, 0);  // the path's menu
  RunResult run = Run("", cache.path());
  EXPECT_NE(run.out.find(after + due + kMainMenu), std::string::npos) << run.out;
  EXPECT_EQ(Run("", "/dev/null/none").out.find(" due;"), std::string::npos);

  // The review of the rows learnt plays あ: nothing is due after it.
  ASSERT_EQ(Run("6\n1\na\n", cache.path()).status, 0);
  run = Run("", cache.path());
  EXPECT_NE(run.out.find("Day streak: 1 (1 game today).\n"
                         "No kana is due; learn new kana: row お is next.\n" + kMainMenu),
            std::string::npos)
      << run.out;
  // A path of the learner's own, with another row first.
  home_.Write(kDir + "kana-path.txt", "kana: a\nkana: o\nkana: a o\n");
  home_.Write(kDir + "sets/kana.json",
              R"({"kana": [{"character": "あ", "valid": ["a"]}, {"character": "お", "valid": ["o"]},
                           {"character": "ア", "valid": ["xa"]}]})");
  run = Run("", cache.path());
  EXPECT_EQ(run.out.find(" due;"), std::string::npos) << run.out;  // its fold is not cached
  ASSERT_EQ(Run("6\n", cache.path()).status, 0);
  run = Run("", cache.path());
  EXPECT_NE(run.out.find("No kana is due; learn new kana: row お is next.\n"), std::string::npos)
      << run.out;
}

TEST_F(LearnTest, APathThatCannotBeUsed) {
  home_.Write(kDir + "kana-path.txt", "kana: a\nkana o\n");
  RunResult run = Run("6\n");
  EXPECT_EQ(run.err, "qe6: couldn't read the path of new kana (" + home_.data_dir() +
                         "/kana-path.txt:2: a row is a set's name, a colon, then the romaji of "
                         "its cards): \"learn new kana ->\" cannot be used until it is mended.\n");
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu + kMainMenu + "\n");

  // A card no set has is named once, however often the menu comes.
  home_.Write(kDir + "kana-path.txt", "kana: a xa\nkana: o\n");
  run = Run("6\n2\n6\n");
  EXPECT_EQ(run.err, "qe6: the path names a card no set has, kana: xa: it is skipped.\n");
  // A set of the learner's own without a path: its cards, five a row.
  std::remove((home_.data_dir() + "/kana-path.txt").c_str());
  run = Run("6\n");
  EXPECT_NE(run.out.find("Row 1 of 1: あ お.\n"), std::string::npos) << run.out;
}

// With infini-practice, the misses of a review and of a drill can be
// played again, as those of a time trial.
TEST_F(LearnTest, TheMissesOfAReviewAndOfADrillAreRetried) {
  History({40});
  home_.Write(kDir + "settings.json",
              "{\"advanced\":false,\"infini_practice\":true,\"weight_worst\":false,"
              "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  // The review of あ: missed, retried, right, back to main.
  RunResult run = Run("0\n3\nx\n1\na\n1\n");
  EXPECT_EQ(run.status, 0);
  size_t at = run.out.find("Statistics written to disk.\n" + InfiniMenu(true));
  ASSERT_NE(at, std::string::npos) << run.out;
  at = run.out.find("Statistics written to disk.\n" + InfiniMenu(false) + kMainMenu, at);
  EXPECT_NE(at, std::string::npos) << run.out;
  // The drill of あ and お (mixed up last time): both missed, then retried.
  home_.Write(kDir + "mistakes.csv",
              "program_vers,session_id,session_game,set,character_id,typed\n"
              "0.0.1,0,0,kana,0,o\n");
  run = Run("0\n4\nx\nx\n1\n");
  EXPECT_EQ(run.status, 0);
  at = run.out.find("Statistics written to disk.\n" + InfiniMenu(true));
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n0 / 2\n0 / 2\n" + CountDown(" Starting in "), at), std::string::npos);
}

}  // namespace
}  // namespace e2e

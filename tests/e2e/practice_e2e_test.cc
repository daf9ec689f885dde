// Adaptive practice through the built program: families, infini-practice
// and weight-worst.

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

class PracticeTest : public ::testing::Test {
 protected:
  PracticeTest() {
    home_.Write(kDir + "sets/kana.json",
                R"({"kana": [{"character": "か", "family": "ka", "valid": ["ka"]},)"
                R"( {"character": "さ", "family": "sa", "valid": ["sa"]}]})");
  }
  void Settings(bool infini, bool weight, const std::string& extra = "") {
    home_.Write(kDir + "settings.json",
                std::string("{\"advanced\":false,\"infini_practice\":") +
                    (infini ? "true" : "false") + ",\"weight_worst\":" +
                    (weight ? "true" : "false") +
                    ",\"ascii_art\":0,\"enabled_sets\":[\"kana\"]" + extra + "}");
  }
  RunResult Run(const std::string& input) { return RunQe6(home_.path().c_str(), input); }

  TempHome home_;
};

TEST_F(PracticeTest, AFamilySwitchedOffIsSavedAndLeftOutOfTheGame) {
  Settings(false, false);
  // practice, configure families, ka off, back, play, answer さ.
  RunResult run = Run("0\n0\n0\n4\n1\nsa\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string menu = "\n\t  ~~~ configure families menu ~~~\n";
  EXPECT_NE(run.out.find(menu + "\t* 0) ka\n\t* 1) sa\n\t  2) all on\n\t  3) all off\n\t  4) back\n"),
            std::string::npos);
  EXPECT_NE(run.out.find(menu + "\t  0) ka\n\t* 1) sa\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n0 / 1\n0 / 1\n"), std::string::npos);
  EXPECT_NE(home_.Read(kDir + "settings.json").find(",\"disabled_families\":[\"ka\"]}"),
            std::string::npos);
  const std::string answers = home_.Read(kDir + "results_time_trial.csv");
  EXPECT_NE(answers.find("\n0.0.1,0,1,kana,1,"), std::string::npos);
  EXPECT_EQ(answers.find(",0,kana,"), std::string::npos);
}

// Two windows: while A sits in its main menu, B switches family ka off and
// set kana off; A then switches weight-worst on. Each change is merged into
// the file as it is, and A's menus show the merged settings.
TEST_F(PracticeTest, TwoWindowsKeepEachOthersChoices) {
  Settings(false, false);
  RunResult b;
  RunResult a = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~",
        .count = 1,
        // practice, configure families, ka off, back, kana off.
        .action = [&] { b = Run("0\n0\n0\n4\n6\n"); },
        // settings, weight-worst, back, practice.
        .input = "1\n2\n4\n0\n"}});
  EXPECT_EQ(b.err, "");
  EXPECT_EQ(a.err, "");
  EXPECT_EQ(home_.Read(kDir + "settings.json"),
            "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":true,"
            "\"ascii_art\":0,\"enabled_sets\":[],\"disabled_families\":[\"ka\"]}");
  EXPECT_NE(a.out.find(SettingsMenu(false, false, true)), std::string::npos);
  EXPECT_NE(a.out.find(PracticeMenu(false, {{false, "kana"}})), std::string::npos) << a.out;
}

TEST_F(PracticeTest, InfiniRoundsAreSavedOneAfterTheOther) {
  Settings(true, false, ",\"disabled_families\":[\"ka\"]");
  // play, answer, next round, answer, back to main, then the input ends.
  RunResult run = Run("0\n1\nsa\n0\nsa\n1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string infini =
      "Statistics written to disk.\n\n\t  ~~~ infini-practice menu ~~~\n"
      "\t  0) next round ->\n\t* 1) back to main\n\n";
  const size_t first = run.out.find(infini);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(run.out.find(infini, first + 1), std::string::npos);
  EXPECT_NE(run.out.rfind("~~~ main menu ~~~"), std::string::npos);
  EXPECT_GT(run.out.rfind("~~~ main menu ~~~"), run.out.rfind("infini-practice menu"));
  const std::string games = home_.Read(kDir + "game_time_trial.csv");
  EXPECT_EQ(games,
            "program_vers,session_id,game_success,game_failure,game_total\n"
            "0.0.1,0,1,0,1\n0.0.1,1,1,0,1\n");
}

// "ka" for both cards: か is right, さ a miss that says what "ka" is. The
// misses of a round can be played again, as a round of their own.
TEST_F(PracticeTest, InfiniRetriesTheMisses) {
  Settings(true, false);
  // play, answer both, retry the misses, answer さ, back to main.
  RunResult run = Run("0\n1\nka\nka\n1\nsa\n1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\tsa\nYou typed \"ka\", which is か.\n"), std::string::npos);
  const std::string menu = "Statistics written to disk.\n\n\t  ~~~ infini-practice menu ~~~\n";
  const size_t first = run.out.find(menu + "\t  0) next round ->\n\t  1) retry the misses ->\n"
                                           "\t* 2) back to main\n\n");
  ASSERT_NE(first, std::string::npos) << run.out;
  // The retry is one card, さ, answered right: no misses to retry then.
  EXPECT_NE(run.out.find("\n0 / 1\n0 / 1\n", first), std::string::npos);
  EXPECT_NE(run.out.find(menu + "\t  0) next round ->\n\t* 1) back to main\n\n", first),
            std::string::npos);
  EXPECT_EQ(home_.Read(kDir + "game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n"
            "0.0.1,0,1,1,2\n0.0.1,1,1,0,1\n");
  EXPECT_EQ(home_.Read(kDir + "mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed\n"
            "0.0.1,0,0,kana,1,ka\n");
}

TEST_F(PracticeTest, WeightWorstAsksHalfTheCards) {
  std::string cards;
  for (int i = 0; i < 30; ++i) {
    cards += std::string(i ? "," : "") + "{\"character\": \"c" + std::to_string(i) +
             "\", \"valid\": [\"x\"]}";
  }
  home_.Write(kDir + "sets/kana.json", "{\"kana\": [" + cards + "]}");
  Settings(false, true);
  RunResult run = Run("0\n1\n");  // the input ends at the first card
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\n0 / 15\n0 / 15\n"), std::string::npos);

  // An answers file that cannot be read: every card once, and one line.
  home_.Write(kDir + "results_time_trial.csv",
              "program_vers,session_id,character_id,set,result,duration\n0,\"1\n");
  run = Run("0\n1\n");
  EXPECT_EQ(run.err,
            "Couldn't read your answers for weight-worst (line 2, column 5: extraneous or "
            "missing \" in quoted-field): every card comes once.\n");
  EXPECT_NE(run.out.find("\n0 / 30\n0 / 30\n"), std::string::npos);

  // So are sessions that cannot be read: the model has no reviews then.
  home_.Write(kDir + "results_time_trial.csv",
              "program_vers,session_id,character_id,set,result,duration\n");
  home_.Write(kDir + "sessions.csv",
              "program_vers,session_id,session_lang,session_type,session_game,session_start,"
              "session_end\n0,\"1\n");
  run = Run("0\n1\n");
  const std::string fault = "line 2, column 5: extraneous or missing \" in quoted-field";
  EXPECT_EQ(run.err, "CSV parse error occured for " + home_.path() + "/" + kDir +
                         "sessions.csv - " + fault + "\n"  // the last game's summary
                         "Couldn't read your sessions for weight-worst (" + fault +
                         "): every card comes once.\n");
  EXPECT_NE(run.out.find("\n0 / 30\n0 / 30\n"), std::string::npos);

  // The drill says so too: without mix-ups, no recall orders its cards.
  run = Run("0\n4\n");
  EXPECT_EQ(run.err, "CSV parse error occured for " + home_.path() + "/" + kDir +
                         "sessions.csv - " + fault + "\n"
                         "Couldn't read your sessions for the drill (" + fault +
                         "): without mix-ups, its cards come in set order.\n");
}

}  // namespace
}  // namespace e2e

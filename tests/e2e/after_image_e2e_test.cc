// After image through the built program: a game, its rows, the summary at
// the next start and the statistics view.

#include <gtest/gtest.h>

#include "qe6/text/qe6colours_unix.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

// Plays two games of one card each by feeding menu choices and answers to the program, then checks
// the screens and the CSV files it leaves. The fixture writes a set with a single card and
// settings that enable it, so one typed line is a whole game. The runs share one home and must
// keep their order: the second shows the session the first recorded, and the statistics view needs
// the rows of both.
class AfterImageGameTest : public ::testing::Test {
 protected:
  AfterImageGameTest() {
    home_.Write(kDir + "sets/kana.json",
                R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
    home_.Write(kDir + "settings.json",
                "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
                "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  }
  RunResult Run(const std::string& input) { return RunQe6(home_.path().c_str(), input); }

  TempHome home_;
};

TEST_F(AfterImageGameTest, RightThenWrongThenTheView) {
  // practice, play after image, answer.
  RunResult run = Run("0\n2\nka\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\t** か **\n\033[H\033[2J"), std::string::npos);
  EXPECT_NE(run.out.find("Flash Time: 1s at the start, 800ms at the end\n"), std::string::npos);
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos);
  // One right answer took the flash time from 1s to 800ms, hence the -200.
  EXPECT_EQ(home_.Read(kDir + "game_after_image.csv"),
            "program_vers,session_id,game_score,game_max,game_delta\n0.0.1,0,1,1,-200\n");
  // rfind from position 0 makes this a prefix check: the start and end times differ from run to
  // run, so the row is compared only up to them.
  EXPECT_EQ(home_.Read(kDir + "sessions.csv")
                .rfind("program_vers,session_id,session_lang,session_type,session_game,"
                       "session_start,session_end\n0.0.1,0,0,0,1,",
                       0),
            0u);
  EXPECT_EQ(home_.Read(kDir + "results_time_trial.csv"),
            "program_vers,session_id,character_id,set,result,duration\n");

  run = Run("0\n2\nki\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Your last session was at "), std::string::npos);
  EXPECT_NE(run.out.find(" with id 0.\nYou played after image!\nThe score was 1 / 1, and it took you "),
            std::string::npos);
  EXPECT_NE(run.out.find("Valid romaji for ** か ** :\n\tka\n"), std::string::npos);
  // The second row must join the first, not replace it: session 1, 0 of 1 right, 250ms longer.
  EXPECT_EQ(home_.Read(kDir + "game_after_image.csv"),
            "program_vers,session_id,game_score,game_max,game_delta\n0.0.1,0,1,1,-200\n"
            "0.0.1,1,0,1,250\n");

  // after image statistics, for all sets.
  run = Run("3\n0\n");
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("-200ms"), std::string::npos);
  EXPECT_NE(run.out.find("+250ms"), std::string::npos);
  // Changes of -200 and then +250 draw a low bar followed by a high one.
  EXPECT_NE(run.out.find("(1 / 1).\nYour shortest flash time is 800ms.\n"
                         "Flash time of the last 2 games, oldest first: ▁█\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace e2e

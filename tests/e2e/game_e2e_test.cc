// Whole games through the built program (its sleeps return at once).

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "qe6/store/qe6stats.h"
#include "qe6/text/datetime.h"
#include "qe6/text/qe6colours_unix.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

// Plays one-card games in a temporary home, with typed input fed to qe6 on stdin, then compares
// the screens it printed and the rows it left in its CSV files. The expected text is put together
// from the menu and colour pieces of the shared screens header, with GameScreens supplying the
// part from the first counters to the feedback. Durations differ from run to run, so output passes
// through MaskDurations before it is compared with text that holds <d>. The fixture's set starts
// switched off, so its games switch it on first; the art test builds its own home with the set
// already enabled.
std::string Practice(bool kana_on) { return PracticeMenu(false, {{kana_on, "kana"}}); }

// Durations measured on the real clock, masked as <d>.
std::string MaskDurations(const std::string& text) {
  // The words before the number are captured and put back, so "took you 1m2.5s" becomes "took you
  // <d>". A unit must follow the digits: a date after " at " does not match and stays exact.
  static const std::regex kDuration("(Time: |- | at |took you )[0-9.]+(ns|µs|ms|s|m[0-9.]+s)");
  return std::regex_replace(text, kDuration, "$1<d>");
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", and empty text gives none.
// A CSV file with its header alone therefore has size 1.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

class GameE2eTest : public ::testing::Test {
 protected:
  GameE2eTest() {
    // Two valid spellings, so that the wrong-answer screen has a list to show. The file must be
    // there before qe6 starts.
    home_.Write(kDir + "sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka", "ca"]}]})");
  }
  std::string Read(const std::string& name) const { return home_.Read(kDir + name); }
  TempHome home_;
};

// The counters come plain before the countdown and coloured with the card. Input comes from a file
// and is not echoed, so the clear follows the prompt directly.
std::string GameScreens(const std::string& feedback) {
  return kClear + "\n0 / 1\n0 / 1\n" + CountDown(" Starting in ") + kClear + "\n" + kGreen +
         "0" + kReset + " / 1\n" + kRed + "0" + kReset + " / 1\n\t** か **\n" + PS1 + kClear +
         feedback;
}

TEST_F(GameE2eTest, ARightAnswerIsPlayedReportedAndSaved) {
  // 0 opens the practice menu, 6 switches kana on, 1 starts the game and "ka" answers its only
  // card.
  RunResult run = RunQe6(home_.path().c_str(), "0\n6\n1\nka\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(MaskDurations(run.out),
            Welcome() + "When you've played a game, your last attempt will show up here." +
                kMainMenu + Practice(false) + Practice(true) +
                GameScreens("\t" + kGreen + "はい!" + kReset + "\n") + "Session Stats:\n" +
                kGreen + "1" + kReset + " / 1\n" + kRed + "0" + kReset +
                " / 1\nCompletion Time: <d>\n\t" + kGreen + "か - ka - <d>\n" +
                "The fastest character for you to recognise was か at <d>.\n"
                "The slowest character for you to recognise was か at <d>.\n"
                "Statistics written to disk.\n");

  std::vector<std::string> sessions = Lines(Read("sessions.csv"));
  // The header and one row; asserted, since the next lines index row 1.
  ASSERT_EQ(sessions.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(sessions[1], m, std::regex("0\\.0\\.1,0,0,0,0,([^,]+),([^,]+)")));
  auto start = qe6::ParseDateTime(m[1].str());
  auto end = qe6::ParseDateTime(m[2].str());
  ASSERT_FALSE(start.error);
  ASSERT_FALSE(end.error);
  // Readable and in order (GameTest times them exactly, with its own clock).
  EXPECT_GE(qe6::Sub(end.value, start.value), 0);
  EXPECT_EQ(Read("game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n0.0.1,0,1,0,1\n");
  std::vector<std::string> answers = Lines(Read("results_time_trial.csv"));
  ASSERT_EQ(answers.size(), 2u);
  // The fields are version, session, character id, set, result (1 for right) and duration.
  ASSERT_TRUE(std::regex_match(answers[1], m, std::regex("0\\.0\\.1,0,0,kana,1,(.+)")));
  EXPECT_FALSE(qe6::ParseDuration(m[1].str()).error);

  // The next start shows the session and the streak it began (unless the
  // day changed in between), and the next game would be number 1.
  RunResult next = RunQe6(home_.path().c_str(), "");
  const bool same_day = qe6::LocalDay(start.value) == qe6::LocalDay(qe6::SystemClock().Now());
  // The date is rendered again from the value saved in sessions.csv, so the greeting has to agree
  // with the file.
  EXPECT_EQ(MaskDurations(next.out),
            Welcome() + "Your last session was at " + qe6::DateTimeText(start.value) + " with id 0.\nYou played time trial!\n"
                "The score was \033[38;5;46;1m1" + kReset + " / 1, and it took you <d>.\n" +
                (same_day ? "Day streak: 1 (1 game today).\n"
                          : "Day streak: 1 (no game yet today: play one to keep it).\n") +
                kMainMenu + "\n");
}

TEST_F(GameE2eTest, AWrongAnswerShowsTheRomajiAndPauses) {
  RunResult run = RunQe6(home_.path().c_str(), "0\n6\n1\nko\n");
  EXPECT_EQ(run.status, 0);
  const std::string out = MaskDurations(run.out);
  const std::string screens =
      GameScreens("\t" + kRed + "いいえ..." + kReset + "\nValid romaji for ** か ** :\n\tka\n\tca\n" +
                  "You typed \"ko\".\n" + CountDown(" Try another one in ") + kClear + "\n") +
      "Session Stats:\n" + kGreen + "0" + kReset + " / 1\n" + kRed + "1" + kReset +
      " / 1\nCompletion Time: <d>\n\t" + kRed + "か - ko - <d>\n";
  // Only the game's own stretch is searched for; the menus before it are compared in full by the
  // test of a right answer.
  EXPECT_NE(out.find(screens), std::string::npos) << out;
  EXPECT_EQ(Read("game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n0.0.1,0,0,1,1\n");
  std::vector<std::string> answers = Lines(Read("results_time_trial.csv"));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(std::regex_match(answers[1], std::regex("0\\.0\\.1,0,0,kana,0,.+")));
  EXPECT_EQ(Read("mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed\n0.0.1,0,0,kana,0,ko\n");
}

TEST_F(GameE2eTest, EndOfInputDuringAGameWritesNothing) {
  RunResult run = RunQe6(home_.path().c_str(), "0\n6\n1\n\n");
  EXPECT_EQ(run.status, 0);
  // The empty line brings the prompt again instead of counting as an answer; the end of input then
  // adds a newline.
  EXPECT_EQ(run.out.substr(run.out.size() - PS1.size() * 2 - 1), PS1 + PS1 + "\n");
  // Header only: the unfinished game left no row.
  EXPECT_EQ(Lines(Read("sessions.csv")).size(), 1u);
  EXPECT_EQ(Lines(Read("game_time_trial.csv")).size(), 1u);
  EXPECT_EQ(Lines(Read("results_time_trial.csv")).size(), 1u);
}

TEST_F(GameE2eTest, Refusals) {
  RunResult none = RunQe6(home_.path().c_str(), "0\n1\n");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, kNoSets);
  EXPECT_NE(none.out.find(Practice(false) + Practice(false) + "\n"), std::string::npos);

  // The set file breaks after start-up: the game is refused, the menu stays.
  const std::string file = home_.data_dir() + "/sets/kana.json";
  // Each step waits for its text, acts, then sends its input. The file is thus replaced after
  // start-up has got as far as the menu, and before the "1" that starts the game is sent.
  RunResult broken = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~", .count = 1, .action = nullptr, .input = "0\n6\n"},
       {.wait_for = "* 6) enable ~ kana ~",
        .count = 1,
        .action = [&] { home_.Write(kDir + "sets/kana.json", "{\"kana\": [1]}"); },
        .input = "1\n"}});
  EXPECT_EQ(broken.status, 0);
  // A starts-with check: rfind from position 0 can match only there. The parser's own detail after
  // the path is left open.
  EXPECT_EQ(broken.err.rfind("Error occured reading the set file! Please validate your json: " +
                                 file + ": ",
                             0),
            0u)
      << broken.err;
  // The same menu twice, kana still on: once before the refused start and once after it.
  EXPECT_EQ(broken.out.substr(broken.out.size() - Practice(true).size() * 2 - 1),
            Practice(true) + Practice(true) + "\n");
  EXPECT_EQ(Lines(Read("sessions.csv")).size(), 1u);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(ArtGameE2eTest, ACardInArtModeShowsItsDrawing) {
  TempHome home;
  // The set is called hiragana although its file is kana.json; the art directory below follows the
  // set's name.
  home.Write(".local/share/qe6/sets/kana.json",
             R"({"hiragana": [{"character": "か", "valid": ["ka"]}]})");
  std::ifstream bundled(std::string(QE6_SOURCE_DIR) + "/data/sets/hiragana/32/005-ka-32.txt");
  std::stringstream drawing;
  drawing << bundled.rdbuf();
  // The card is the set's first, so its art file is 000-ka-32.txt.
  home.Write(".local/share/qe6/sets/hiragana/32/000-ka-32.txt", drawing.str());
  home.Write(".local/share/qe6/settings.json",
             "{\"ascii_art\":32,\"enabled_sets\":[\"hiragana\"]}");
  // No 6 here: the settings file has already enabled the set.
  RunResult run = RunQe6(home.path().c_str(), "0\n1\nka\n");
  EXPECT_EQ(run.status, 0);
  // The drawing stands where the other games print the "** か **" line, between the counters and
  // the prompt.
  EXPECT_NE(run.out.find(" / 1\n\n" + drawing.str() + "\n" + PS1), std::string::npos);
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e

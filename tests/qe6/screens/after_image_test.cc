/*
 * Runs the after-image history from CSV files to printed text, and the report on a single game
 * from values built in memory. The fixture's tests write the files into a scratch directory and
 * call Show, which loads them afresh, so one test can go through several states of the same files.
 * Damage is graded: a bad row is left out, a broken sessions file costs the start times, and a
 * broken games file leaves nothing to print. Flash times follow from a start of 1000 ms plus the
 * change stored for the game.
 */
#include "qe6/screens/after_image.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qe6/text/qe6colours_unix.h"
#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

const std::string kGreen = "\033[38;5;46;1m";
const std::string kRed = "\033[38;5;196;1m";
const std::string kReset = "\033[0m";
const std::string kHeader = "program_vers,session_id,game_score,game_max,game_delta\n";
const std::string kSessionsHeader =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,session_end\n";

class AfterImageViewTest : public ::testing::Test {
 protected:
  AfterImageViewTest() { state_.DataDir = scratch_.path(); }
  // Both streams are emptied first, so each check sees the output of one load. When loading fails
  // nothing is printed to out_, and the complaint is left in err_.
  void Show() {
    out_.str("");
    err_.str("");
    auto [history, error] = StatisticsAfterImageHistory(state_.DataDir, 1000, err_);
    if (!error) StatisticsPrintAfterImageHistory(history, out_);
  }

  ScratchDir scratch_;
  ApplicationStateT state_;
  std::ostringstream out_, err_;
};

TEST_F(AfterImageViewTest, NoneOneAndUnreadable) {
  scratch_.Write("sessions.csv", kSessionsHeader +
                                     "0.0.1,4,0,0,1,2026-03-01 18:07:00 +0100 CET,"
                                     "2026-03-01 18:08:00 +0100 CET\n");
  // Neither row counts as a game: the first has no numeric session id, the second a score of 2 out
  // of 1. Both are passed over without a word in err_.
  scratch_.Write("game_after_image.csv", kHeader + "0.0.1,x,1,1,0\n0.0.1,5,2,1,0\n");
  Show();
  EXPECT_EQ(out_.str(), "No statistics to show. You should play after image!\n");
  EXPECT_EQ(err_.str(), "");

  // Session 4 is in sessions.csv, so its start can be shown. 1000 - 360 gives the 640ms, and 3 of
  // 4 the 75%; the row with score x is left out.
  scratch_.Write("game_after_image.csv", kHeader + "0.0.1,4,3,4,-360\n0.0.1,9,x,1,0\n");
  Show();
  const std::string text = out_.str();
  // The start to the minute, in the zone it was played in.
  EXPECT_EQ(text, "played            score  flash change  \n"
                  "2026-03-01 18:07  3 / 4  -360ms        \n"
                  "Your best score is " + RESULT_FORMAT.at(true) + "75%" + COLOURS.at("CLEAR") +
                  " (3 / 4).\nYour shortest flash time is 640ms.\n"
                  "Flash time of the last game: ▁\n");

  // Without a readable sessions file the games are still listed; one line
  // says why their times are unknown.
  scratch_.Write("sessions.csv", kSessionsHeader + "0.0.1,\"4\n");
  Show();
  EXPECT_EQ(out_.str(), "played   score  flash change  \n"
                        "unknown  3 / 4  -360ms        \n"
                        "Couldn't read sessions.csv (line 2, column 9: extraneous or missing \" "
                        "in quoted-field): when each game was played is unknown.\n"
                        "Your best score is " + RESULT_FORMAT.at(true) + "75%" +
                        COLOURS.at("CLEAR") + " (3 / 4).\nYour shortest flash time is 640ms.\n"
                        "Flash time of the last game: ▁\n");

  // The open quote is now in the games file itself, so there is no list to fall back on.
  scratch_.Write("game_after_image.csv", kHeader + "0.0.1,\"4\n");
  Show();
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find("CSV parse error occured for "), std::string::npos);
}

TEST_F(AfterImageViewTest, ManyGames) {
  std::string rows = kHeader;
  for (int i = 0; i < 70; ++i) {
    // Flash changes of -700 ms up to +700 ms and back; the best score is game 30.
    const int delta = (i % 15 - 7) * 100;
    // The change runs in cycles of 15 games: game 0 has -700, game 7 has 0, game 14 has +700, and
    // game 15 starts again at -700.
    rows += "0.0.1," + std::to_string(i) + "," + (i == 30 ? "9" : "5") + ",10," +
            std::to_string(delta) + "\n";
  }
  scratch_.Write("game_after_image.csv", rows);
  // With a readable file that holds no sessions, every table row says "unknown" and no other line
  // does, so counting the word counts the rows.
  scratch_.Write("sessions.csv", kSessionsHeader);
  Show();
  const std::string text = out_.str();
  EXPECT_EQ(err_.str(), "");
  size_t table_rows = 0;
  for (size_t at = text.find("unknown"); at != std::string::npos; at = text.find("unknown", at + 1))
    ++table_rows;
  EXPECT_EQ(table_rows, 20u);  // sessions.csv holds none of them
  EXPECT_NE(text.find("(9 / 10)"), std::string::npos);
  // 1000 - 700, from the games at the bottom of each cycle.
  EXPECT_NE(text.find("Your shortest flash time is 300ms.\n"), std::string::npos);
  // 14 is the length of "oldest first: ", so the text starts at the first bar.
  const std::string spark = text.substr(text.find("oldest first: ") + 14);
  // 60 bars of three bytes each, then the line end.
  EXPECT_EQ(spark.size(), 60u * 3 + 1);
  // 70 games less the 60 shown leaves game 10 as the first bar. Its 1300 ms lies 1000 of the 1400
  // ms up the range from 300 to 1700, which gives the sixth of eight heights.
  EXPECT_EQ(spark.substr(0, 3), "▆");   // game 10: +300 ms
  // Four bars of three bytes come before game 14, hence offset 12.
  EXPECT_EQ(spark.substr(12, 3), "█");  // game 14: +700 ms, the longest
}

TEST(AfterImageReportTest, ScoreTimesAndOneLinePerCard) {
  Deck asked = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "し", {"shi"})};
  AfterImageT game{.session = 3, .score = 1, .max = 2, .delta = -200, .Results = {}};
  // Results are keyed by card pointer and filled here in the reverse of the asked order; the
  // report must still list か first, as the deck does. length is how long the card was shown, in
  // milliseconds, while duration is the time taken to answer.
  game.Results[asked[1].get()] = {.length = 1000, .mask = 1, .input = "su",
                                  .duration = 1500 * kMillisecond, .right = false};
  game.Results[asked[0].get()] = {.length = 800, .mask = 3, .input = "ka",
                                  .duration = 700 * kMillisecond, .right = true};
  SessionT session;
  session.Start = ParseDateTime("2026-03-01 18:07:00 +0000 UTC").value;
  session.End = ParseDateTime("2026-03-01 18:08:02 +0000 UTC").value;
  std::ostringstream out;
  // The flash time at the end is the start plus the game's change: 1000 - 200 = 800ms.
  StatisticsPrintAfterImage(session, game, asked, /*start_ms=*/1000, out);
  EXPECT_EQ(out.str(), "Session Stats:\n" + kGreen + "1" + kReset + " / 2\n" + kRed + "1" + kReset +
                           " / 2\nCompletion Time: 1m2s\nFlash Time: 1s at the start, 800ms at "
                           "the end\n\t" +
                           kGreen + "か - ka - shown 800ms - 700ms" + kReset + "\n\t" + kRed +
                           "し - su - shown 1s - 1.5s" + kReset + "\n");
}

}  // namespace
}  // namespace qe6

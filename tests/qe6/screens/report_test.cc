/*
 * Pins down, character for character, the text of two time trial reports: the one for a single
 * game and the table of totals over a set of cards. Each test builds its input by hand, lets the
 * report write into a string stream and compares the whole string, colour codes and padding
 * included.
 */
#include "qe6/screens/report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qe6/text/qe6colours_unix.h"
#include "tests/cards.h"

namespace qe6 {
namespace {

// In these codes 38;5;n picks colour n of the 256-colour palette, 1 is bold and 0 resets.
const std::string kGreen = "\033[38;5;46;1m";
const std::string kRed = "\033[38;5;196;1m";
const std::string kReset = "\033[0m";

TEST(ReportTest, Lines) {
  SessionT session;
  // From 18:07:00 to 18:08:02.5 is 62.5 seconds, printed as 1m2.5s.
  session.Start = ParseDateTime("2026-03-01 18:07:00 +0100 CET").value;
  session.End = ParseDateTime("2026-03-01 18:08:02.5 +0100 CET").value;
  TimeTrialT game;
  game.Success = 1;
  game.Failure = 1;
  game.Total = 2;
  std::ostringstream empty;
  StatisticsPrintTimeTrial(session, game, empty);
  EXPECT_EQ(empty.str(), "Session Stats:\n" + kGreen + "1" + kReset + " / 2\n" + kRed +
                             "1" + kReset + " / 2\nCompletion Time: 1m2.5s\n");

  CardRef ka = Card("", 0, "か");
  CardRef shi = Card("", 1, "し");
  game.Results[ka.get()] = {ka, "ka", true, 1500 * kMillisecond};
  game.Results[shi.get()] = {shi, "", false, 850 * kMillisecond};
  std::ostringstream out;
  StatisticsPrintTimeTrial(session, game, out);
  // し comes first although it was added second. Its empty answer leaves two spaces between the
  // dashes, and a wrong answer can still be named the fastest.
  EXPECT_EQ(out.str(), empty.str() + "\t" + kRed + "し -  - 850ms\n\t" + kGreen +
                           "か - ka - 1.5s\n"
                           "The fastest character for you to recognise was し at 850ms.\n"
                           "The slowest character for you to recognise was か at 1.5s.\n");
}

TEST(ReportTest, TotalsOfASet) {
  std::ostringstream none;
  StatisticsDisplayTimeTrialTotals({}, none);
  EXPECT_EQ(none.str(), "No statistics to show. You should play time trial!\n");

  const CardRef ka = Card("kana", 0, "か");
  const CardRef ki = Card("kana", 1, "き");
  CardMap<TimeTrialTotalT> totals;
  totals[ka.get()] = {.character = ka, .avg = 2 * kSecond, .best = 2 * kSecond,
                      .worst = 2 * kSecond, .count = 1};
  totals[ki.get()] = {.character = ki, .avg = 850 * kMillisecond, .best = 850 * kMillisecond,
                      .worst = 850 * kMillisecond, .count = 1};
  std::ostringstream out;
  StatisticsDisplayTimeTrialTotals(totals, out);
  // The codes count towards the column widths, so the nine letters of the first heading need 43
  // spaces to reach 52.
  const auto& c = COLOURS;
  // Average, best and worst agree for each card here, so one d serves all three cells. pad evens
  // out its length: 850ms with 2 spaces and 2s with 5 both make 7.
  auto row = [&](const std::string& ch, const std::string& d, const std::string& pad) {
    return c.at("RED_BOLD") + "**" + c.at("SAKURA_BOLD") + " " + ch + " " + c.at("RED_BOLD") +
           "**" + c.at("CLEAR") + "  " + c.at("BLUE") + "avg. time:" + c.at("WHITE") + " " +
           d + c.at("CLEAR") + pad + c.at("GREEN") + "best time:" + c.at("WHITE") + " " + d +
           c.at("CLEAR") + pad + c.at("RED_BOLD") + "worst time:" + c.at("WHITE") + " " + d +
           c.at("CLEAR") + pad + "\n";
  };
  // 52 columns for the first cell (50 code points + 2), 45, 45 and 47 for
  // the others with their 850ms.
  EXPECT_EQ(out.str(), "character" + std::string(43, ' ') + "avg. time" + std::string(36, ' ') +
                           "best time" + std::string(36, ' ') + "worst time" +
                           std::string(37, ' ') + "\n" + row("き", "850ms", "  ") +
                           row("か", "2s", "     ") +
                           "Your best character is き with at an average of 850ms.\n"
                           "Your worst character is か with an average of 2s.\n");
}

}  // namespace
}  // namespace qe6

/*
 * Compares the time trial report with its full expected text, first without answers and then with
 * two. The second text must begin with the whole of the first, so the answer lines and the fastest
 * and slowest characters are purely an addition.
 */
#include "qe6/qe6report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qe6 {
namespace {

const std::string kGreen = "\033[38;5;46;1m";
const std::string kRed = "\033[38;5;196;1m";
const std::string kReset = "\033[0m";

CardRef Card(int64_t id, const std::string& character) {
  auto card = std::make_shared<FlashCardT>();
  card->Id = id;
  card->Character = character;
  return card;
}

TEST(ReportTest, Lines) {
  SessionT session;
  session.Start = ParseDateTime("2026-03-01 18:07:00 +0100 CET").value;
  // 62.5 seconds after the start, printed as 1m2.5s.
  session.End = ParseDateTime("2026-03-01 18:08:02.5 +0100 CET").value;
  TimeTrialT game;
  game.Success = 1;
  game.Failure = 1;
  game.Total = 2;
  std::ostringstream empty;
  StatisticsPrintTimeTrial(session, game, empty);
  EXPECT_EQ(empty.str(), "Session Stats:\n" + kGreen + "1" + kReset + " / 2\n" + kRed +
                             "1" + kReset + " / 2\nCompletion Time: 1m2.5s\n");

  CardRef ka = Card(0, "か");
  CardRef shi = Card(1, "し");
  game.Results[ka.get()] = {ka, "ka", true, 1500 * kMillisecond};
  // A wrong answer with no input still competes: し at 850ms is named the fastest, and is listed
  // before か although its Id is higher.
  game.Results[shi.get()] = {shi, "", false, 850 * kMillisecond};
  std::ostringstream out;
  StatisticsPrintTimeTrial(session, game, out);
  EXPECT_EQ(out.str(), empty.str() + "\t" + kRed + "し -  - 850ms\n\t" + kGreen +
                           "か - ka - 1.5s\n"
                           "The fastest character for you to recognise was し at 850ms.\n"
                           "The slowest character for you to recognise was か at 1.5s.\n");
}

}  // namespace
}  // namespace qe6

#include "qe6/screens/overview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <sstream>

#include "qe6/model/history.h"
#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

const std::string kSessions =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,session_end\n";
const std::string kAnswers = "program_vers,session_id,character_id,set,result,duration\n";
const std::string kMistakes = "program_vers,session_id,session_game,set,character_id,typed\n";

// A row of the sessions file, of a session that starts and ends at `start`.
std::string SessionRow(int id, const std::string& start) {
  return "0.0.1," + std::to_string(id) + ",0,0,0," + start + "," + start + "\n";
}

// The text without colours, its runs of blanks made one.
std::string Plain(const std::string& text) {
  std::string plain = std::regex_replace(text, std::regex("\033\\[[0-9;]*m"), "");
  return std::regex_replace(plain, std::regex(" +"), " ");
}

// The section of the plain text that starts with `title`, up to the blank
// line after it.
std::string Section(const std::string& plain, const std::string& title) {
  const size_t from = plain.find(title);
  if (from == std::string::npos) return "";
  return plain.substr(from, plain.find("\n\n", from) - from);
}

class OverviewTest : public ::testing::Test {
 protected:
  OverviewTest() {
    state_.DataDir = scratch_.path();
    scratch_.Write("mistakes.csv", kMistakes);
  }
  MaybeError Show() {
    out_.str("");
    err_.str("");
    // Load, compute, print: what the program does for "for all sets ->".
    auto [history, error] =
        LoadHistory(state_.DataDir, deck_, {.months = true, .confusions = true}, err_);
    if (error) return error;
    StatisticsPrintOverview(StatisticsOverviewData(deck_, history, now_), out_);
    return std::nullopt;
  }

  ScratchDir scratch_;
  ApplicationStateT state_;
  Deck deck_ = {Card("a", 0, "か"), Card("a", 1, "き"), Card("b", 0, "さ")};
  DateTime now_ = ParseDateTime("2026-03-01 12:00:00 +0000 UTC").value;
  std::ostringstream out_, err_;
};

TEST_F(OverviewTest, TotalsWeakestCardsAndMonths) {
  // Session 1 is still January where it was played, session 2 already
  // February, though both fall on the other side in UTC. The recall is the
  // reference implementation's (tools/fsrs_examples.mjs).
  scratch_.Write("sessions.csv",
                 kSessions +
                     "0.0.1,1,0,0,0,2026-01-31 23:30:00 -0500 EST,2026-01-31 23:31:00 -0500 EST\n"
                     "0.0.1,2,0,0,0,2026-02-01 00:30:00 +0900 JST,2026-02-01 00:31:00 +0900 JST\n"
                     "0.0.1,3,0,0,0,2026-02-10 12:00:00 +0000 UTC,2026-02-10 12:01:00 +0000 UTC\n"
                     "0.0.1,x,0,0,0,bad,bad\n");
  scratch_.Write("results_time_trial.csv",
                 kAnswers +
                     "0.0.1,1,0,a,1,1s\n0.0.1,1,1,a,0,3s\n0.0.1,1,0,b,1,2s\n"
                     "0.0.1,2,0,a,1,3s\n0.0.1,2,1,a,0,1s\n"
                     "0.0.1,3,0,a,0,5s\n0.0.1,3,0,b,1,4s\n0.0.1,3,0,other,1,9s\n");
  ASSERT_FALSE(Show());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Plain(out_.str()),
            "All sets:\n"
            "set cards right wrong accuracy avg. right time \n"
            "a 2 / 2 2 3 40% 2s \n"
            "b 1 / 1 2 0 100% 3s \n"
            "\nDue now: 2 of the 3 cards you have answered.\n"
            "Needs practice:\n"
            "character set right wrong accuracy avg. right time recall \n"
            "き a 0 2 0% - 41% \n"
            "か a 2 1 67% 2s 65% \n"
            "さ b 2 0 100% 3s 91% \n"
            "\nMonth by month:\n"
            "month games accuracy avg. right time \n"
            "2026-01 1 67% 1.5s █ \n"
            "2026-02 2 50% 3.5s ████████████████████ \n");
}

// A card is due once its recall falls below 90%: one answered right three
// and a half days ago (stability 2.3065 days) is at 87%, and due.
TEST_F(OverviewTest, DueBelowNinetyPercent) {
  scratch_.Write("sessions.csv",
                 kSessions +
                     "0.0.1,1,0,0,0,2026-02-26 00:00:00 +0000 UTC,2026-02-26 00:01:00 +0000 UTC\n");
  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,0,a,1,1s\n");
  now_ = ParseDateTime("2026-03-01 10:48:00 +0000 UTC").value;  // 3.45 days on
  ASSERT_FALSE(Show());
  EXPECT_EQ(Section(Plain(out_.str()), "Due now:"),
            "Due now: 1 of the 1 card you have answered.\n"
            "Needs practice:\n"
            "character set right wrong accuracy avg. right time recall \n"
            "か a 1 0 100% 1s 87% ");
}

// The process's zone, for as long as it lives.
class ScopedZone {
 public:
  explicit ScopedZone(const char* tz) {
    if (const char* old = getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// The memory model of a hand-made history: same-day repeats, a gap of
// weeks, two sessions across midnight in two zones (the second a day later
// where each was played, though earlier in UTC), and a session not on
// record, whose answers count in the totals but are no reviews. Recall and
// due dates are those of the reference implementation, as printed by
// tools/fsrs_examples.mjs.
TEST_F(OverviewTest, WhatIsDueAndTheLowestRecall) {
  scratch_.Write("sessions.csv", kSessions + SessionRow(1, "2026-02-05 09:00:00 +0000 UTC") +
                                     SessionRow(2, "2026-02-27 23:30:00 -0500 EST") +
                                     SessionRow(3, "2026-02-28 00:30:00 +0900 JST") +
                                     SessionRow(4, "2026-03-01 10:00:00 +0000 UTC") +
                                     SessionRow(5, "2026-03-01 10:30:00 +0000 UTC") +
                                     SessionRow(7, "2026-03-01 11:00:00 +0000 UTC"));
  deck_ = {Card("h", 0, "c0"), Card("h", 1, "c1"), Card("h", 2, "c2"), Card("h", 3, "c3"),
           Card("h", 4, "c4")};
  scratch_.Write("results_time_trial.csv",
                 kAnswers +
                     "0.0.1,1,1,h,1,1s\n0.0.1,1,3,h,1,1s\n"  // three weeks and more ago
                     "0.0.1,2,2,h,1,1s\n0.0.1,3,2,h,0,1s\n"  // a day apart where played
                     "0.0.1,4,0,h,1,1s\n0.0.1,4,1,h,1,1s\n"
                     "0.0.1,5,0,h,0,1s\n0.0.1,5,0,h,1,1s\n"  // the later answer counts
                     "0.0.1,6,4,h,0,1s\n0.0.1,6,1,h,0,1s\n"  // no session on record
                     "0.0.1,7,0,h,1,1s\n");
  ASSERT_FALSE(Show());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Section(Plain(out_.str()), "Due now:"),
            "Due now: 2 of the 4 cards you have answered.\n"
            "Needs practice:\n"
            "character set right wrong accuracy avg. right time recall \n"
            "c3 h 1 0 100% 1s 68% \n"
            "c2 h 1 1 50% 1s 80% \n"
            "c0 h 3 0 100% 1s 99% \n"
            "c1 h 2 1 67% 1s 99% ");

  // With none due, the date and time the first falls due (c0, reviewed on the
  // day, at 2026-03-03 18:21 UTC), where the learner is.
  scratch_.Write("results_time_trial.csv",
                 kAnswers + "0.0.1,4,0,h,1,1s\n0.0.1,5,0,h,1,1s\n0.0.1,7,0,h,1,1s\n");
  ScopedZone tokyo("JST-9");
  ASSERT_FALSE(Show());
  EXPECT_EQ(Section(Plain(out_.str()), "Due now:"),
            // Within 80 columns, broken at a word.
            "Due now: none of the 1 card you have answered; the first falls due on 2026-03-04\n"
            "at 03:21.\n"
            "Needs practice:\n"
            "character set right wrong accuracy avg. right time recall \n"
            "c0 h 3 0 100% 1s 99% ");
}

// "Needs practice" lists the ten weakest answered cards: of twelve, the two
// answered right the fastest are left out.
TEST_F(OverviewTest, TheTenWeakest) {
  deck_.clear();
  std::string answers = kAnswers;
  for (int id = 0; id < 12; ++id) {
    deck_.push_back(Card("h", id, "c" + std::to_string(id)));
    // Ids 0 to 3 wrong; 4 to 11 right, in 1s to 8s.
    answers += "0.0.1,1," + std::to_string(id) + ",h," + (id < 4 ? "0,1s" : "1," +
               std::to_string(id - 3) + "s") + "\n";
  }
  scratch_.Write("sessions.csv", kSessions);
  scratch_.Write("results_time_trial.csv", answers);
  ASSERT_FALSE(Show());
  const std::string section = Section(Plain(out_.str()), "Needs practice:\n");
  ASSERT_NE(section, "") << out_.str();
  std::istringstream lines(section);
  std::vector<std::string> listed;
  std::string line;
  std::getline(lines, line);  // the title
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) listed.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(listed, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c11", "c10", "c9", "c8",
                                              "c7", "c6"}));
}

// Ids of a history rise one by one; any other order keeps each session's
// month all the same: the first row of an id holds, a row whose start
// cannot be read is passed over, a session not on record counts nowhere.
TEST_F(OverviewTest, SessionsInAnyOrderKeepTheirMonths) {
  scratch_.Write("sessions.csv", kSessions + SessionRow(10, "2026-01-05 10:00:00 +0000 UTC") +
                                     SessionRow(11, "2026-01-06 10:00:00 +0000 UTC") +
                                     SessionRow(13, "2026-03-01 10:00:00 +0000 UTC") +
                                     SessionRow(12, "2026-02-01 10:00:00 +0000 UTC") +
                                     SessionRow(11, "2026-12-01 10:00:00 +0000 UTC") +
                                     SessionRow(5, "bad") +
                                     SessionRow(5, "2026-05-01 10:00:00 +0000 UTC") +
                                     SessionRow(12, "2026-06-01 10:00:00 +0000 UTC"));
  std::string answers = kAnswers;
  for (int id : {10, 11, 12, 13, 5, 14}) answers += "0.0.1," + std::to_string(id) + ",0,a,1,1s\n";
  scratch_.Write("results_time_trial.csv", answers);
  ASSERT_FALSE(Show());
  const std::string plain = Plain(out_.str());
  std::string bar;  // every month as slow as the slowest
  for (int i = 0; i < 20; ++i) bar += "█";
  EXPECT_EQ(plain.substr(plain.find("Month by month:")),
            "Month by month:\n"
            "month games accuracy avg. right time \n"
            "2026-01 2 100% 1s " + bar + " \n"
            "2026-02 1 100% 1s " + bar + " \n"
            "2026-03 1 100% 1s " + bar + " \n"
            "2026-05 1 100% 1s " + bar + " \n");
}

TEST_F(OverviewTest, NoAnswersAndAFileThatCannotBeRead) {
  scratch_.Write("sessions.csv", kSessions);
  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,0,other,1,1s\n");
  ASSERT_FALSE(Show());
  EXPECT_EQ(out_.str(), "No statistics to show. You should play time trial!\n");

  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,x,a,1,1s\n");
  EXPECT_TRUE(Show());
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "Parsing character id failed.\n");

  // A mistake whose card id is no number spoils the overview as a bad
  // answer does.
  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,0,a,1,1s\n");
  scratch_.Write("mistakes.csv", kMistakes + "0.0.1,1,0,a,x,ko\n");
  EXPECT_TRUE(Show());
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "Parsing character id failed.\n");
  scratch_.Write("mistakes.csv", kMistakes);

  // Without the sessions, one line says why there is no recall, and the
  // weakest cards are listed by their answers.
  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,0,a,1,1s\n0.0.1,1,1,a,0,1s\n");
  scratch_.Write("sessions.csv", kSessions + "0.0.1,1,0,0,0,2026-02-01 10:00:00 +0000 UTC,"
                                             "2026-02-01 10:00:00 +0000 UTC\n0.0.1,\"1\n");
  ASSERT_FALSE(Show());
  EXPECT_EQ(err_.str(), "");
  const std::string plain = Plain(out_.str());
  EXPECT_EQ(plain.substr(plain.find("\n\n")),
            "\n\nCouldn't read sessions.csv (line 3, column 9: extraneous or missing \" in\n"
            "quoted-field): no recall or months to show.\n"
            "Needs practice:\n"
            "character set right wrong accuracy avg. right time \n"
            "き a 0 1 0% - \n"
            "か a 1 0 100% 1s \n");
  scratch_.Write("sessions.csv", kSessions);
  ASSERT_FALSE(Show());
  EXPECT_NE(out_.str().find("\n\nNone of your answers' sessions is in sessions.csv: no recall "
                            "or months to show.\nNeeds practice:\n"),
            std::string::npos);
}

// The ten pairs of a card and what was typed for it that come up most: more
// times first, then the one typed last, each with the characters whose
// romaji it is; pairs of cards of no discovered set are left out.
TEST_F(OverviewTest, WhatYouMixUp) {
  deck_ = {Card("h", 0, "ぬ", {"nu"}), Card("h", 1, "め", {"me"}), Card("h", 2, "さ", {"sa"}),
           Card("h", 3, "ち", {"chi", "ti"}), Card("h", 4, "る", {"ru"}),
           Card("h", 5, "ろ", {"ro"}), Card("k", 0, "シ", {"shi", "si"}),
           Card("k", 1, "ツ", {"tsu", "tu"}), Card("k", 2, "ソ", {"so"}), Card("k", 3, "ン", {"n"})};
  scratch_.Write("sessions.csv", kSessions);
  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,0,h,0,1s\n");
  std::string rows = kMistakes;
  auto miss = [&](const char* set, int id, const char* typed) {
    rows += std::string("0.0.1,1,0,") + set + "," + std::to_string(id) + "," + typed + "\n";
  };
  miss("h", 0, "me");
  miss("h", 2, "chi");  // the oldest of the pairs typed once: the eleventh
  miss("k", 0, "tsu");
  miss("h", 0, "me");
  miss("k", 1, "shi");
  miss("k", 0, "tsu");
  for (int i = 0; i < 5; ++i) miss("gone", 0, "q");
  miss("k", 1, "shi");
  miss("h", 3, "sa");
  miss("k", 2, "n");
  miss("k", 3, "so");
  miss("h", 0, "me");
  miss("k", 0, "tsu");
  miss("k", 1, "shi");  // typed after シ's "tsu": ツ's "shi" comes first
  miss("h", 4, "ro");
  miss("k", 3, "so");
  miss("k", 2, "n");
  miss("h", 5, "ru");
  miss("h", 1, "nu");
  miss("h", 0, "me");
  miss("h", 0, "xx");
  scratch_.Write("mistakes.csv", rows);
  ASSERT_FALSE(Show());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Section(Plain(out_.str()), "What you mix up:"),
            "What you mix up:\n"
            "character set typed times which is \n"
            "ぬ h me 4 め \n"
            "ツ k shi 3 シ \n"
            "シ k tsu 3 ツ \n"
            "ソ k n 2 ン \n"
            "ン k so 2 ソ \n"
            "ぬ h xx 1 \n"
            "め h nu 1 ぬ \n"
            "ろ h ru 1 る \n"
            "る h ro 1 ろ \n"
            "ち h sa 1 さ \n");

  // Without mistakes the section is left out.
  scratch_.Write("mistakes.csv", kMistakes);
  ASSERT_FALSE(Show());
  EXPECT_EQ(out_.str().find("What you mix up:"), std::string::npos);
}

// A pair only ever typed for a drawing in one face beside the gothic says
// which; one typed in several faces says none.
TEST_F(OverviewTest, AMixUpOfOneFaceSaysWhich) {
  deck_ = {Card("h", 0, "ぬ", {"nu"}), Card("h", 1, "め", {"me"}), Card("h", 2, "ね", {"ne"}),
           Card("h", 3, "れ", {"re"})};
  scratch_.Write("sessions.csv", kSessions);
  scratch_.Write("results_time_trial.csv", kAnswers + "0.0.1,1,0,h,0,1s\n");
  scratch_.Write("mistakes.csv",
                 "program_vers,session_id,session_game,set,character_id,typed,face\n"
                 "0.0.1,1,0,h,0,me,pen\n"
                 "0.0.1,1,0,h,0,me,pen\n"
                 "0.0.1,1,0,h,2,re,mincho\n"
                 "0.0.1,1,0,h,1,nu,pen\n"
                 "0.0.1,1,0,h,1,nu,\n");
  ASSERT_FALSE(Show());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Section(Plain(out_.str()), "What you mix up:"),
            "What you mix up:\n"
            "character set typed times which is \n"
            "め h nu 2 ぬ \n"
            "ぬ h me (in the pen hand) 2 め \n"
            "ね h re (in the mincho face) 1 れ \n");
}

}  // namespace
}  // namespace qe6

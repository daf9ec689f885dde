#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qe6/model/fold.h"
#include "qe6/model/totals.h"
#include "qe6/model/weakness.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/qe6colours_unix.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

namespace fs = std::filesystem;

const char kHeader[] = "program_vers,session_id,character_id,set,result,duration\n";

// A deck of set "kana" (cards 0 to 2) and a results file to read it against.
class TotalsTest : public ::testing::Test {
 protected:
  TotalsTest() {
    state_.DataDir = dir_;
    const char* chars[] = {"か", "き", "く"};
    for (int i = 0; i < 3; ++i) {
      auto card = std::make_shared<FlashCardT>();
      card->Id = i;
      card->Set = "kana";
      card->Character = chars[i];
      deck_.push_back(card);
    }
  }

  void Results(const std::string& rows) {
    std::ofstream(dir_ + "/results_time_trial.csv", std::ios::binary) << kHeader << rows;
  }
  // Sessions 1 to `last` but the `missing` one, their starts some hours
  // apart, in two zones, so that reviews fall on the same day and days
  // apart; loaded into starts_.
  void Sessions(int last, int missing) {
    std::string rows = "program_vers,session_id,session_lang,session_type,session_game,"
                       "session_start,session_end\n";
    for (int id = 1; id <= last; ++id) {
      if (id == missing) continue;
      char start[64];
      const int hours = id * 7;
      std::snprintf(start, sizeof start, "2026-%02d-%02d %02d:00:00 %s", 1 + hours / 24 / 28 % 12,
                    1 + hours / 24 % 28, hours % 24, id % 2 ? "+0900 JST" : "-0800 PST");
      rows += "0.0.1," + std::to_string(id) + ",0,0,0," + start + "," + start + "\n";
    }
    std::ofstream(dir_ + "/sessions.csv", std::ios::binary) << rows;
    std::ostringstream err;
    ASSERT_FALSE(starts_.Load(dir_ + "/sessions.csv", err));
  }
  // A card's record, with its memory to the bit.
  static std::string RecordText(const CardRecordT& r) {
    char memory[128];
    std::snprintf(memory, sizeof memory, " %a %a %lld %lld", r.memory.difficulty,
                  r.memory.stability, static_cast<long long>(r.last_review.unix),
                  static_cast<long long>(r.last_review.day));
    return std::to_string(r.answers) + " " + std::to_string(r.right) + " " +
           std::to_string(r.right_sum) + " " + std::to_string(r.best) + " " +
           std::to_string(r.worst) + memory + "\n";
  }
  // Reads the file and returns card id to (count, avg, best, worst) texts.
  std::map<int64_t, std::string> Totals() {
    err_.str("");
    EXPECT_FALSE(StatisticsResultsFromFile(state_, deck_, STATS_LOAD_TIME_TRIAL, err_));
    std::map<int64_t, std::string> out;
    for (const auto& [key, t] : StatisticsTimeTrialTotalsForSet(state_, deck_)) {
      out[t.character->Id] = std::to_string(t.count) + " " + DurationText(t.avg) + " " +
                             DurationText(t.best) + " " + DurationText(t.worst);
    }
    return out;
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  ApplicationStateT state_;
  Deck deck_;
  std::ostringstream err_;
  SessionStarts starts_;
};

TEST_F(TotalsTest, RightAnswersOnlyAndTheLaterAnswerWins) {
  Results(
      "0.0.1,1,0,kana,1,1s\n"
      "0.0.1,1,1,kana,1,9s\n"
      "0.0.1,1,1,kana,0,1s\n"     // replaces the right 9s: き has none
      "0.0.1,2,0,kana,1,2s\n"
      "0.0.1,2,0,other,1,1ms\n"   // another set
      "0.0.1,2,7,kana,1,1ms\n"    // beyond the deck
      "0.0.1,x,0,kana,1,1ms\n"    // no session id
      "0.0.1,3,0,kana,1,4s\n"
      "0.0.1,3,2,kana,0,1s\n"
      "0.0.1,3,2,kana,1,3s\n");   // replaces the wrong one
  EXPECT_EQ(Totals(), (std::map<int64_t, std::string>{{0, "3 2.333333333s 1s 4s"},
                                                      {2, "1 3s 3s 3s"}}));
  EXPECT_EQ(err_.str(), "");
  // The same on a second opening, with a deck of new cards.
  for (CardRef& card : deck_) card = std::make_shared<FlashCardT>(*card);
  EXPECT_EQ(Totals().at(0), "3 2.333333333s 1s 4s");
}

TEST_F(TotalsTest, ASessionOutOfOrderStaysExact) {
  Results(
      "0.0.1,5,0,kana,1,1s\n"
      "0.0.1,6,0,kana,1,2s\n"
      "0.0.1,5,0,kana,1,5s\n"     // replaces session 5's 1s
      "0.0.1,4,0,kana,1,3s\n"     // lower, but new
      "0.0.1,5,1,kana,1,7s\n");
  EXPECT_EQ(Totals(), (std::map<int64_t, std::string>{{0, "3 3.333333333s 2s 5s"},
                                                      {1, "1 7s 7s 7s"}}));
}

TEST_F(TotalsTest, ShortRowsAreSkipped) {
  std::ofstream(dir_ + "/results_time_trial.csv") << "a,b,c\n1,0,kana\n";
  EXPECT_TRUE(Totals().empty());
}

TEST_F(TotalsTest, FaultsAndTheirMessages) {
  struct Case {
    const char* rows;  // nullptr: no file
    int64_t game;
    std::string err;
  } cases[] = {
      {"0.0.1,1,0,kana,1,1x\n", STATS_LOAD_TIME_TRIAL, "Parsing character id failed.\n"},
      {"0.0.1,1,z,other,1,1s\n", STATS_LOAD_TIME_TRIAL, "Parsing character id failed.\n"},
      {"0.0.1,1,0,kana,1\n", STATS_LOAD_TIME_TRIAL,
       "CSV parse error occured for " + dir_ +
           "/results_time_trial.csv - line 2: wrong number of fields\n"},
      // The file is CSV as a whole before its rows mean anything.
      {"0.0.1,1,z,kana,1,1s\n0.0.1,1,0,ka\"na,1,1s\n", STATS_LOAD_TIME_TRIAL,
       "CSV parse error occured for " + dir_ +
           "/results_time_trial.csv - line 3, column 13: bare \" in non-quoted field\n"},
      {nullptr, STATS_LOAD_TIME_TRIAL, "Session statistics file not found.\n"},
      {"", STATS_LOAD_AFTER_IMAGE, "Session statistics file not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    fs::remove(dir_ + "/results_time_trial.csv");
    if (c.rows) Results(c.rows);
    std::ostringstream err;
    EXPECT_TRUE(StatisticsResultsFromFile(state_, deck_, c.game, err));
    EXPECT_EQ(err.str(), c.err);
  }
  std::ostringstream err;
  EXPECT_FALSE(StatisticsResultsFromFile(state_, deck_, 0, err));
  EXPECT_EQ(err.str(), "");
}

// Takes every tally, and counts how often the fold started over.
class RecordingSink : public SessionSink {
 public:
  void Restart() override {
    ++restarts;
    tallies.clear();
  }
  void Session(int64_t session, const SessionTallyT& t) override {
    tallies.push_back(std::to_string(session) + ":" + std::to_string(t.answers) + "/" +
                      std::to_string(t.right) + "/" + std::to_string(t.right_sum));
  }
  int restarts = 0;
  std::vector<std::string> tallies;
};

// A fold in parts joins to exactly what one reading of the whole file
// gives, wherever the cuts fall: in the header, inside a row, at a line
// start, among empty lines, past the end, inside a session's run (whose
// later answer must still replace the earlier) and inside a quoted field
// that holds a line break. The join is refused only where it cannot be
// exact, and the file is then read again whole.
TEST_F(TotalsTest, PartsJoinExactlyWhereverTheFileIsCut) {
  struct Case {
    const char* name;
    std::string rows;
    bool joins;  // every cut joins, without reading again
  } cases[] = {
      {"runs in order", "0.0.1,1,0,kana,1,1s\n0.0.1,1,1,kana,1,2s\n0.0.1,2,0,kana,1,3s\n"
                        "0.0.1,2,0,other,0,1s\n0.0.1,2,0,kana,0,4s\n0.0.1,2,2,kana,1,500ms\n"
                        "0.0.1,x,0,kana,1,1ms\n0.0.1,3,1,kana,1,1s\n0.0.1,3,1,kana,1,7s\n"
                        "\r\n\n0.0.1,4,2,kana,1,2s\r\n0.0.1,4,0,kana,1,1s",
       true},
      {"a session met again", "0.0.1,5,0,kana,1,1s\n0.0.1,6,0,kana,1,2s\n"
                              "0.0.1,5,0,kana,1,5s\n0.0.1,4,0,kana,1,3s\n"
                              "0.0.1,5,1,kana,1,7s\n0.0.1,7,1,kana,0,1s\n",
       false},
      // Met again as the first run of a part, and as a later run of a part
      // whose first run goes on with the part before.
      {"a session met again at a cut", "0.0.1,5,0,kana,1,1s\n0.0.1,6,0,kana,1,2s\n"
                                       "0.0.1,5,0,kana,1,5s\n0.0.1,7,1,kana,1,7s\n",
       false},
      {"a session met again after a cut", "0.0.1,9,0,kana,1,1s\n0.0.1,3,1,kana,1,1s\n"
                                          "0.0.1,3,1,kana,1,2s\n0.0.1,9,0,kana,1,5s\n",
       false},
      // Session 5's later run is in order inside the part after a cut after
      // the second row, but not above that part's largest session (5), with
      // session 1 between its runs: the join must not be taken (card 0 has
      // 2 answers, not 3).
      {"a later run below the part before's largest",
       "0.0.1,5,0,kana,0,2s\n0.0.1,1,0,kana,1,3s\n0.0.1,1,1,kana,1,4s\n"
       "0.0.1,2,1,kana,1,1s\n0.0.1,5,0,kana,1,5s\n",
       false},
      {"a quoted line break", "0.0.1,1,0,kana,1,1s\n0.0.1,1,1,\"ka\nna\",1,2s\n"
                              "0.0.1,2,1,kana,1,3s\n0.0.1,3,2,kana,1,4s\n",
       false},
      // A part that begins inside the quotes reads a whole phantom answer:
      // only where the part before ended tells it is no row.
      {"a quoted set name holding an answer row",
       "0.0.1,1,0,kana,1,1s\n0.0.1,1,1,\"x\n0.0.1,2,0,kana,1,9s\n\",1,2s\n"
       "0.0.1,3,2,kana,1,4s\n",
       false},
      {"a bad answer, then a CSV fault", "0.0.1,1,0,kana,1,1s\n0.0.1,2,0,kana,1,2x\n"
                                         "0.0.1,3,0,kana,1,3s\n0.0.1,3,0,ka\"na,1,1s\n",
       false},
      {"a bad answer", "0.0.1,1,0,kana,1,1s\n0.0.1,2,0,kana,1,2s\n0.0.1,3,z,other,1,3s\n",
       false},
      {"a short row", "0.0.1,1,0,kana,1,1s\n0.0.1,2,0,kana,1,2s\n0.0.1,3,0,kana,1\n",
       false},
      {"a long row", "0.0.1,1,0,kana,1,1s\n0.0.1,2,0,kana,1,2s\n0.0.1,3,0,kana,1,1s,x\n",
       false},
  };
  auto fold = [&](const FoldPlan& plan, int* restarts) {
    std::ostringstream err;
    RecordingSink sink;
    auto [records, error] = StatisticsFoldAnswers(dir_ + "/results_time_trial.csv", deck_, err,
                                                  &sink, plan, &starts_);
    std::string text = err.str() + (error ? error->message : "") + "\n";
    for (const CardRecordT& r : records) text += RecordText(r);
    std::sort(sink.tallies.begin(), sink.tallies.end());
    for (const std::string& t : sink.tallies) text += t + "\n";
    if (restarts) *restarts = sink.restarts;
    return text;
  };
  Sessions(9, 6);  // session 6 is not on record: its answers are no reviews
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results(c.rows);
    const uint64_t size = sizeof kHeader - 1 + c.rows.size();
    FoldPlan whole;
    whole.cuts.emplace();
    const std::string expected = fold(whole, nullptr);
    // A cut at every byte: more parts than the threads may run ahead of
    // the join.
    FoldPlan every_byte;
    every_byte.cuts.emplace();
    for (uint64_t cut = 1; cut <= size; ++cut) every_byte.cuts->push_back(cut);
    every_byte.threads = 3;
    int restarts = 0;
    EXPECT_EQ(fold(every_byte, &restarts), expected);
    if (c.joins) {
      EXPECT_EQ(restarts, 0);
    }
    for (uint64_t cut = 0; cut <= size + 1; ++cut) {
      for (uint64_t second : {cut, cut + 1, cut + 9, cut + 40}) {
        SCOPED_TRACE("cuts " + std::to_string(cut) + ", " + std::to_string(second));
        FoldPlan parts;
        parts.cuts = std::vector<uint64_t>{cut, second};
        parts.threads = 2;
        parts.block = 5;
        int restarts = 0;
        ASSERT_EQ(fold(parts, &restarts), expected);
        if (c.joins) {
          ASSERT_EQ(restarts, 0);
        }
      }
    }
  }
}

// A part that begins inside a quoted field may read clean rows that are no
// rows, and end inside the next quoted field, where the part after it
// begins rightly: only the seams, where each part before ended, tell that
// neither join is exact.
TEST_F(TotalsTest, AWrongPartThatReadsCleanlyIsNotJoined) {
  const std::string head = "0.0.1,1,0,kana,1,1s\n0.0.1,1,1,\"x\n";
  const std::string phantom = "0.0.1,2,0,kana,1,9s\n\",1,2s\n";
  const std::string rest = "0.0.1,3,2,kana,1,4s\n0.0.1,4,0,\",2,0,kana,1,1s\n\",1,5s\n";
  Results(head + phantom + rest);
  Sessions(9, 0);
  const std::string path = dir_ + "/results_time_trial.csv";
  auto fold = [&](std::optional<std::vector<uint64_t>> cuts) {
    FoldPlan plan;
    plan.cuts = std::move(cuts);
    plan.threads = 3;
    std::ostringstream err;
    auto [records, error] = StatisticsFoldAnswers(path, deck_, err, nullptr, plan, &starts_);
    std::string text = err.str() + (error ? error->message : "") + "\n";
    for (const CardRecordT& r : records) text += RecordText(r);
    return text;
  };
  // The second part begins inside the quotes of the answer that the first
  // reads whole; the third at the row after it.
  const uint64_t header = sizeof kHeader - 1;
  const uint64_t second = header + head.size() - 3;
  const uint64_t third = header + head.size() + phantom.size();
  EXPECT_EQ(fold(std::vector<uint64_t>{second, third}), fold(std::vector<uint64_t>{}));
}

// A later run of a session seen before (a merged history) replaces its
// earlier answer to a card, in the set view's fold too, which has no
// sessions' starts: whole, and in parts.
TEST_F(TotalsTest, ALaterRunOfASessionInTheSetView) {
  const std::string rows =
      "0.0.1,1,0,kana,0,1s\n0.0.1,2,0,kana,1,2s\n0.0.1,1,0,kana,1,3s\n";
  Results(rows);
  const std::string path = dir_ + "/results_time_trial.csv";
  for (uint64_t cut = 0; cut <= sizeof kHeader - 1 + rows.size(); cut += 7) {
    SCOPED_TRACE(cut);
    FoldPlan plan;
    plan.cuts = std::vector<uint64_t>();
    if (cut > 0) plan.cuts->push_back(cut);
    std::ostringstream err;
    auto [records, error] = StatisticsFoldAnswers(path, deck_, err, nullptr, plan);
    ASSERT_FALSE(error);
    EXPECT_EQ(records[0].answers, 2);
    EXPECT_EQ(records[0].right, 2);
    EXPECT_EQ(records[0].best, 2 * kSecond);
    EXPECT_EQ(records[0].worst, 3 * kSecond);
  }
}

// A file large enough to be read on every core by default gives what one
// reading gives, without reading it again: sessions run across the parts'
// seams, and the sink takes tallies from several threads.
TEST_F(TotalsTest, ALargeFileReadOnEveryCoreIsExact) {
  std::string rows;
  int session = 1;
  for (; rows.size() < (9 << 20); ++session) {
    for (int i = 0; i < 40; ++i) {
      rows += "0.0.1," + std::to_string(session) + "," + std::to_string(i % 4) + "," +
              (i % 3 ? "kana" : "other") + "," + std::to_string((session + i) % 2) + "," +
              std::to_string(1 + (session * 7 + i) % 9) + "." +
              std::to_string(100000000 + (session * 31 + i) % 900000000) + "s\n";
    }
  }
  Results(rows);
  Sessions(session, 50);
  const std::string path = dir_ + "/results_time_trial.csv";
  auto fold = [&](const FoldPlan& plan, RecordingSink* sink) {
    std::ostringstream err;
    auto [records, error] = StatisticsFoldAnswers(path, deck_, err, sink, plan, &starts_);
    EXPECT_FALSE(error);
    EXPECT_TRUE(records[0].memory.reviewed());
    EXPECT_EQ(err.str(), "");
    std::string text;
    for (const CardRecordT& r : records) text += RecordText(r);
    std::sort(sink->tallies.begin(), sink->tallies.end());
    return text;
  };
  FoldPlan whole;
  whole.cuts.emplace();
  RecordingSink one, every;
  EXPECT_EQ(fold(FoldPlan(), &every), fold(whole, &one));
  EXPECT_EQ(every.tallies, one.tallies);
  EXPECT_EQ(every.restarts, 0);
}

}  // namespace
}  // namespace qe6

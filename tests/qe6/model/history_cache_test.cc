/*
 * Checks that a history folded on from a saved point gives what a fold of the whole file gives,
 * and that LoadHistory returns the same model and messages with its cache file as without it.
 * History::Random makes the rows of three CSV files session by session, the fixture writes or
 * appends them in a scratch directory, and ModelText turns a model into text so that two readings
 * compare as strings. The last test works on the cache's text alone.
 */
#include "qe6/model/history_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qe6/model/fold.h"
#include "qe6/model/history.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/qe6stats.h"
#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

const char kAnswersHeader[] = "program_vers,session_id,character_id,set,result,duration\n";
const char kSessionsHeader[] =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,session_end\n";
// Here the set comes before the character id; in the answers file it comes after.
const char kMistakesHeader[] = "program_vers,session_id,session_game,set,character_id,typed\n";

// A random history, one session at a time: each file's rows of a session
// kept apart, so that any number of sessions can be written first and the
// rest appended.
struct History {
  // Entry i of all three belongs to session id i + 1. A session without rows in a file still has
  // an entry, an empty string, so one cut index splits the three files at the same session.
  std::vector<std::string> answers, sessions, mistakes;  // by session

  static History Random(uint32_t seed) {
    std::mt19937 random(seed);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const char* zones[] = {"+0900 JST", "-0800 PST", "+0100 CET"};
    // As written in the file: the last two quoted.
    const char* typed[] = {"ka", "ki", "shi", "tsu", "\"a,b\"", "\"q\"\"\""};
    History h;
    int64_t minutes = 0;
    const int sessions = 3 + below(30);
    for (int id = 1; id <= sessions; ++id) {
      // One time in three the next session starts 0 to 89 minutes later, otherwise 10 to 69 hours
      // later. These are local clock minutes and the zone is drawn anew, so a later session can be
      // an earlier instant.
      minutes += below(3) == 0 ? below(90) : 60 * (10 + below(60));
      char start[64];
      // Months have 28 days here, so that every date exists. With minutes = 41000, 28 whole days
      // have passed: month 1 + 1, day 1 + 0, giving "2026-02-01 11:20:00". At most 32 steps of 69
      // hours make 92 days, so the year never wraps.
      std::snprintf(start, sizeof start, "2026-%02d-%02d %02d:%02d:00 %s",
                    1 + static_cast<int>(minutes / 1440 / 28 % 12),
                    1 + static_cast<int>(minutes / 1440 % 28), static_cast<int>(minutes / 60 % 24),
                    static_cast<int>(minutes % 60), zones[below(3)]);
      const std::string s = std::to_string(id);
      // Now and then a session not on record, or one without answers.
      h.sessions.push_back(below(8) == 0 ? ""
                                         : "0.0.1," + s + ",0,0,0," + start + "," + start + "\n");
      std::string answers, mistakes;
      const int rows = below(6) == 0 ? 0 : 1 + below(12);
      for (int i = 0; i < rows; ++i) {
        const char* set = below(3) == 0 ? "kata" : "hira";
        // Ids 0 to 7 reach past TestDeck too: it has no hira 6 or 7 and no kata 0, 1, 5, 6 or 7.
        const int card = below(9) == 0 ? 40 : below(8);  // now and then a card of no deck
        const bool right = below(3) != 0;
        // The decimals are not padded: a draw of 5 after a 1 is written "1.5s", one and a half
        // seconds, not five nanoseconds over one.
        answers += "0.0.1," + s + "," + std::to_string(card) + "," + set + "," +
                   (right ? "1," : "0,") + std::to_string(1 + below(3)) + "." +
                   std::to_string(below(1000000000)) + "s\n";
        if (!right) {
          mistakes += "0.0.1," + s + ",0," + set + "," + std::to_string(card) + "," +
                      typed[below(6)] + "\n";
        }
      }
      h.answers.push_back(answers);
      h.mistakes.push_back(mistakes);
    }
    return h;
  }

  // The rows of sessions [from, to) of one file.
  static std::string Rows(const std::vector<std::string>& of, size_t from, size_t to) {
    std::string rows;
    for (size_t i = from; i < to && i < of.size(); ++i) rows += of[i];
    return rows;
  }
};

// A deck of cards of both sets, one of them twice.
Deck TestDeck() {
  // Ids 2 to 4 occur in both sets, so a fold that went by id alone would mix them up. Hira 3
  // stands at places 3 and 9.
  Deck deck;
  for (int i = 0; i < 6; ++i) deck.push_back(Card("hira", i, "h" + std::to_string(i)));
  for (int i = 2; i < 5; ++i) deck.push_back(Card("kata", i, "k" + std::to_string(i)));
  deck.push_back(Card("hira", 3, "h3"));
  return deck;
}

// Everything a screen reads of a model, doubles to the bit.
std::string ModelText(const Result<HistoryModel>& history) {
  std::ostringstream out;
  out << (history.error ? "error: " + history.error->message : "ok") << "\n";
  char memory[160];
  for (const CardRecordT& r : history.value.records) {
    // %a writes a double without rounding, so stabilities that differ only in the last bit give
    // different text; the stream's default of six digits would hide that.
    std::snprintf(memory, sizeof memory, " %a %a %lld %lld %d %lld %d", r.memory.difficulty,
                  r.memory.stability, static_cast<long long>(r.last_review.unix),
                  static_cast<long long>(r.last_review.day), r.missed_last ? 1 : 0,
                  static_cast<long long>(r.right_day), r.right_on_two_days ? 1 : 0);
    out << r.answers << " " << r.right << " " << r.avg_right << " " << r.right_sum << " " << r.best
        << " " << r.worst << memory << "\n";
  }
  for (const auto& [month, t] : history.value.months)
    out << "month " << month << " " << t.games << " " << t.totals.answers << " " << t.totals.right
        << " " << t.totals.right_sum << "\n";
  std::vector<std::string> pairs;
  for (const Confusion& c : history.value.confusions)
    pairs.push_back(c.set + " " + std::to_string(c.id) + " " + c.typed + " " +
                    std::to_string(c.times) + " " + std::to_string(c.last_row));
  // Sorted because the order of the confusions is not compared, only their contents.
  std::sort(pairs.begin(), pairs.end());
  for (const std::string& p : pairs) out << "pair " << p << "\n";
  if (history.value.sessions_unread) out << "sessions unread\n";
  for (const auto& [day, t] : history.value.days)
    out << "day " << day << " " << t.answers << " " << t.right << " " << t.right_sum << "\n";
  for (const auto& [week, t] : history.value.weeks)
    out << "week " << week << " " << t.answers << " " << t.right << " " << t.right_sum << "\n";
  out << "undated " << history.value.undated_games << " week " << history.value.known_weeks.week
      << "\n";
  for (const auto& [week, known] : history.value.known_weeks.known)
    out << "known " << week << " " << known << "\n";
  return out.str();
}

// Sets a file's modification time an hour back, as a file written long
// before its cache: its stat data can be trusted then.
void Age(const std::string& path) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The members are public because the change functions in TheSameWithTheCacheAsWithout reach them
// through a HistoryCacheTest reference; a derived test class may not use its base's protected
// members that way.
class HistoryCacheTest : public ::testing::Test {
 public:
  void Write(const History& h, size_t sessions) {
    scratch_.Write("data/results_time_trial.csv",
                   kAnswersHeader + History::Rows(h.answers, 0, sessions));
    scratch_.Write("data/sessions.csv", kSessionsHeader + History::Rows(h.sessions, 0, sessions));
    scratch_.Write("data/mistakes.csv", kMistakesHeader + History::Rows(h.mistakes, 0, sessions));
  }
  void Append(const History& h, size_t from) {
    for (auto [file, rows] :
         {std::pair{"results_time_trial.csv", &h.answers}, std::pair{"sessions.csv", &h.sessions},
          std::pair{"mistakes.csv", &h.mistakes}}) {
      // The unnamed stream closes at the end of the statement, so the rows are in the file before
      // the caller reads it.
      std::ofstream(data_ + "/" + file, std::ios::binary | std::ios::app)
          << History::Rows(*rows, from, rows->size());
    }
  }
  void AgeAll() {
    for (const char* file : {"results_time_trial.csv", "sessions.csv", "mistakes.csv"})
      Age(data_ + "/" + file);
  }
  // What is written to err follows the model's text, so a message that appears only with the cache
  // fails the comparison. The tests pass "" as `cache` to read without one.
  std::string Load(const HistoryWants& wants, const std::string& cache) {
    std::ostringstream err;
    const std::string text = ModelText(LoadHistory(data_, deck_, wants, err, cache));
    return text + err.str();
  }

  // scratch_ must be declared before data_ and cache_: both are built from its path, and members
  // are initialised in the order of their declaration.
  ScratchDir scratch_;
  const std::string data_ = scratch_.path() + "/data";
  const std::string cache_ = scratch_.path() + "/cache/qe6/x.fold";
  const Deck deck_ = TestDeck();
  const HistoryWants every_{.months = true, .confusions = true, .progress = true};
};

// The fold of the first sessions, through the cache's text, then fed the
// rows appended after them, is the fold of the whole file: for every cut
// between sessions, exactly; a cut inside a session's rows is refused.
TEST_F(HistoryCacheTest, FoldedOnFromAnyCutEqualsTheWholeFold) {
  const std::string answers = data_ + "/results_time_trial.csv";
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const History h = History::Random(seed);
    Write(h, h.answers.size());
    std::ostringstream err;
    SessionStarts all;
    ASSERT_FALSE(all.Load(data_ + "/sessions.csv", err));
    KnownByWeek whole_weeks, weeks;
    auto whole = StatisticsFoldAnswers(answers, deck_, err, nullptr, FoldPlan(), &all, nullptr,
                                       &whole_weeks);
    ASSERT_FALSE(whole.error);

    const size_t cut = seed % (h.answers.size() + 1);
    Write(h, cut);
    SessionStarts first;
    ASSERT_FALSE(first.Load(data_ + "/sessions.csv", err));
    int64_t floor = kNoSession;
    auto prefix =
        StatisticsFoldAnswers(answers, deck_, err, nullptr, FoldPlan(), &first, &floor, &weeks);
    ASSERT_FALSE(prefix.error);
    // A session on record without answers raises the floor too: if session 3 is the last with
    // answers and sessions.csv goes up to 4, the floor becomes 4. With no session on record the
    // fold's own floor stands.
    floor = std::max(floor, first.LargestId().value_or(kNoSession));
    CachedHistory cached;
    cached.floor = floor;
    cached.folds.push_back({.cards = {},
                            .memory = true,
                            .months = false,
                            .records = prefix.value,
                            .months_tally = {}});
    for (const CardRef& card : deck_) cached.folds[0].cards.emplace_back(card->Set, card->Id);
    std::optional<CachedHistory> loaded = ParseCachedHistory(CachedHistoryText(cached));
    ASSERT_TRUE(loaded);

    // Both sizes must be taken before Append: they are the bytes from which the second fold and
    // the second reading of the sessions start.
    const uint64_t end = std::filesystem::file_size(answers);
    const uint64_t sessions_end = std::filesystem::file_size(data_ + "/sessions.csv");
    Append(h, cut);
    SessionStarts added;
    ASSERT_TRUE(ForEachRowFrom(data_ + "/sessions.csv", sessions_end, [&](const CsvReader& row) {
      return added.TakeRow(row.fields()), true;
    }));
    added.Finish();
    std::vector<CardRecordT> records = loaded->folds[0].records;
    // Adds to records, floor and weeks in place. The records have been through the cache's text,
    // so a bit lost there would show below; `weeks` comes straight from the first fold.
    ASSERT_TRUE(StatisticsFoldAnswersFrom(answers, end, loaded->folds[0].KeysDeck(), nullptr,
                                          &added, &records, &floor, &weeks));
    EXPECT_EQ(weeks.week, whole_weeks.week);
    EXPECT_EQ(weeks.known, whole_weeks.known);
    Result<HistoryModel> on{.value = {.records = records}},
        all_of{.value = {.records = whole.value}};
    EXPECT_EQ(ModelText(on), ModelText(all_of));
  }
}

TEST_F(HistoryCacheTest, ARunCutInTwoOrASessionNotAboveTheFoldIsRefused) {
  const std::string answers = data_ + "/results_time_trial.csv";
  // The file ends with session 2, so the floor is 2. The first text goes on with session 2 and the
  // second goes back to 1. In the third, session 3 is above the floor but returns after 4. The
  // fourth has a card id that is not a number, and the fifth lacks the duration.
  for (const char* appended : {"0.0.1,2,1,hira,1,2s\n", "0.0.1,1,1,hira,1,2s\n",
                               "0.0.1,3,1,hira,1,2s\n0.0.1,4,1,hira,1,2s\n0.0.1,3,2,hira,0,1s\n",
                               "0.0.1,3,x,hira,1,2s\n", "0.0.1,3,1,hira,1\n"}) {
    SCOPED_TRACE(appended);
    scratch_.Write("data/results_time_trial.csv",
                   std::string(kAnswersHeader) + "0.0.1,1,0,hira,1,1s\n0.0.1,2,0,hira,1,1s\n");
    std::ostringstream err;
    int64_t floor = kNoSession;
    auto folded = StatisticsFoldAnswers(answers, deck_, err, nullptr, FoldPlan(), nullptr, &floor);
    ASSERT_FALSE(folded.error);
    EXPECT_EQ(floor, 2);
    const uint64_t end = std::filesystem::file_size(answers);
    std::ofstream(answers, std::ios::app) << appended;
    EXPECT_FALSE(
        StatisticsFoldAnswersFrom(answers, end, deck_, nullptr, nullptr, &folded.value, &floor));
  }
}

// Every reading of the model gives the same with the cache as without it,
// whatever happened to the files or the cache since it was written.
TEST_F(HistoryCacheTest, TheSameWithTheCacheAsWithout) {
  struct Case {
    const char* name;
    // What happens between the reading that writes the cache and the next.
    std::function<void(HistoryCacheTest&, const History&, size_t)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", [](auto&, auto&, size_t) {}},
      {"sessions appended", [](auto& t, const History& h, size_t cut) { t.Append(h, cut); }},
      {"a field edited, the size kept",
       [](auto& t, auto&, size_t) {
         // If the first row is of session 1, the first ",1," surrounds its session id, so
         // "0.0.1,1,3,hira" becomes "0.0.1,0,3,hira". In a file with only the header nothing
         // matches, and it is written back unchanged.
         std::string text = t.scratch_.Read("data/results_time_trial.csv");
         const size_t at = text.find(",1,");
         if (at != std::string::npos) text[at + 1] = '0';
         t.scratch_.Write("data/results_time_trial.csv", text);
         // The length is the same and the modification time is an hour back again, so neither a
         // new size nor a recent time gives the edit away.
         Age(t.data_ + "/results_time_trial.csv");
       }},
      {"replaced by a shorter file",
       [](auto& t, const History& h, size_t cut) { t.Write(h, cut / 2); }},
      {"the cache damaged",
       [](auto& t, auto&, size_t) {
         std::string text = ReadFile(t.cache_);
         if (!text.empty()) text[text.size() / 2] ^= 1;
         std::ofstream(t.cache_, std::ios::binary | std::ios::trunc) << text;
       }},
      {"the cache of another directory",
       [](auto& t, auto&, size_t) {
         std::optional<FoldCache> c = ReadFoldCache(t.cache_, t.data_);
         ASSERT_TRUE(c);
         c->data_dir += "x";
         ASSERT_FALSE(WriteFoldCache(t.cache_, *c));
       }},
  };
  const std::vector<HistoryWants> wants = {every_, {.memory = false}, {.only_with_memory = true}};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const History h = History::Random(seed * 7);
    for (const Case& c : cases) {
      for (size_t w = 0; w < wants.size(); ++w) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed * 7) + ", wants " +
                     std::to_string(w));
        // Otherwise the cache of the previous run would be there, and `first` would not start
        // without one.
        std::filesystem::remove_all(scratch_.path() + "/cache");
        const size_t cut = (seed * 5) % (h.answers.size() + 1);
        Write(h, cut);
        AgeAll();
        const std::string first = Load(wants[w], cache_);
        EXPECT_EQ(first, Load(wants[w], ""));
        c.change(*this, h, cut);
        // This reading meets the cache from before the change. It is compared with the files as
        // they are now, not with `first`, since the change may alter the model.
        const std::string warm = Load(wants[w], cache_);
        EXPECT_EQ(warm, Load(wants[w], ""));
        EXPECT_EQ(Load(wants[w], cache_), warm);  // and once it is written again
        // Another deck's reading keeps the first one's fold.
        EXPECT_EQ(Load(every_, cache_), Load(every_, ""));
      }
    }
  }
}

// A plain file named cache stands where a directory is needed, so cache/qe6 cannot be created.
// Load's text includes err, so the failed write must not leave a message either.
TEST_F(HistoryCacheTest, ACacheThatCannotBeWrittenIsNoFault) {
  const History h = History::Random(3);
  Write(h, h.answers.size());
  scratch_.Write("cache", "a file where the cache's directory would be");
  EXPECT_EQ(Load(every_, cache_), Load(every_, ""));
  EXPECT_EQ(Load(every_, cache_), Load(every_, ""));
}

TEST_F(HistoryCacheTest, ItsTextReadsBackAndRefusesWhatNoFoldGives) {
  CachedHistory h;
  h.floor = 9;
  // One record per card. The values are awkward for a text format: a space, an empty name and
  // negative numbers here, a line break in the confusion's set below.
  h.folds.push_back({.cards = {{"a b", 1}, {"", -3}},
                     .memory = true,
                     .months = true,
                     .records = {CardRecordT{.answers = 2,
                                             .right = 1,
                                             .avg_right = 5,
                                             .right_sum = 5,
                                             .best = 5,
                                             .worst = 5,
                                             .memory = {5.25, 0.1},
                                             .last_review = {-7, -1},
                                             .missed_last = true,
                                             .right_day = -9,
                                             .right_on_two_days = true},
                                 CardRecordT()},
                     .months_tally = {{24300, MonthTally{3, {4, 2, 9}}}}});
  h.has_confusions = true;
  // Rows count from 0, so with 4 rows a last_row of 3 is the largest accepted; 4 is refused below.
  h.mistake_rows = 4;
  h.confusions = {{"a\nb", 1, "x y", 2, 3, 1u << kTypefacePen | 1u << kTypefaceGothic}};
  const std::string text = CachedHistoryText(h);
  std::optional<CachedHistory> back = ParseCachedHistory(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(CachedHistoryText(*back), text);

  // Each change is made to a fresh copy of h, so the faults below are tested one at a time.
  auto with = [&](auto change) {
    CachedHistory bad = h;
    change(bad);
    return ParseCachedHistory(CachedHistoryText(bad)).has_value();
  };
  EXPECT_FALSE(with([](CachedHistory& b) { b.folds[0].records[0].right = 3; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.folds[0].records[0].answers = -1; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.folds[0].records[0].memory.stability = NAN; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.folds[0].records[0].memory.difficulty = 11; }));
  // The first record still holds a stability and a difficulty, which a fold marked as without
  // memory may not have.
  EXPECT_FALSE(with([](CachedHistory& b) { b.folds[0].memory = false; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.confusions[0].last_row = 4; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.confusions[0].faces = 0; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.confusions[0].faces = 1u << kTypefaceMixed; }));
  EXPECT_FALSE(with([](CachedHistory& b) { b.folds.resize(kCachedFolds + 1); }));
  // Stops short of the full length, which is valid; losing just the last character is already
  // refused.
  for (size_t cut = 0; cut < text.size(); ++cut)
    EXPECT_FALSE(ParseCachedHistory(text.substr(0, cut))) << cut;
  // Nothing follows to back the large number; a parser that set memory aside on its word could
  // fail first.
  EXPECT_FALSE(ParseCachedHistory("floor 0\nfolds 1\nfold 99999999999 1 1\n"));
}

}  // namespace
}  // namespace qe6

// The path of new kana as its lines tell it: its rows resolved against the
// sets, where a learner stands by a history folded as every reader folds
// it, the look-alikes of a new card, and the line kept for start-up.

#include "qe6/screens/kana_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "qe6/model/history.h"
#include "qe6/model/memory.h"
#include "qe6/model/path_line.h"
#include "qe6/model/kana_path.h"
#include "qe6/store/qe6sets.h"
#include "qe6/text/datetime.h"
#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

// Two sets of the bundled kind, and one of the learner's own.
Deck Cards() {
  return {Card("hira", 0, "あ", {"a"}),      Card("hira", 1, "い", {"i"}),
          Card("hira", 2, "じ", {"ji", "zi"}), Card("hira", 3, "ぢ", {"ji", "di", "zi"}),
          Card("kata", 0, "ア", {"a"}),      Card("mine", 0, "1", {"one"}),
          Card("mine", 1, "2", {"two"}),     Card("mine", 2, "3", {"three"}),
          Card("mine", 3, "4", {"four"}),    Card("mine", 4, "5", {"five"}),
          Card("mine", 5, "6", {"six"})};
}

std::vector<std::string> Characters(const KanaPath& path, size_t row) {
  std::vector<std::string> characters;
  for (size_t place : path.rows[row]) characters.push_back(path.deck[place]->Character);
  return characters;
}

TEST(KanaPathModelTest, RowsNameCardsByRomaji) {
  const std::vector<PathRowText> rows = {
      {"hira", {"a", "ji", "di", "xa"}, 1},  // ji: the card whose first romaji it is
      {"gone", {"a"}, 2},
      {"hira", {"a", "i", "xa"}, 3},  // あ again stays in row 1; xa is told once
      {"gone", {"i"}, 4},
      {"kata", {"xo"}, 5},  // left without a card: no row
  };
  const KanaPath path = KanaPathOf(rows, Cards());
  ASSERT_EQ(path.rows.size(), 5u);
  EXPECT_EQ(Characters(path, 0), (std::vector<std::string>{"あ", "じ", "ぢ"}));
  EXPECT_EQ(Characters(path, 1), (std::vector<std::string>{"い"}));
  // The cards no row names follow, each set's in its order, five a row.
  EXPECT_EQ(Characters(path, 2), (std::vector<std::string>{"ア"}));
  EXPECT_EQ(Characters(path, 3), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Characters(path, 4), (std::vector<std::string>{"6"}));
  EXPECT_EQ(path.deck.size(), 11u);
  EXPECT_EQ(path.unknown_sets, (std::vector<std::string>{"gone"}));
  EXPECT_EQ(path.unknown_cards, (std::vector<std::string>{"hira: xa", "kata: xo"}));
}

// The path that comes with qe6 names every card of its sets once, and
// nothing else.
TEST(KanaPathModelTest, TheBundledPathCoversTheBundledSets) {
  Deck cards;
  for (const char* set : {"hiragana", "katakana"}) {
    auto [sets, err] =
        SetsLoadFromJSON(std::string(QE6_SOURCE_DIR) + "/data/sets/" + set + ".json");
    ASSERT_FALSE(err) << err->message;
    for (const CardRef& card : sets[set]) cards.push_back(card);
  }
  const auto rows = ReadKanaPath(std::string(QE6_SOURCE_DIR) + "/data/kana-path.txt");
  ASSERT_FALSE(rows.error) << rows.error->message;
  const KanaPath path = KanaPathOf(rows.value, cards);
  EXPECT_TRUE(path.unknown_sets.empty());
  EXPECT_TRUE(path.unknown_cards.empty()) << path.unknown_cards.front();
  EXPECT_EQ(path.deck.size(), cards.size());
  EXPECT_EQ(path.rows.size(), rows.value.size());
  EXPECT_EQ(Characters(path, 2), (std::vector<std::string>{"さ", "し", "す", "せ", "そ"}));
}

const char kSessionsHeader[] =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,"
    "session_end\n";
const char kAnswersHeader[] = "program_vers,session_id,character_id,set,result,duration\n";

// Where a learner stands, from a history folded as every reader folds it.
class PathStandingTest : public ::testing::Test {
 protected:
  // Two rows: あ い, then ア.
  PathStandingTest()
      : path_(KanaPathOf({{"hira", {"a", "i"}, 1}, {"kata", {"a"}, 2}},
                         {Card("hira", 0, "あ", {"a"}), Card("hira", 1, "い", {"i"}),
                          Card("kata", 0, "ア", {"a"})})) {}

  // Sessions starting at `starts`, each answering every card of `answers`
  // ("hira,0,1": card 0 of hira, right).
  PathStanding Standing(const std::vector<std::pair<std::string, std::vector<std::string>>>& games,
                        const char* now = "2026-03-10 12:00:00 +0000 UTC") {
    std::string sessions = kSessionsHeader, answers = kAnswersHeader;
    for (size_t id = 0; id < games.size(); ++id) {
      const auto& [start, rows] = games[id];
      sessions += "0.0.1," + std::to_string(id) + ",0,0,0," + start + "," + start + "\n";
      for (const std::string& row : rows) {
        const size_t comma = row.find(',');
        answers += "0.0.1," + std::to_string(id) + "," + row.substr(comma + 1, 1) + "," +
                   row.substr(0, comma) + "," + row.substr(comma + 3) + ",1s\n";
      }
    }
    dir_.Write("sessions.csv", sessions);
    dir_.Write("results_time_trial.csv", answers);
    std::ostringstream err;
    auto [history, error] = LoadHistory(dir_.path(), path_.deck, {}, err);
    EXPECT_FALSE(error) << err.str();
    records_ = history.records;
    now_ = ParseDateTime(now).value;
    return PathStandingOf(path_, history.records, RecallsNow(history.records, now_));
  }
  // The line at start-up, as the cache keeps it.
  std::string StartupText(const PathStanding& s) {
    return PathStartupText(PathLineOf(path_, s, records_), now_);
  }

  ScratchDir dir_;
  KanaPath path_;
  std::vector<CardRecordT> records_;
  DateTime now_;
};

TEST_F(PathStandingTest, TheNextRowOpensOnceEachCardIsRightOnTwoDays) {
  // Nothing yet: the first row is open.
  PathStanding s = Standing({});
  EXPECT_EQ(s.introduced, 0u);
  EXPECT_TRUE(s.open);
  EXPECT_EQ(PathWhereText(path_, s), "Row 1 of 2: あ い.");
  EXPECT_EQ(StartupText(s), "No kana is due; learn new kana: row あ is next.");

  // One day: the row is introduced, the next one closed.
  s = Standing({{"2026-03-01 10:00:00 +0000 UTC", {"hira,0,1", "hira,1,1"}},
                {"2026-03-01 18:00:00 +0000 UTC", {"hira,0,1", "hira,1,1"}}});
  EXPECT_EQ(s.introduced, 1u);
  EXPECT_FALSE(s.open);
  EXPECT_EQ(s.one_day, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(PathRuleText(path_, s), "ア opens when あ and い are answered right on another day.");

  // The same moment, but the second game on another day where it was
  // played: the day of each answer is that of its zone.
  s = Standing({{"2026-03-01 10:00:00 +0000 UTC", {"hira,0,1", "hira,1,1"}},
                {"2026-03-02 09:00:00 +0900 JST", {"hira,0,1", "hira,1,1"}}});
  EXPECT_TRUE(s.open) << PathRuleText(path_, s);
  // Two days in UTC (the 1st at 23:30, the 2nd at 22:00), one where they
  // were played.
  s = Standing({{"2026-03-02 00:30:00 +0100 CET", {"hira,0,1", "hira,1,1"}},
                {"2026-03-02 23:00:00 +0100 CET", {"hira,0,1", "hira,1,1"}}});
  EXPECT_FALSE(s.open);

  // Right on two days, but the last answer of い wrong; あ never right.
  s = Standing({{"2026-03-01 10:00:00 +0000 UTC", {"hira,0,0", "hira,1,1"}},
                {"2026-03-03 10:00:00 +0000 UTC", {"hira,0,0", "hira,1,1"}},
                {"2026-03-04 10:00:00 +0000 UTC", {"hira,1,0"}}});
  EXPECT_EQ(s.never_right, (std::vector<size_t>{0}));
  EXPECT_EQ(s.missed, (std::vector<size_t>{1}));
  EXPECT_EQ(PathRuleText(path_, s),
            "ア opens when あ is answered right on two days, and い is answered right again.");
  EXPECT_EQ(StartupText(s), "2 kana are due; learn new kana: row ア is next.");
}

// A row learnt anyway counts as introduced: the path goes on from it.
TEST_F(PathStandingTest, SkippingAheadAndTheEnd) {
  PathStanding s = Standing({{"2026-03-09 10:00:00 +0000 UTC",
                              {"hira,0,1", "hira,1,1", "kata,0,1"}}});
  EXPECT_EQ(s.introduced, 2u);
  EXPECT_TRUE(s.complete(path_));
  EXPECT_FALSE(s.open);
  EXPECT_EQ(PathWhereText(path_, s), "You have learnt all 2 rows of the path.");
  EXPECT_EQ(PathRuleText(path_, s), "");
  EXPECT_EQ(StartupText(s), "No kana is due; you have learnt every row of the path.");
  // A card of a later row answered (in a time trial) does not skip the row
  // before it.
  s = Standing({{"2026-03-09 10:00:00 +0000 UTC", {"hira,0,1", "kata,0,1"}}});
  EXPECT_EQ(s.introduced, 0u);
  EXPECT_TRUE(s.due.empty());  // ア is not of a row learnt
}

TEST(LookAlikeHintTest, OnlyCardsMetBefore) {
  const CardRef tsu = Card("kata", 0, "ツ", {"tsu"}), shi = Card("kata", 1, "シ", {"shi", "si"}),
                so = Card("kata", 2, "ソ", {"so"}), n = Card("kata", 3, "ン", {"n"});
  const LookAlikeGroups groups =
      ParseLookAlikes("シ ツ : シ's short strokes lie flatter.\nシ ソ ノ\nソ ン\nツ ン\n");
  EXPECT_TRUE(LookAlikeHintsFor(*shi, {}, groups).empty());
  EXPECT_EQ(LookAlikeHintLines(LookAlikeHintsFor(*shi, {tsu.get(), so.get(), n.get()}, groups)),
            (std::vector<std::string>{"Looks like ツ (tsu): シ's short strokes lie flatter.",
                                      "Looks like ソ (so)."}));
  EXPECT_EQ(LookAlikeHintLines(LookAlikeHintsFor(*n, {tsu.get(), so.get(), shi.get()}, groups)),
            (std::vector<std::string>{"Looks like ソ (so).", "Looks like ツ (tsu)."}));
}

}  // namespace
}  // namespace qe6

namespace qe6 {
namespace {

// The line's part of the cache: read back as it was written while the
// history files are unchanged, with the sum of the path's files it was
// made from; none once a file grew; a damaged part is no line.
TEST(PathLineCacheTest, KeptWhileTheFilesAreUnchanged) {
  ScratchDir dir, cache_dir;
  dir.Write("sessions.csv", std::string(kSessionsHeader) +
                                "0.0.1,0,0,0,0,2026-03-01 10:00:00 +0000 UTC,"
                                "2026-03-01 10:00:00 +0000 UTC\n");
  dir.Write("results_time_trial.csv", std::string(kAnswersHeader) + "0.0.1,0,0,hira,1,1s\n");
  const std::string cache = cache_dir.path() + "/qe6/c.fold";
  // Stamps taken an hour after the files were written, as a history is.
  PathLineStamps stamps = StampPathLine(dir.path());
  stamps.taken += 3600LL * 1000000000;
  PathLine line;
  line.any_row = true;
  line.next = "い";
  CardRecordT missed, known;
  missed.missed_last = true;
  missed.memory = {5, 0.5};
  known.memory = {5, 1e6};  // never due in this test's life
  known.last_review.unix = ParseDateTime("2026-03-01 10:00:00 +0000 UTC").value.Unix;
  line.learnt = {missed, known};
  CachePathLine(cache, dir.path(), 42, stamps, line);

  const FoldCachePart reading(cache, dir.path(), "start-up");
  const CachedPathLine back = CachedPathLineOf(reading, dir.path());
  ASSERT_TRUE(back.kept);
  ASSERT_TRUE(back.line);
  EXPECT_EQ(back.inputs, 42u);
  EXPECT_EQ(back.line->next, "い");
  const DateTime now = ParseDateTime("2026-03-02 10:00:00 +0000 UTC").value;
  EXPECT_EQ(back.line->DueAt(now), 1u);
  EXPECT_EQ(PathStartupText(*back.line, now), "1 kana is due; learn new kana: row い is next.");

  std::ofstream(dir.path() + "/results_time_trial.csv", std::ios::app) << "0.0.1,1,0,hira,1,1s\n";
  const CachedPathLine stale = CachedPathLineOf(FoldCachePart(cache, dir.path(), "x"), dir.path());
  EXPECT_TRUE(stale.kept);
  EXPECT_FALSE(stale.line);
  // Nothing without a cache.
  EXPECT_FALSE(CachedPathLineOf(FoldCachePart("", dir.path(), "x"), dir.path()).kept);
}

}  // namespace
}  // namespace qe6

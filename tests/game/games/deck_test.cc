/*
 * Checks deck building from set files on disk, and the choice of cards by how likely they are to
 * be forgotten. The second part follows the data from history files to one record per card, from
 * records and a given moment to weights, and from weights to drawn cards. The moment is passed in
 * as a fixed date and the generators are seeded, so nothing hangs on the day the tests run. One
 * test takes the whole path; the others feed a single step with figures made up for it.
 */
#include "game/games/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

namespace fs = std::filesystem;
using qe6::CardRef;

// Set files in a scratch directory and the records that point at them.
class DeckTest : public ::testing::Test {
 protected:
  DeckTest() {
    // "a+" is the one advanced card, and the name "A" comes back in two.json with a different
    // card, so each character shows which file and set it came from.
    Write("one.json", R"({"A": [{"character": "a"}, {"character": "a+", "advanced": true}],
                        "B": [{"character": "b"}]})");
    Write("two.json", R"({"A": [{"character": "a2"}]})");
    a1_ = {.Name = "A", .File = dir_ + "/one.json", .Enabled = false};
    b1_ = {.Name = "B", .File = dir_ + "/one.json", .Enabled = false};
    a2_ = {.Name = "A", .File = dir_ + "/two.json", .Enabled = false};
    // Holds addresses of the members below, which live as long as the fixture; switching a record
    // on in a test shows through here at once.
    table_ = {{15, &a1_}, {17, &b1_}, {19, &a2_}};
  }
  void Write(const std::string& name, const std::string& text) { scratch_.Write(name, text); }
  std::vector<std::string> Characters(const qe6::Deck& deck) {
    std::vector<std::string> chars;
    for (const CardRef& c : deck) chars.push_back(c->Character);
    // Puts the characters in a fixed order, so the comparisons do not depend on how the deck was
    // arranged.
    std::sort(chars.begin(), chars.end());
    return chars;
  }

  // Declared before dir_ because dir_ is initialised from its path; the constructor body then uses
  // both.
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  qe6::SetMetadata a1_, b1_, a2_;
  std::map<int64_t, qe6::SetMetadata*> table_;
  qe6::ApplicationSettingsT settings_;
};

TEST_F(DeckTest, EnabledSetsOnly) {
  fs::remove(dir_ + "/one.json");  // no set on: no file read
  auto [empty, err] = create_phonetic_set(settings_, table_);
  EXPECT_FALSE(err);
  EXPECT_TRUE(empty.empty());
}

TEST_F(DeckTest, NamesAndFilesMatchSeparately) {
  // Between them these two records enable the names "A" and "B" and both files. That also brings
  // in "a" from one.json, although its own record a1_ is off.
  b1_.Enabled = true;
  a2_.Enabled = true;
  auto [deck, err] = create_phonetic_set(settings_, table_);
  ASSERT_FALSE(err);
  EXPECT_EQ(Characters(deck), (std::vector<std::string>{"a", "a2", "b"}));
  settings_.Advanced = true;
  auto [all, err2] = create_phonetic_set(settings_, table_);
  EXPECT_EQ(Characters(all), (std::vector<std::string>{"a", "a+", "a2", "b"}));
}

TEST_F(DeckTest, AFileMadeInvalidFailsTheCall) {
  a1_.Enabled = true;
  // Valid JSON, but with a number where the character's text belongs, so the failure comes from
  // the content and not from a file that is absent.
  Write("one.json", R"({"A": [{"character": 1}]})");
  auto [deck, err] = create_phonetic_set(settings_, table_);
  ASSERT_TRUE(err);
  EXPECT_TRUE(deck.empty());
  EXPECT_NE(err->message.find("one.json"), std::string::npos);
}

// A real generator with a fixed seed, for draws over many seeds.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(uint64_t seed) : engine_(seed) {}
  uint64_t Uniform(uint64_t n) override {
    // The distribution includes its upper bound, so n - 1 keeps the result below n; n must not be
    // 0.
    return std::uniform_int_distribution<uint64_t>(0, n - 1)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

TEST(WeightWorstTest, DeckSize) {
  // 10 and 20 are the edges of the flat stretch: below it the whole deck is taken, above it half,
  // rounded up, as 104 gives 52.
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1}, {10, 10}, {12, 10},
                                             {20, 10}, {21, 11}, {104, 52}};
  for (const auto& [n, k] : cases) EXPECT_EQ(weight_worst_size(n), k) << n;
}

// Over many seeds, a card answered right three weeks ago comes first far
// more often than one answered right today: weighed from the history files,
// through the memory model.
TEST(WeightWorstTest, ALongUnseenCardComesBeforeOneAnsweredToday) {
  // Card 0 is answered in session 1 only, card 1 in both sessions, so the two differ in when they
  // were last seen and not in any wrong answer.
  ScratchDir scratch;
  scratch.Write("sessions.csv",
                "program_vers,session_id,session_lang,session_type,session_game,session_start,"
                "session_end\n"
                "0.0.1,1,0,0,0,2026-02-08 09:00:00 +0100 CET,2026-02-08 09:05:00 +0100 CET\n"
                "0.0.1,2,0,0,0,2026-03-01 08:00:00 +0100 CET,2026-03-01 08:05:00 +0100 CET\n");
  scratch.Write("results_time_trial.csv",
                "program_vers,session_id,character_id,set,result,duration\n"
                "0.0.1,1,0,k,1,1s\n0.0.1,1,1,k,1,1s\n0.0.1,2,1,k,1,1s\n");
  const qe6::Deck deck = {qe6::Card("k", 0, "long unseen"), qe6::Card("k", 1, "today")};
  qe6::SessionStarts starts;
  std::ostringstream err;
  // Loaded before the fold, because a result row carries only its session's id; the time of an
  // answer has to come from the session's start.
  ASSERT_FALSE(starts.Load(scratch.path() + "/sessions.csv", err));
  auto [records, error] = qe6::StatisticsFoldAnswers(scratch.path() + "/results_time_trial.csv",
                                                     deck, err, nullptr, qe6::FoldPlan(), &starts);
  ASSERT_FALSE(error);
  // One hour after session 2 began, and 21 days after session 1 did.
  const qe6::DateTime now = qe6::ParseDateTime("2026-03-01 09:00:00 +0100 CET").value;
  // The weights are in the order of the records, and the draw below pairs them with the deck by
  // position.
  const std::vector<uint64_t> weights = weight_worst_weights(records, now);
  constexpr int kSeeds = 2000;
  int unseen_first = 0;
  for (int seed = 0; seed < kSeeds; ++seed) {
    SeededRandom random(seed);
    if (weighted_draw(deck, weights, 1, random)[0]->Id == 0) ++unseen_first;
  }
  // Some 0.31 against 0.055: 1 - R(t + 1 day) of a card first answered
  // right, 21 days ago or an hour ago.
  EXPECT_GT(unseen_first, kSeeds * 0.8);
}

// The weights: 1 - R(t + 1 day) in millionths, t the days since the last
// review (never below 0), at least 0.05; 1 for a card with no review. The
// figures are the reference implementation's (tools/fsrs_examples.mjs).
TEST(WeightWorstTest, TheWeights) {
  const qe6::DateTime now = qe6::ParseDateTime("2026-03-01 12:00:00 +0000 UTC").value;
  // Makes a record last reviewed `days_ago` days before now. Fractions work, 0.5 being 43200
  // seconds, and a negative number puts the review after now.
  auto reviewed = [&](double stability, double days_ago) {
    qe6::CardRecordT r;
    r.answers = r.right = 1;
    r.memory = {.difficulty = 5, .stability = stability};
    r.last_review.unix = now.Unix - static_cast<int64_t>(days_ago * 86400);
    return r;
  };
  // Has answers but no review time or memory state, so it must weigh as much as a card never
  // answered.
  qe6::CardRecordT unreviewed;
  unreviewed.answers = 3;
  // The first and the last of the cards with stability 2.3065 weigh the same, 53153, because a
  // review two days ahead counts as zero days ago. The floor of 0.05 shows as 50000.
  const struct {
    const char* name;
    qe6::CardRecordT record;
    uint64_t weight;
  } cases[] = {
      {"never answered", {}, 1000000},
      {"answered, but in sessions not on record", unreviewed, 1000000},
      {"first answered right just now", reviewed(2.3065, 0), 53153},
      {"first answered right a month ago", reviewed(2.3065, 30), 335600},
      {"missed half a day ago", reviewed(0.212, 0.5), 273429},
      {"a week into a stability of ten days", reviewed(10, 7), 85414},
      {"well known: at least 0.05", reviewed(36500, 0), 50000},
      {"reviewed after the clock's now", reviewed(2.3065, -2), 53153},
  };
  std::vector<qe6::CardRecordT> records;
  for (const auto& c : cases) records.push_back(c.record);
  const std::vector<uint64_t> weights = weight_worst_weights(records, now);
  // Weights come back in the order of the records, so one index serves both; the name tells which
  // case failed.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(weights[i], cases[i].weight) << cases[i].name;
  }
  EXPECT_EQ(weight_worst_weights({}, now), std::vector<uint64_t>());
}

TEST(WeightWorstTest, DrawsFollowTheWeightsWithoutReplacement) {
  qe6::Deck deck = {qe6::Card("k", 0, "k0"), qe6::Card("k", 1, "k1"), qe6::Card("k", 2, "k2"),
                    qe6::Card("k", 3, "k3")};
  // Given by hand, not worked out from records, so this test does not depend on the memory model.
  // Each is a tenth, two, three or four tenths of the sum.
  const std::vector<uint64_t> weights = {100, 200, 300, 400};
  constexpr int kSeeds = 20000;
  std::vector<int> first(4, 0);
  for (int seed = 0; seed < kSeeds; ++seed) {
    SeededRandom random(seed);
    const qe6::Deck drawn = weighted_draw(deck, weights, 3, random);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
    EXPECT_NE(drawn[0], drawn[2]);
    // Counts who came first; the id doubles as the index, which holds because the deck's ids run
    // from 0 to 3.
    ++first[drawn[0]->Id];
  }
  for (size_t i = 0; i < 4; ++i) {
    // Four standard deviations of a binomial count.
    const double p = weights[i] / 1000.0;
    // For the last card p is 0.4: 8000 expected, with a tolerance of 4 * sqrt(4800), about 277.
    EXPECT_NEAR(first[i], kSeeds * p, 4 * std::sqrt(kSeeds * p * (1 - p))) << i;
  }
  SeededRandom random(1);
  // Nine are asked for and four exist, so the draw stops when the deck runs out.
  EXPECT_EQ(weighted_draw(deck, weights, 9, random).size(), 4u);
}

}  // namespace
}  // namespace qe6game

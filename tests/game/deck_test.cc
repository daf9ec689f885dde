/*
 * Checks how a deck is built from set files on disk, and how cards are sized up, weighed and
 * drawn. The deck tests share a fixture that writes two set files and a table of records pointing
 * at them; a test changes the records or files first and then calls create_phonetic_set. The
 * weighing tests call the deck size, the weights and the draw separately, each on figures of its
 * own, so a failure points at one step.
 */
#include "game/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>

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
    // Both files hold a set named "A", so neither a name nor a file alone tells the sets apart.
    Write("one.json", R"({"A": [{"character": "a"}, {"character": "a+", "advanced": true}],
                        "B": [{"character": "b"}]})");
    Write("two.json", R"({"A": [{"character": "a2"}]})");
    a1_ = {.Name = "A", .File = dir_ + "/one.json", .Enabled = false};
    b1_ = {.Name = "B", .File = dir_ + "/one.json", .Enabled = false};
    a2_ = {.Name = "A", .File = dir_ + "/two.json", .Enabled = false};
    // The table points at the fixture's own members, so a test that sets Enabled on one of them
    // needs no new table.
    table_ = {{15, &a1_}, {17, &b1_}, {19, &a2_}};
  }
  void Write(const std::string& name, const std::string& text) { scratch_.Write(name, text); }
  // Sorted, so that the expected lists say which cards are in the deck and nothing of their order.
  std::vector<std::string> Characters(const qe6::Deck& deck) {
    std::vector<std::string> chars;
    for (const CardRef& c : deck) chars.push_back(c->Character);
    std::sort(chars.begin(), chars.end());
    return chars;
  }

  // Must stay above dir_: members are initialised in the order they are declared, and dir_ asks
  // this one for its path.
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
  // a1_ stays off, yet "a" is expected below: a2_ lets in the name "A" and b1_ lets in the file
  // one.json, and the two need not come from the same record.
  b1_.Enabled = true;
  a2_.Enabled = true;
  auto [deck, err] = create_phonetic_set(settings_, table_);
  ASSERT_FALSE(err);
  EXPECT_EQ(Characters(deck), (std::vector<std::string>{"a", "a2", "b"}));
  // The records stay as they were; the setting alone adds "a+".
  settings_.Advanced = true;
  auto [all, err2] = create_phonetic_set(settings_, table_);
  EXPECT_EQ(Characters(all), (std::vector<std::string>{"a", "a+", "a2", "b"}));
}

TEST_F(DeckTest, AFileMadeInvalidFailsTheCall) {
  a1_.Enabled = true;
  // Replaces the good file from the constructor with one whose character is a number. The call
  // must then give an error that names the file, and no partial deck.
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
    // Both bounds are inclusive, hence n - 1. n must be at least 1: for 0 the subtraction wraps
    // round and the draw covers the whole 64-bit range.
    return std::uniform_int_distribution<uint64_t>(0, n - 1)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

TEST(WeightWorstTest, DeckSize) {
  // Up to ten cards are all taken, then ten until half the deck is more, with the half rounded up:
  // 20 gives 10, 21 gives 11.
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1}, {10, 10}, {12, 10},
                                             {20, 10}, {21, 11}, {104, 52}};
  for (const auto& [n, k] : cases) EXPECT_EQ(weight_worst_size(n), k) << n;
}

TEST(WeightWorstTest, WeightsFollowTheWeakness) {
  using R = qe6::CardRecordT;
  const qe6::Duration s = qe6::kSecond;
  // From the strongest to the weakest: fewer wrong answers first, then the
  // faster average; never answered weakest of all.
  const std::vector<R> ranked = {
      {.answers = 4, .right = 4, .avg_right = 1 * s},
      {.answers = 8, .right = 8, .avg_right = 2 * s},
      {.answers = 4, .right = 3, .avg_right = 1 * s},
      {.answers = 2, .right = 1, .avg_right = 1 * s},
      {.answers = 4, .right = 2, .avg_right = 3 * s},
      {.answers = 3, .right = 0, .avg_right = 0},
      {.answers = 0, .right = 0, .avg_right = 0},
  };
  // Given in another order, weighed by place.
  const std::vector<size_t> order = {3, 6, 0, 5, 2, 4, 1};
  // The record at j is ranked[order[j]], so the first one given has rank 3.
  std::vector<R> records;
  for (size_t i : order) records.push_back(ranked[i]);
  const std::vector<uint64_t> weights = weight_worst_weights(records);
  std::map<size_t, uint64_t> by_rank;
  // Undoes the shuffle, so that neighbours in the map are neighbours in rank.
  for (size_t j = 0; j < order.size(); ++j) by_rank[order[j]] = weights[j];
  for (size_t r = 1; r < ranked.size(); ++r) {
    EXPECT_LT(by_rank[r - 1], by_rank[r]) << r;
  }
  EXPECT_GT(by_rank[0], 0u);  // a well-known card still comes up
  // Cards that compare equal weigh the same.
  EXPECT_EQ(weight_worst_weights({ranked[0], ranked[0]}), (std::vector<uint64_t>{100, 100}));
}

// The weights themselves: the strongest answered card weighs 100, the
// weakest 400, the ranks between them evenly, and a card never answered
// 500.
TEST(WeightWorstTest, TheWeights) {
  using R = qe6::CardRecordT;
  // These three share one average time, so only the share of right answers, 4, 3 or 2 of 4, puts
  // them in order.
  const R strong = {.answers = 4, .right = 4, .avg_right = qe6::kSecond};
  const R middle = {.answers = 4, .right = 3, .avg_right = qe6::kSecond};
  const R weak = {.answers = 4, .right = 2, .avg_right = qe6::kSecond};
  const R never = {};
  // With three answered cards the middle one weighs 100 + 300 / 2 = 250; the card never answered
  // takes no place in that spacing. A lone answered card counts as the strongest and weighs 100.
  const struct {
    std::vector<R> records;
    std::vector<uint64_t> weights;
  } cases[] = {
      {{weak, never, strong, middle}, {400, 500, 100, 250}},
      {{strong, weak}, {100, 400}},
      {{middle}, {100}},
      {{never, never}, {500, 500}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(weight_worst_weights(c.records), c.weights);
}

TEST(WeightWorstTest, DrawsFollowTheWeightsWithoutReplacement) {
  qe6::Deck deck = {qe6::Card("k", 0, "k0"), qe6::Card("k", 1, "k1"), qe6::Card("k", 2, "k2"),
                    qe6::Card("k", 3, "k3")};
  // They add up to 1000, so the odds of coming first are 0.1, 0.2, 0.3 and 0.4.
  const std::vector<uint64_t> weights = {100, 200, 300, 400};
  constexpr int kSeeds = 20000;
  std::vector<int> first(4, 0);
  for (int seed = 0; seed < kSeeds; ++seed) {
    SeededRandom random(seed);
    const qe6::Deck drawn = weighted_draw(deck, weights, 3, random);
    ASSERT_EQ(drawn.size(), 3u);
    // Compares the card pointers pair by pair: a card drawn once must not come up again in the
    // same draw.
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
    EXPECT_NE(drawn[0], drawn[2]);
    // Only the first place is counted, since the odds of later places depend on which cards are
    // gone. The ids are 0 to 3 and serve as indices.
    ++first[drawn[0]->Id];
  }
  for (size_t i = 0; i < 4; ++i) {
    // Four standard deviations of a binomial count.
    const double p = weights[i] / 1000.0;
    // For the first card that is 20000 * 0.1 = 2000, give or take 4 * sqrt(1800), about 170.
    EXPECT_NEAR(first[i], kSeeds * p, 4 * std::sqrt(kSeeds * p * (1 - p))) << i;
  }
  SeededRandom random(1);
  // Asking for more cards than there are gives the whole deck, not an error or a repeat.
  EXPECT_EQ(weighted_draw(deck, weights, 9, random).size(), 4u);
}

}  // namespace
}  // namespace qe6game

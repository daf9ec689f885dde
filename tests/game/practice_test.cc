// Adaptive practice: families left out of a deck, their menu, and the
// weighted draw of weight-worst.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "game/deck.h"
#include "game/families.h"
#include "game/set_menus.h"
#include "game/settings.h"
#include "qe6/qe6colours_unix.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

qe6::CardRef Card(int64_t id, const std::string& set, const std::string& family) {
  auto card = std::make_shared<qe6::FlashCardT>();
  card->Id = id;
  card->Set = set;
  card->Family = family;
  card->Character = set + std::to_string(id);
  return card;
}

// A real generator with a fixed seed, for draws over many seeds.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(uint64_t seed) : engine_(seed) {}
  uint64_t Uniform(uint64_t n) override {
    return std::uniform_int_distribution<uint64_t>(0, n - 1)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

TEST(FamiliesTest, NamesInOrderAndCardsLeftOut) {
  // Sets in name order, cards in file order; one name covers both scripts.
  qe6::Deck deck = {Card(0, "katakana", "ka"), Card(1, "katakana", "sa"),
                    Card(0, "hiragana", "a"),  Card(1, "hiragana", ""),
                    Card(2, "hiragana", "ka")};
  EXPECT_EQ(deck_families(deck), (std::vector<std::string>{"a", "ka", "sa"}));
  qe6::ApplicationSettingsT settings;
  settings.DisabledFamilies = {"ka", "gone"};
  drop_disabled_families(settings, &deck);
  std::vector<std::string> left;
  for (const auto& card : deck) left.push_back(card->Character);
  EXPECT_EQ(left, (std::vector<std::string>{"katakana1", "hiragana0", "hiragana1"}));
}

TEST(FamiliesTest, TheMenuSwitchesAndSavesAtOnce) {
  ScratchDir scratch;
  scratch.Write("sets/kana.json",
                R"({"kana": [{"family": "a"}, {"family": "ka"}, {"family": "sa", "advanced": true},)"
                R"( {"family": "ka"}]})");
  qe6::ApplicationStateT state;
  state.DataDir = scratch.path();
  state.Settings.DisabledFamilies = {"gone"};
  MenuTree menus;
  std::ostringstream err;
  ASSERT_FALSE(setup_set_menus(state, menus, err));
  // Nothing enabled: nothing to configure.
  std::istringstream none_in("");
  std::ostringstream none_out;
  orrel::Terminal none(none_in, none_out);
  EXPECT_TRUE(configure_families(state, menus, none, err));
  EXPECT_EQ(err.str(), "You have not selected any sets!\n");
  EXPECT_EQ(none_out.str(), "");

  menus.PRACTICE_SET_CALLBACKS.begin()->second->Enabled = true;
  // ka off, all off, all on, a off, back.
  std::istringstream in("1\n3\n2\n0\n4\n");
  std::ostringstream out;
  orrel::Terminal terminal(in, out);
  EXPECT_TRUE(configure_families(state, menus, terminal, err));
  auto menu = [](bool a, bool ka) {
    return std::string("\n\t  ~~~ configure families menu ~~~\n") + (a ? "\t* " : "\t  ") +
           "0) a\n" + (ka ? "\t* " : "\t  ") +
           "1) ka\n\t  2) all on\n\t  3) all off\n\t  4) back\n\n" + qe6::PS1;
  };
  EXPECT_EQ(out.str(), menu(true, true) + menu(true, false) + menu(false, false) +
                           menu(true, true) + menu(false, true));
  // Names no enabled set carries stay; advanced families only when on.
  EXPECT_EQ(state.Settings.DisabledFamilies, (std::vector<std::string>{"gone", "a"}));
  EXPECT_EQ(scratch.Read("settings.json"),
            "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
            "\"ascii_art\":0,\"enabled_sets\":null,\"disabled_families\":[\"gone\",\"a\"]}");
  // The input ends in the menu.
  std::istringstream end_in("");
  orrel::Terminal end(end_in, out);
  EXPECT_FALSE(configure_families(state, menus, end, err));
}

TEST(WeightWorstTest, DeckSize) {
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
  std::vector<R> records;
  for (size_t i : order) records.push_back(ranked[i]);
  const std::vector<uint64_t> weights = weight_worst_weights(records);
  std::map<size_t, uint64_t> by_rank;
  for (size_t j = 0; j < order.size(); ++j) by_rank[order[j]] = weights[j];
  for (size_t r = 1; r < ranked.size(); ++r) {
    EXPECT_LT(by_rank[r - 1], by_rank[r]) << r;
  }
  EXPECT_GT(by_rank[0], 0u);  // a well-known card still comes up
  // Cards that compare equal weigh the same.
  EXPECT_EQ(weight_worst_weights({ranked[0], ranked[0]}), (std::vector<uint64_t>{100, 100}));
}

TEST(WeightWorstTest, DrawsFollowTheWeightsWithoutReplacement) {
  qe6::Deck deck = {Card(0, "k", ""), Card(1, "k", ""), Card(2, "k", ""), Card(3, "k", "")};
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
    ++first[drawn[0]->Id];
  }
  for (size_t i = 0; i < 4; ++i) {
    // Four standard deviations of a binomial count.
    const double p = weights[i] / 1000.0;
    EXPECT_NEAR(first[i], kSeeds * p, 4 * std::sqrt(kSeeds * p * (1 - p))) << i;
  }
  SeededRandom random(1);
  EXPECT_EQ(weighted_draw(deck, weights, 9, random).size(), 4u);
}

}  // namespace
}  // namespace qe6game

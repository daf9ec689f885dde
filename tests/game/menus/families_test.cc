/*
 * Checks how card families are listed, left out of a deck and switched in a menu. The first test
 * works on a deck built by hand, while the second loads a scratch set file, enables its one set
 * and feeds the menu scripted input, comparing the whole printed text. The menu works on the
 * shared state, so the settings in memory and the saved file are both compared at the end.
 */
#include "game/menus/families.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game/games/deck.h"
#include "game/menus/set_menus.h"
#include "game/menus/settings.h"
#include "qe6/text/qe6colours_unix.h"
#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

TEST(FamiliesTest, NamesInOrderAndCardsLeftOut) {
  // Sets in name order, cards in file order; one name covers both scripts.
  qe6::Deck deck = {qe6::Card("katakana", 0, "katakana0", {}, "ka"),
                    qe6::Card("katakana", 1, "katakana1", {}, "sa"),
                    qe6::Card("hiragana", 0, "hiragana0", {}, "a"),
                    qe6::Card("hiragana", 1, "hiragana1"),
                    qe6::Card("hiragana", 2, "hiragana2", {}, "ka"),
                    qe6::Card("hiragana", 3, "hiragana3", {}, "ka")};
  // An advanced card of a family that is off stays out too.
  deck.back()->Advanced = true;
  // The order comes from the sorted cards, not from the deck as given: hiragana gives a and ka,
  // then katakana adds only sa, its ka being listed already. The card without a family adds no
  // name.
  EXPECT_EQ(deck_families(deck), (std::vector<std::string>{"a", "ka", "sa"}));
  qe6::ApplicationSettingsT settings;
  settings.Advanced = true;
  settings.DisabledFamilies = {"ka", "gone"};
  drop_disabled_families(settings, &deck);
  std::vector<std::string> left;
  for (const auto& card : deck) left.push_back(card->Character);
  // Both scripts lose their ka cards, the rest keep their deck order, and hiragana1 stays because
  // it has no family to switch off. The name gone matches no card and does nothing.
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
  // True with an empty input shows that nothing was read, since the menu itself returns false when
  // the input ends.
  EXPECT_TRUE(configure_families(state, menus, none, qe6::LockWait{}, err));
  EXPECT_EQ(err.str(), std::string("You have not selected any sets!\n") + kHowToBegin);
  EXPECT_EQ(none_out.str(), "");

  menus.PRACTICE_SET_CALLBACKS.begin()->second->Enabled = true;
  // ka off, all off, all on, a off, back.
  std::istringstream in("1\n3\n2\n0\n4\n");
  std::ostringstream out;
  orrel::Terminal terminal(in, out);
  EXPECT_TRUE(configure_families(state, menus, terminal, qe6::LockWait{}, err));
  auto menu = [](bool a, bool ka) {
    return std::string("\n\t  ~~~ configure families menu ~~~\n") + (a ? "\t* " : "\t  ") +
           "0) a\n" + (ka ? "\t* " : "\t  ") +
           "1) ka\n\t  2) all on\n\t  3) all off\n\t  4) back\n\n" + qe6::PS1;
  };
  // One menu is printed before each of the five answers, so each shows the effect of the answer
  // before it. The family sa is not offered while advanced cards are off, and the two ka cards
  // share one entry.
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
  EXPECT_FALSE(configure_families(state, menus, end, qe6::LockWait{}, err));
}

}  // namespace
}  // namespace qe6game

#include "game/games/lesson.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/program/qe6game.h"
#include "tests/cards.h"
#include "tests/game/fakes.h"

namespace qe6game {
namespace {

using qe6::Card;

// The characters in the order they were asked.
std::vector<std::string> Asked(const std::string& out) {
  std::vector<std::string> asked;
  for (size_t at = out.find("\t** "); at != std::string::npos; at = out.find("\t** ", at + 1)) {
    const size_t end = out.find(" **", at + 4);
    asked.push_back(out.substr(at + 4, end - at - 4));
  }
  return asked;
}

// A new card comes back to the end of the queue until it is answered right
// twice; a due card is asked once, right or not.
TEST(LessonTest, NewCardsComeBackUntilRightTwice) {
  // The shuffle leaves か, き, さ as they are (each pick swaps a card with
  // itself); then か right, き wrong, さ (due) wrong, か right (done), き
  // right, き right.
  FakeWorld fake("ka\nku\nso\nka\nki\nki\n");
  fake.world.colours = false;
  fake.random.picks = {2, 1};
  const qe6::Deck fresh = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "き", {"ki"})};
  const qe6::Deck due = {Card("kana", 2, "さ", {"sa"})};
  qe6::ApplicationStateT state;
  state.Session.Id = 3;
  orrel::Terminal terminal(fake.in, fake.out);
  ASSERT_TRUE(game_lesson(state, fresh, due, fake.world, terminal));
  EXPECT_EQ(Asked(fake.out.str()),
            (std::vector<std::string>{"か", "き", "さ", "か", "き", "き"}));
  const qe6::TimeTrialT& trial = state.TimeTrial;
  EXPECT_EQ(trial.Session, 3);
  EXPECT_EQ(trial.Success, 4);
  EXPECT_EQ(trial.Failure, 2);
  EXPECT_EQ(trial.Total, 6);
  // Each card's last answer is the one saved.
  ASSERT_EQ(trial.Results.size(), 3u);
  EXPECT_TRUE(trial.Results.at(fresh[1].get()).Result);
  EXPECT_EQ(trial.Results.at(fresh[1].get()).Input, "ki");
  EXPECT_FALSE(trial.Results.at(due[0].get()).Result);
  // The counters count the answers to come: three cards, then one more for
  // each card that comes back.
  const std::string out = fake.out.str();
  EXPECT_NE(out.find("right: 0 / 3\nwrong: 0 / 3\n\t** か **"), std::string::npos);
  EXPECT_NE(out.find("right: 1 / 4\nwrong: 0 / 4\n\t** き **"), std::string::npos);
  EXPECT_NE(out.find("right: 3 / 6\nwrong: 2 / 6\n\t** き **"), std::string::npos);
}

TEST(LessonTest, TheEndOfInputAbandonsIt) {
  FakeWorld fake("ka\n");
  qe6::ApplicationStateT state;
  orrel::Terminal terminal(fake.in, fake.out);
  EXPECT_FALSE(game_lesson(state, {Card("kana", 0, "か", {"ka"})}, {}, fake.world, terminal));
}

}  // namespace
}  // namespace qe6game

#include "game/games/after_image.h"

#include <gtest/gtest.h>

#include "qe6/text/qe6colours_unix.h"
#include "tests/cards.h"
#include "tests/game/fakes.h"

namespace qe6game {
namespace {

using qe6::Card;

using qe6::kMillisecond;
using qe6::kSecond;

const std::string kClear = "\033[H\033[2J";
const std::string kGreen = "\033[38;5;46;1m";
const std::string kRed = "\033[38;5;196;1m";
const std::string kReset = "\033[0m";

TEST(AfterImageTest, FlashTimesAndMasks) {
  struct Flash {
    int64_t before;
    bool right;
    int64_t after;
  } flashes[] = {
      {1000, true, 800}, {1000, false, 1250}, {512, true, 410}, {120, true, 100},
      {100, true, 100},  {2800, false, 3000}, {3000, false, 3000}, {101, false, 126},
  };
  for (const Flash& f : flashes) {
    EXPECT_EQ(next_flash_ms(f.before, f.right), f.after) << f.before << " " << f.right;
  }
  struct Mask {
    const char* input;
    const char* romaji;
    uint64_t mask;
  } masks[] = {
      {"ka", "ka", 0b11}, {"ki", "ka", 0b01}, {"kaa", "ka", 0b11}, {"", "ka", 0},
      {"shi", "si", 0b001}, {"xa", "", 0},
  };
  for (const Mask& m : masks) EXPECT_EQ(answer_mask(m.input, m.romaji), m.mask) << m.input;
  const std::string long_text(70, 'a');
  EXPECT_EQ(answer_mask(long_text, long_text), ~uint64_t{0});
}

TEST(AfterImageTest, AGameFlashesHidesAndRecords) {
  // Right, then wrong; the flash shrinks, then grows.
  FakeWorld fake("ka\nsu \n");
  qe6::Deck deck = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "し", {"shi", "si"})};
  qe6::ApplicationStateT state;
  state.AfterImage.score = 9;  // an earlier game's: cleared
  orrel::Terminal terminal(fake.in, fake.out);
  // "su" is the romaji of two other cards of the discovered sets.
  const qe6::RomajiIndex index({deck[0], deck[1], Card("kana", 2, "す", {"su"}), Card("kana", 0, "ス", {"su"})});
  ASSERT_TRUE(game_after_image(state, deck, fake.world, terminal, /*shuffle=*/false, index));

  std::vector<qe6::Duration> slept(5, kSecond);
  slept.push_back(1000 * kMillisecond);  // か shown
  slept.push_back(800 * kMillisecond);   // し shown
  for (int i = 0; i < 5; ++i) slept.push_back(kSecond);  // after the wrong answer
  EXPECT_EQ(fake.sleeper.slept, slept);

  const qe6::AfterImageT& game = state.AfterImage;
  EXPECT_EQ(game.score, 1);
  EXPECT_EQ(game.max, 2);
  EXPECT_EQ(game.delta, 0);  // 1000 -> 800 -> 1000
  const qe6::AfterImageResultT& ka = game.Results.at(deck[0].get());
  EXPECT_EQ(ka.length, 1000);
  EXPECT_EQ(ka.input, "ka");
  EXPECT_EQ(ka.mask, 0b11u);
  EXPECT_TRUE(ka.right);
  // Timed from the hiding: one clock step to the answer.
  EXPECT_EQ(ka.duration, fake.clock.step);
  const qe6::AfterImageResultT& shi = game.Results.at(deck[1].get());
  EXPECT_EQ(shi.length, 800);
  EXPECT_EQ(shi.input, "su");
  EXPECT_EQ(shi.mask, 0b01u);
  EXPECT_FALSE(shi.right);

  // The first card: shown with the counters, hidden, then asked.
  const std::string counters = kGreen + "0" + kReset + " / 2\n" + kRed + "0" + kReset + " / 2\n";
  const std::string first = kClear + counters + "\t** か **\n" + kClear + counters + qe6::PS1;
  EXPECT_NE(fake.out.str().find(first), std::string::npos) << fake.out.str();
  // The miss says what was typed and whose romaji it is, before the pause.
  EXPECT_NE(fake.out.str().find("\tshi\n\tsi\nYou typed \"su\", which is す, ス.\n Try another"),
            std::string::npos)
      << fake.out.str();
}

TEST(AfterImageTest, EndOfInputAbandonsTheGame) {
  FakeWorld fake("ka\n");
  qe6::Deck deck = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "し", {"shi"})};
  qe6::ApplicationStateT state;
  orrel::Terminal terminal(fake.in, fake.out);
  EXPECT_FALSE(game_after_image(state, deck, fake.world, terminal));
}
}  // namespace
}  // namespace qe6game

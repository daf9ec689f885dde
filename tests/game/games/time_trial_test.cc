#include "game/games/time_trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/games/after_image.h"
#include "game/games/lesson.h"
#include "game/games/play.h"
#include "game/program/qe6game.h"
#include "qe6/text/qe6colours_unix.h"
#include "tests/cards.h"
#include "tests/game/fakes.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

using qe6::Card;
using qe6::CardRef;

const std::string kClear = "\033[H\033[2J";
const std::string kGreen = "\033[38;5;46;1m";
const std::string kRed = "\033[38;5;196;1m";
const std::string kReset = "\033[0m";

std::string Title(int right, int wrong, int total) {
  return kGreen + std::to_string(right) + kReset + " / " + std::to_string(total) +
         "\n" + kRed + std::to_string(wrong) + kReset + " / " +
         std::to_string(total) + "\n";
}

std::string CountDown(const std::string& before) {
  std::string s;
  for (int k = 5; k >= 2; --k) s += before + std::to_string(k) + " seconds...\r";
  s += before + "1 second... \r";
  return s;
}

TEST(GameTest, AWholeGame) {
  // Answers: right (after an empty line), wrong (a romaji of し), right with
  // a trailing blank.
  FakeWorld fake("\nsu\nsi\nshi \n");
  fake.random.picks = {1, 0};  // i=2 swaps with 1, i=1 swaps with 0
  qe6::Deck deck = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "し", {"shi", "si"}),
                    Card("kana", 2, "す", {"su"})};
  // The shuffle gives す, か, し... as computed: [か,し,す] -> swap(2,1) ->
  // [か,す,し] -> swap(1,0) -> [す,か,し].
  qe6::ApplicationStateT state;
  init_application_state(state);
  state.Session.Id = 7;
  state.TimeTrial.Success = 9;  // left from an earlier game: cleared
  orrel::Terminal terminal(fake.in, fake.out);
  const qe6::RomajiIndex index(deck);
  ASSERT_TRUE(game_time_trial(state, deck, fake.world, terminal, /*shuffle=*/true, index));

  ASSERT_EQ(deck[0]->Character, "す");
  ASSERT_EQ(deck[1]->Character, "か");
  ASSERT_EQ(deck[2]->Character, "し");
  const std::string ps1 = qe6::PS1;
  EXPECT_EQ(fake.out.str(),
            kClear + "\n0 / 3\n0 / 3\n" + CountDown(" Starting in ") + kClear + "\n" +
                Title(0, 0, 3) + "\t** す **\n" + ps1 + ps1 + kClear + "\t" + kGreen +
                "はい!" + kReset + "\n" + Title(1, 0, 3) + "\t** か **\n" + ps1 +
                kClear + "\t" + kRed + "いいえ..." + kReset +
                "\nValid romaji for ** か ** :\n\tka\nYou typed \"si\", which is し.\n" +
                CountDown(" Try another one in ") + kClear + "\n" + Title(1, 1, 3) +
                "\t** し **\n" + ps1 + kClear + "\t" + kGreen + "はい!" + kReset +
                "\n");
  EXPECT_EQ(fake.sleeper.sleeps, 10);
  const qe6::TimeTrialT& trial = state.TimeTrial;
  EXPECT_EQ(trial.Session, 7);
  EXPECT_EQ(trial.Success, 2);
  EXPECT_EQ(trial.Failure, 1);
  EXPECT_EQ(trial.Total, 3);
  ASSERT_EQ(trial.Results.size(), 3u);
  const qe6::TimeTrialResultT& wrong = trial.Results.at(deck[1].get());
  EXPECT_FALSE(wrong.Result);
  EXPECT_EQ(wrong.Input, "si");  // kept for the report and the mistakes file
  EXPECT_EQ(wrong.Character, deck[1]);
  EXPECT_EQ(wrong.Duration, 250 * qe6::kMillisecond);
  EXPECT_EQ(trial.Results.at(deck[2].get()).Input, "shi");
  // Start after the countdown, end after the last card.
  EXPECT_EQ(qe6::Sub(state.Session.End, state.Session.Start),
            5 * qe6::kSecond + 7 * 250 * qe6::kMillisecond);
}

TEST(GameTest, ASecondGameStartsFromNothing) {
  FakeWorld fake("ka\nxx\nka\n");
  qe6::ApplicationStateT state;
  orrel::Terminal terminal(fake.in, fake.out);
  qe6::Deck first = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "し", {"shi"})};
  ASSERT_TRUE(game_time_trial(state, first, fake.world, terminal, /*shuffle=*/false));
  EXPECT_EQ(state.TimeTrial.Failure, 1);
  qe6::Deck second = {Card("kana", 0, "か", {"ka"})};
  ASSERT_TRUE(game_time_trial(state, second, fake.world, terminal));
  EXPECT_EQ(state.TimeTrial.Success, 1);
  EXPECT_EQ(state.TimeTrial.Failure, 0);
  EXPECT_EQ(state.TimeTrial.Total, 1);
  EXPECT_EQ(state.TimeTrial.Results.size(), 1u);
}

TEST(GameTest, AnswersThatMatchOrNot) {
  struct Case {
    std::vector<std::string> valid;
    const char* input;
    bool right;
  } cases[] = {
      {{"shi", "si"}, "shi\n", true},    {{"shi", "si"}, "shisi\n", true},
      {{"shi", "si"}, "shi \n", true},   {{"shi", "si"}, " shi\n", false},
      {{"shi", "si"}, "SHI\n", false},   {{"shi", "si"}, "sh\n", false},
      {{"a.b"}, "axb\n", true},          {{"a(b"}, "a(b\n", false},
      {{}, "x\n", false},                {{"ka"}, "\xff\xfe\n", false},
      {{"ka"}, "ka\r\n", true},         {{"ka"}, "ka\r\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FakeWorld fake(c.input);
    qe6::Deck deck = {Card("kana", 0, "x", c.valid)};
    qe6::ApplicationStateT state;
    orrel::Terminal terminal(fake.in, fake.out);
    ASSERT_TRUE(game_time_trial(state, deck, fake.world, terminal));
    EXPECT_EQ(state.TimeTrial.Success, c.right ? 1 : 0);
    EXPECT_EQ(state.TimeTrial.Results.at(deck[0].get()).Result, c.right);
  }
}

TEST(GameTest, EndOfInputAbandonsTheGame) {
  for (const char* input : {"", "\n", "x\n"}) {
    SCOPED_TRACE(input);
    FakeWorld fake(input);
    qe6::Deck deck = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "き", {"ki"})};
    qe6::ApplicationStateT state;
    orrel::Terminal terminal(fake.in, fake.out);
    EXPECT_FALSE(game_time_trial(state, deck, fake.world, terminal));
  }
}

TEST(GameTest, ArtModeShowsTheDrawingOrTheCharacter) {
  ScratchDir scratch;
  const std::string dir = scratch.path();
  scratch.Write("sets/kana/32/000-ka-32.txt", "KA\nART\n");
  FakeWorld fake("ka\nki\n");
  fake.random.picks = {1};  // keep the order
  qe6::Deck deck = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "き", {"ki"})};
  qe6::ApplicationStateT state;
  state.DataDir = dir;
  state.Settings.AsciiArt = 32;
  orrel::Terminal terminal(fake.in, fake.out);
  ASSERT_TRUE(game_time_trial(state, deck, fake.world, terminal));
  const std::string out = fake.out.str();
  EXPECT_NE(out.find(Title(0, 0, 2) + "\nKA\nART\n\n" + qe6::PS1), std::string::npos);
  EXPECT_NE(out.find(Title(1, 0, 2) + "\nき\n" + qe6::PS1), std::string::npos);
}

}  // namespace
}  // namespace qe6game

namespace qe6game {
namespace {

// What is typed while no card shows is dropped: right before each card
// shows (a second line typed at a right answer answers nothing), and at
// the end of every pause, the last card's too (what is typed then does not
// reach the menu after the game). Each game, without colours: the places
// in the output where the input was dropped.
TEST(TypedAheadTest, DroppedBeforeEachCardAndAtTheEndOfEveryPause) {
  const std::string second = "1 second... \r";
  struct Game {
    const char* name;
    std::function<bool(qe6::ApplicationStateT&, qe6::Deck&, FakeWorld&, orrel::Terminal&)> play;
    // The text that follows a drop before a card, for each card.
    std::vector<std::string> cards;
  } games[] = {
      {"time trial",
       [](qe6::ApplicationStateT& state, qe6::Deck& deck, FakeWorld& fake, orrel::Terminal& t) {
         return game_time_trial(state, deck, fake.world, t, /*shuffle=*/false);
       },
       {"right: 0 / 2\nwrong: 0 / 2\n\t** か **", "right: 1 / 2\nwrong: 0 / 2\n\t** き **"}},
      {"after image",
       [](qe6::ApplicationStateT& state, qe6::Deck& deck, FakeWorld& fake, orrel::Terminal& t) {
         return game_after_image(state, deck, fake.world, t, /*shuffle=*/false);
       },
       {"\nright: 0 / 2\nwrong: 0 / 2\n\t** か **", "\nright: 1 / 2\nwrong: 0 / 2\n\t** き **"}},
      {"lesson",
       [](qe6::ApplicationStateT& state, qe6::Deck& deck, FakeWorld& fake, orrel::Terminal& t) {
         fake.random.picks = {1};  // か, き as they are
         return game_lesson(state, {}, deck, fake.world, t);
       },
       {"right: 0 / 2\nwrong: 0 / 2\n\t** か **", "right: 1 / 2\nwrong: 0 / 2\n\t** き **"}},
  };
  for (const Game& g : games) {
    SCOPED_TRACE(g.name);
    FakeWorld fake("ka\nxx\n");  // か right, き missed: the last card's pause
    fake.world.colours = false;
    fake.world.clears_screen = false;
    std::vector<size_t> dropped;
    fake.world.discard_typed_ahead = [&] { dropped.push_back(fake.out.str().size()); };
    qe6::Deck deck = {Card("kana", 0, "か", {"ka"}), Card("kana", 1, "き", {"ki"})};
    qe6::ApplicationStateT state;
    orrel::Terminal terminal(fake.in, fake.out);
    ASSERT_TRUE(g.play(state, deck, fake, terminal));
    const std::string out = fake.out.str();
    auto dropped_at = [&](size_t at) {
      return std::find(dropped.begin(), dropped.end(), at) != dropped.end();
    };
    for (const std::string& card : g.cards) {
      const size_t at = out.find(card);
      ASSERT_NE(at, std::string::npos) << out;
      EXPECT_TRUE(dropped_at(at)) << card;
    }
    // The end of each pause: the countdown before the game and the one
    // after the miss of the last card.
    int pauses = 0;
    for (size_t at = out.find(second); at != std::string::npos; at = out.find(second, at + 1)) {
      ++pauses;
      EXPECT_TRUE(dropped_at(at + second.size())) << at;
    }
    EXPECT_EQ(pauses, 2);
  }
}

}  // namespace
}  // namespace qe6game

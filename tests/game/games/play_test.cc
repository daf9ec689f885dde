#include "game/games/play.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

using qe6::Card;

TEST(AnswerPatternTest, Patterns) {
  EXPECT_EQ(qe6::AnswerPattern(*Card("kana", 0, "し", {"shi", "si"})), "^(shi|si)+$");
  EXPECT_EQ(qe6::AnswerPattern(*Card("kana", 0, "x", {"a.b"})), "^(a.b)+$");
  EXPECT_EQ(qe6::AnswerPattern(*Card("kana", 0, "x", {})), "^()+$");
  EXPECT_EQ(qe6::AnswerPattern(*Card("kana", 0, "x", {"a", ""})), "^(a|)+$");
}

// The drawing of card 5 of "kana" at the sizes given: `size` lines of "#".
TEST(CardTextTest, TheLargestDrawingThatFitsTheTerminal) {
  ScratchDir scratch;
  for (int size : {8, 16, 32}) {
    std::string art;
    for (int i = 0; i < size; ++i) art += std::string(2 * size, '#') + "\n";
    scratch.Write("sets/kana/" + std::to_string(size) + "/005-ka-" + std::to_string(size) +
                      ".txt",
                  art);
  }
  scratch.Write("sets/kana/notasize/x", "");
  qe6::ApplicationStateT state;
  state.DataDir = scratch.path();
  state.Settings.AsciiArt = 32;
  struct Case {
    int rows;
    int lines;  // of the drawing shown; 0: the character
  } cases[] = {
      {0, 32},   // no terminal, or one that does not say
      {50, 32},  {38, 32}, {37, 16}, {24, 16}, {14, 8}, {13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    qe6::FlashCardT card;
    card.Id = 5;
    card.Set = "kana";
    card.Character = "か";
    card.Valid = {"ka"};
    const std::string text = card_text(state, card, c.rows);
    if (c.lines == 0) {
      EXPECT_EQ(text, "\t** か **\n");
    } else {
      EXPECT_EQ(text, "\n" + ReadFile(scratch.path() + "/sets/kana/" + std::to_string(c.lines) +
                                      "/005-ka-" + std::to_string(c.lines) + ".txt") +
                          "\n");
    }
  }
  // Without a smaller drawing, the character; at the chosen size, as ever,
  // the character in place of a missing drawing.
  state.Settings.AsciiArt = 16;
  qe6::FlashCardT other;
  other.Id = 6;
  other.Set = "kana";
  other.Character = "き";
  other.Valid = {"ki"};
  EXPECT_EQ(card_text(state, other, 24), "\nき\n");
  EXPECT_EQ(card_text(state, other, 20), "\t** き **\n");
}

// A face's drawing, else the gothic one, else the character as a missing
// drawing has always shown; the setting's face, or with mixed one drawn
// from the random source for each card; gothic without ascii art.
TEST(CardTextTest, FacesAndTheirFallback) {
  ScratchDir scratch;
  scratch.Write("sets/kana/32/005-ka-32.txt", "gothic\n");
  scratch.Write("sets/kana/pen/32/005-ka-32.txt", "pen\n");
  qe6::ApplicationStateT state;
  state.DataDir = scratch.path();
  state.Settings.AsciiArt = 32;
  qe6::FlashCardT card;
  card.Id = 5;
  card.Set = "kana";
  card.Character = "か";
  card.Valid = {"ka"};
  // The face drawn is the one an answer keeps: gothic after a fallback.
  const struct {
    int64_t id, face;
    const char* text;
    int64_t drawn;
  } cases[] = {
      {5, qe6::kTypefacePen, "\npen\n\n", qe6::kTypefacePen},
      {5, qe6::kTypefaceMincho, "\ngothic\n\n", qe6::kTypefaceGothic},
      {5, qe6::kTypefaceGothic, "\ngothic\n\n", qe6::kTypefaceGothic},
      {6, qe6::kTypefacePen, "\nか\n", qe6::kTypefaceGothic},  // no drawing in any face
  };
  for (const auto& c : cases) {
    card.Id = c.id;
    int64_t face = c.face;
    EXPECT_EQ(card_text(state, card, 0, &face), c.text) << c.id << " " << c.face;
    EXPECT_EQ(face, c.drawn) << c.id << " " << c.face;
  }

  struct Draws : Random {
    uint64_t Uniform(uint64_t n) override {
      ++draws;
      return next++ % n;
    }
    uint64_t next = 0;
    int draws = 0;
  } random;
  state.Settings.Typeface = qe6::kTypefaceMixed;
  std::vector<int64_t> faces;
  for (int i = 0; i < 4; ++i) faces.push_back(card_face(state.Settings, random));
  EXPECT_EQ(faces, (std::vector<int64_t>{qe6::kTypefaceGothic, qe6::kTypefaceMincho,
                                         qe6::kTypefacePen, qe6::kTypefaceGothic}));
  state.Settings.Typeface = qe6::kTypefacePen;
  EXPECT_EQ(card_face(state.Settings, random), qe6::kTypefacePen);
  state.Settings.Typeface = qe6::kTypefaceMixed;
  state.Settings.AsciiArt = 0;
  EXPECT_EQ(card_face(state.Settings, random), qe6::kTypefaceGothic);
  EXPECT_EQ(random.draws, 4);  // none but for mixed drawings
}

// A round holds the signals from its last answer to the end of its save,
// whichever way it ends: once, and let go once.
TEST(SignalsTest, AScopedHoldLetsGoOnceAtItsEnd) {
  struct Counted : Signals {
    void Hold() override { ++holds; }
    void Release() override { ++releases; }
    int holds = 0, releases = 0;
  } signals;
  {
    ScopedSignalHold hold(&signals);
    hold.Release();  // not before the scope ends
    hold.Hold();
    hold.Hold();
    EXPECT_EQ(signals.releases, 0);
  }
  EXPECT_EQ(signals.holds, 1);
  EXPECT_EQ(signals.releases, 1);
  { ScopedSignalHold never(&signals); }
  EXPECT_EQ(signals.releases, 1);
  ScopedSignalHold none(nullptr);
  none.Hold();
}

}  // namespace
}  // namespace qe6game

// What both games share: the shuffle, the countdowns, a card as it is
// shown, the answer prompt and the screens after an answer.

#ifndef GAME_GAMES_PLAY_H_
#define GAME_GAMES_PLAY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/world/world.h"
#include "orrel/orrel.h"
#include "qe6/model/confusions.h"
#include "qe6/store/qe6sets.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// Cursor to the top-left corner, then erase the display: 7 bytes.
void clear_screen(std::ostream& out);
// The same where the output can show it (World::clears_screen); elsewhere,
// where it would only be text, a blank line.
void clear_screen(const World& world);

// Begins a game of `deck`: shuffles it when asked (uniformly), shows the
// counters at zero and a countdown, a second a line, then a cleared screen,
// and notes the session's start. Gives the deck's size.
int64_t begin_game(qe6::ApplicationStateT& state, qe6::Deck& deck, const World& world,
                   bool shuffle);

// Rows a drawing of size N needs on the screen besides its N lines: the
// line above, the counters, the blank lines around it and the prompt.
inline constexpr int kRowsBesideArt = 6;

// The face a card is drawn in (qe6::kTypefaceGothic, Mincho or Pen):
// the typeface setting's, or for mixed one of the three drawn by `random`;
// gothic, and no draw, while ASCII art is off.
int64_t card_face(const qe6::ApplicationSettingsT& settings, Random& random);

// The card as the game shows it: its character, or with ASCII art on its
// drawing of that size in `*face`, else in gothic, which `*face` then says
// (an answer keeps the face the learner saw). On a terminal of `rows` rows
// (0: unknown) too short for that drawing, the largest drawing of the card
// that fits; the character when there is none.
std::string card_text(const qe6::ApplicationStateT& state, qe6::FlashCardT& card, int rows,
                      int64_t* face);
inline std::string card_text(const qe6::ApplicationStateT& state, qe6::FlashCardT& card,
                             int rows) {
  int64_t face = qe6::kTypefaceGothic;
  return card_text(state, card, rows, &face);
}

// The prompt a card's answer is read with; `prompt` lives as long as the
// handler. Its Title and Text are set for each card.
struct AnswerPrompt {
  explicit AnswerPrompt(orrel::Terminal* terminal);
  orrel::InputMenu prompt;
  std::unique_ptr<orrel::InputMenuHandler> handler;
};

// What the player answered to a card: the line as typed (line end and one
// trailing blank removed), and whether it matched the card's romaji.
struct CardAnswer {
  std::string typed;
  bool right = false;
};

// Asks for the romaji of `card` behind PS1, with its answer pattern. None
// when the input has ended. After the answer to the `last` card, the
// signals that end the program are held (world.signals), for the game to
// be saved.
std::optional<CardAnswer> ask_card(AnswerPrompt& answer, const qe6::FlashCardT& card, bool last,
                                   const World& world);

// Records `given`, the answer to `card` drawn in `face` that took `took`,
// in `trial`: the card's result (a later answer replacing an earlier) and the count of
// right or wrong answers.
void record_answer(qe6::TimeTrialT& trial, const qe6::CardRef& card, qe6::Duration took,
                   const CardAnswer& given, int64_t face);

// Clears the screen and shows the verdict: "はい!" for a right answer; for a
// wrong one, the card's romaji, what was typed and which cards of `index`
// it is the romaji of (qe6::MissLine), and a countdown, then a cleared
// screen.
void show_verdict(const CardAnswer& answer, const qe6::FlashCardT& card,
                  const qe6::RomajiIndex& index, const World& world);

}  // namespace qe6game

#endif  // GAME_GAMES_PLAY_H_

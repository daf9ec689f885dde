// The drill of a lesson of "learn new kana": the cards of a new row, each
// coming back until it is answered right twice, mixed with the due cards of
// the rows learnt before.

#ifndef GAME_GAMES_LESSON_H_
#define GAME_GAMES_LESSON_H_

#include "game/world/world.h"
#include "orrel/orrel.h"
#include "qe6/model/confusions.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// How many times a new card must be answered right in its lesson.
inline constexpr int kLessonRights = 2;

// Plays `fresh` (the new row) and `due` (asked once each), shuffled
// together, with the game's countdown, counters and verdicts. A new card
// answered right fewer than kLessonRights times goes back to the end of
// the queue. Fills the state's TimeTrial (cleared first) as a time trial
// does: every answer counts in its Success, Failure and Total, and each
// card's Results hold its last answer, which the save records. Returns
// false when the input ended mid-game: the lesson is abandoned then.
bool game_lesson(qe6::ApplicationStateT& state, const qe6::Deck& fresh, const qe6::Deck& due,
                 const World& world, orrel::Terminal& terminal,
                 const qe6::RomajiIndex& index = {});

}  // namespace qe6game

#endif  // GAME_GAMES_LESSON_H_

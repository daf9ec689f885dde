// The time-trial game: every card of the deck asked once, in random order,
// each answer checked against the card's romaji and timed.

#ifndef GAME_GAMES_TIME_TRIAL_H_
#define GAME_GAMES_TIME_TRIAL_H_

#include <string>

#include "game/world/world.h"
#include "orrel/orrel.h"
#include "qe6/model/confusions.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// Plays the deck, shuffled in place first unless told otherwise, filling
// the state's TimeTrial (cleared first) and the session's Start and End. A
// miss says which cards of `index` the answer is the romaji of.
// Returns false when the input ended mid-game: the game is abandoned then.
bool game_time_trial(qe6::ApplicationStateT& state, qe6::Deck& set,
                     const World& world, orrel::Terminal& terminal, bool shuffle = true,
                     const qe6::RomajiIndex& index = {});

}  // namespace qe6game

#endif  // GAME_GAMES_TIME_TRIAL_H_

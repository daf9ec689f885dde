// The after-image game: each card is flashed and hidden, and the player
// answers from the image in memory. The flash gets shorter as the answers
// come right and longer as they come wrong.

#ifndef GAME_GAMES_AFTER_IMAGE_H_
#define GAME_GAMES_AFTER_IMAGE_H_

#include <cstdint>
#include <string_view>

#include "game/world/world.h"
#include "orrel/orrel.h"
#include "qe6/model/confusions.h"
#include "qe6/screens/after_image.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// Every game starts with a flash of one second; its record keeps how far
// the flash moved from there.
inline constexpr int64_t kFlashStartMs = 1000;
inline constexpr int64_t kFlashShortestMs = 100;
inline constexpr int64_t kFlashLongestMs = 3000;

// The flash time after an answer: 0.8 times as long after a right one (at
// least 100 ms), 1.25 times after a wrong one (at most 3 s), rounded to
// whole milliseconds.
int64_t next_flash_ms(int64_t flash_ms, bool right);

// Bit i set where byte i of `input` equals byte i of `romaji`; bytes past
// the 64th count for nothing.
uint64_t answer_mask(std::string_view input, std::string_view romaji);

// Plays the deck, shuffled in place first unless told otherwise, in the
// order then asked, filling the state's AfterImage (cleared first) and the
// session's Start and End. A miss says which cards of `index` the answer is
// the romaji of. Returns false when the input ended mid-game: the game is
// abandoned then.
bool game_after_image(qe6::ApplicationStateT& state, qe6::Deck& deck, const World& world,
                      orrel::Terminal& terminal, bool shuffle = true,
                      const qe6::RomajiIndex& index = {});

}  // namespace qe6game

#endif  // GAME_GAMES_AFTER_IMAGE_H_

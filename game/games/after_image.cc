/*
 * Plays a deck by flashing each card, hiding it and asking for the answer, while the flash time
 * follows the player's success. game_after_image carries that time from card to card through
 * next_flash_ms and files each answer, with its mask from answer_mask, in the state's AfterImage.
 */
#include "game/games/after_image.h"

#include <algorithm>
#include <ostream>

#include "game/games/play.h"
#include "qe6/screens/report.h"
#include "qe6/text/qe6colours_unix.h"

namespace qe6game {

int64_t next_flash_ms(int64_t flash_ms, bool right) {
  // Adding 2 before the division rounds to the nearest millisecond: 1000 gives 800, and 512 gives
  // 410. A wrong answer takes 1000 to 1250, and 2500 to the limit of 3000.
  if (right) return std::max(kFlashShortestMs, (flash_ms * 4 + 2) / 5);
  return std::min(kFlashLongestMs, (flash_ms * 5 + 2) / 4);
}

uint64_t answer_mask(std::string_view input, std::string_view romaji) {
  uint64_t mask = 0;
  // Stopping at 64 keeps the shift below the width of the mask.
  const size_t n = std::min({input.size(), romaji.size(), size_t{64}});
  for (size_t i = 0; i < n; ++i) {
    if (input[i] == romaji[i]) mask |= uint64_t{1} << i;
  }
  return mask;
}

bool game_after_image(qe6::ApplicationStateT& state, qe6::Deck& deck, const World& world,
                      orrel::Terminal& terminal, bool shuffle, const qe6::RomajiIndex& index) {
  std::ostream& out = *world.out;
  qe6::AfterImageT& game = state.AfterImage;
  // A second game in one run reports and saves only its own answers.
  game = qe6::AfterImageT();
  game.session = state.Session.Id;
  AnswerPrompt answer(&terminal);

  const int64_t size = begin_game(state, deck, world, shuffle);
  game.max = size;

  int64_t flash = kFlashStartMs;
  for (const qe6::CardRef& card : deck) {
    const int64_t wrong = static_cast<int64_t>(game.Results.size()) - game.score;
    const std::string counters = qe6::ResultCounters(game.score, wrong, size, world.colours);
    world.DiscardTypedAhead();  // only what is typed for this card answers it
    clear_screen(world);
    int64_t face = card_face(state.Settings, *world.random);
    out << counters << card_text(state, *card, world.TerminalRows(), &face);
    out.flush();  // the card must show for all of its time
    world.sleeper->Sleep(flash * qe6::kMillisecond);
    clear_screen(world);
    // The answer is timed from the moment the card is hidden.
    const qe6::DateTime hidden = world.clock->Now();
    answer.prompt.Title = counters;
    answer.prompt.Text = "";
    const std::optional<CardAnswer> given = ask_card(answer, *card, &card == &deck.back(), world);
    // Leaves before delta and the session's End are set; the answers so far stay in the state.
    if (!given) return false;
    qe6::AfterImageResultT& result = game.Results[card.get()];
    result.length = flash;
    result.input = given->typed;
    // Compared with the first valid answer only, so a right answer given in another form can have
    // bits missing.
    result.mask = answer_mask(result.input, card->Valid.empty() ? "" : card->Valid[0]);
    result.duration = qe6::Sub(world.clock->Now(), hidden);
    result.right = given->right;
    result.face = face;
    if (result.right) ++game.score;
    // Changed only after the result has stored the time this card was shown for.
    flash = next_flash_ms(flash, result.right);
    show_verdict(*given, *card, index, world);
  }
  // Right, right, wrong goes 1000, 800, 640, 800 and leaves -200.
  game.delta = flash - kFlashStartMs;
  state.Session.End = world.clock->Now();
  return true;
}

}  // namespace qe6game

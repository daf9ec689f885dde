// The rounds of a game: its deck, the session, the game, its report and its
// save; and with infini-practice the round after it.

#include <ostream>

#include "game/games/after_image.h"
#include "game/games/lesson.h"
#include "game/games/time_trial.h"
#include "game/program/qe6game.h"
#include "qe6/screens/after_image.h"
#include "qe6/screens/report.h"
#include "qe6/store/stats_write.h"
#include "qe6/text/utf8.h"

namespace qe6game {

// The id of "retry the misses ->" in the infini-practice menu, beside
// "next round ->" (0) and "back to main".
constexpr int64_t kRetryMisses = 2;

Program::Round Program::PlayRound(int64_t game, const qe6::Deck* given,
                                  const LessonDeck* lesson) {
  world.out->flush();  // the check may wait for another qe6's save
  if (qe6::MaybeError blocker =
          qe6::StatisticsGameBlocker(state, StatisticsLoadOf(game), LockWaitOf(world))) {
    *world.err << "qe6: this game could not be saved, so it does not start: "
               << qe6::Printable(blocker->message) << "\n";
    return {.saved = false, .status = std::nullopt, .missed = {}};
  }
  bool drawn = false;
  std::optional<qe6::Deck> deck;
  if (lesson) {
    deck = lesson->fresh;
    deck->insert(deck->end(), lesson->due.begin(), lesson->due.end());
  } else {
    deck = given ? std::optional(*given) : dealer.GameDeck(&drawn);
  }
  if (!deck) return {.saved = false, .status = std::nullopt, .missed = {}};
  const qe6::RomajiIndex index = dealer.EveryCardByRomaji();
  qe6::SessionT& session = state.Session;
  session.Game = game;
  session.Start = world.clock->Now();
  session.Id = -1;  // the save gives it the next free id, under its lock
  session.Taip = APP_SESS_CHAR;
  // The signals that end the program are held from the last answer, which
  // the game holds them at, until this round has been saved: closing the
  // window then must not lose it.
  ScopedSignalHold hold(world.signals);
  World playing = world;
  playing.signals = &hold;
  // A drawn deck is asked in the order drawn.
  const bool played =
      lesson ? game_lesson(state, lesson->fresh, lesson->due, playing, terminal, index)
      : game == APP_GAME_AFTER_IMAGE
          ? game_after_image(state, *deck, playing, terminal, !drawn, index)
          : game_time_trial(state, *deck, playing, terminal, !drawn, index);
  if (!played) return {.saved = false, .status = EndOfInput(), .missed = {}};  // nothing kept
  session.End = world.clock->Now();
  if (game == APP_GAME_AFTER_IMAGE) {
    qe6::StatisticsPrintAfterImage(session, state.AfterImage, *deck, kFlashStartMs,
                                   *world.out, world.colours);
  } else {
    qe6::StatisticsPrintTimeTrial(session, state.TimeTrial, *world.out, world.colours);
  }
  world.out->flush();  // the report is shown while the save may wait for the lock
  Exit status = save_statistics(state, game, &last_session_id, LockWaitOf(world), *world.out,
                                *world.err);
  if (!status) save_failed = true;
  world.out->flush();
  Round round{.saved = status == 0, .status = status, .missed = {}};
  for (const qe6::CardRef& card : *deck) {
    const bool right = game == APP_GAME_AFTER_IMAGE
                           ? state.AfterImage.Results[card.get()].right
                           : state.TimeTrial.Results[card.get()].Result;
    if (!right) round.missed.push_back(card);
  }
  return round;
}

Exit Program::PlayGame(int64_t game, int64_t* next_menu, const Dealer& deal) {
  std::optional<qe6::Deck> retry;
  for (;;) {
    if (!retry && deal && !(retry = deal())) return std::nullopt;
    Round round = PlayRound(game, retry ? &*retry : nullptr);
    retry.reset();
    if (!round.saved || !state.Settings.InfiniPractice) return round.status;
    // infini-practice: a saved round leads to the next one, to its misses
    // again when it had any, or back.
    orrel::OptionMenu next_round = MenuEntry(0, "next round ->");
    orrel::OptionMenu retry_misses = MenuEntry(kRetryMisses, "retry the misses ->");
    std::vector<orrel::OptionMenu*> entries = {&next_round};
    if (!round.missed.empty()) entries.push_back(&retry_misses);
    entries.push_back(&menus.ACTN_BACK_TO_MAIN);
    const std::optional<int64_t> id = choose_entry("infini-practice", entries, terminal);
    if (!id) return EndOfInput();
    if (*id == ACTN_ID_BACK_TO_MAIN) {
      *next_menu = MENU_ID_MAIN;
      return std::nullopt;
    }
    if (*id == kRetryMisses) retry = std::move(round.missed);
  }
}

}  // namespace qe6game

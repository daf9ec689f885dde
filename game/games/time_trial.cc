/*
 * Asks the cards of a deck one after another, in the order begin_game leaves them. Each turn shows
 * a card, reads and records the answer, then gives the verdict; the counts kept in state.TimeTrial
 * feed the next title.
 */
#include "game/games/time_trial.h"

#include <ostream>

#include "game/games/play.h"
#include "qe6/screens/report.h"
#include "qe6/text/qe6colours_unix.h"

namespace qe6game {

bool game_time_trial(qe6::ApplicationStateT& state, qe6::Deck& set,
                     const World& world, orrel::Terminal& terminal, bool shuffle,
                     const qe6::RomajiIndex& index) {
  qe6::TimeTrialT& trial = state.TimeTrial;
  // A second game in one run reports and saves only its own answers.
  trial.Success = trial.Failure = trial.Total = 0;
  trial.Results.clear();
  trial.Session = state.Session.Id;
  AnswerPrompt answer(&terminal);

  const int64_t size = begin_game(state, set, world, shuffle);
  trial.Total = size;

  for (const qe6::CardRef& card : set) {
    const qe6::DateTime start = world.clock->Now();
    answer.prompt.Title = qe6::ResultCounters(trial.Success, trial.Failure, size, world.colours);
    int64_t face = card_face(state.Settings, *world.random);
    answer.prompt.Text = card_text(state, *card, world.TerminalRows(), &face);
    world.DiscardTypedAhead();  // only what is typed for this card answers it
    // Compared by address, so an equal card earlier in the deck is not taken for the last; the
    // loop must bind by reference for this.
    const std::optional<CardAnswer> given = ask_card(answer, *card, &card == &set.back(), world);
    // The trial keeps the answers given so far, while Session.End stays as it was.
    if (!given) return false;
    record_answer(trial, card, qe6::Sub(world.clock->Now(), start), *given, face);
    show_verdict(*given, *card, index, world);
  }
  state.Session.End = world.clock->Now();
  return true;
}

}  // namespace qe6game

#include "game/time_trial.h"

#include <ostream>

#include "game/play.h"
#include "qe6/qe6colours_unix.h"

namespace qe6game {

bool game_time_trial(qe6::ApplicationStateT& state, qe6::Deck& set,
                     const World& world, orrel::Terminal& terminal, bool shuffle) {
  qe6::TimeTrialT& trial = state.TimeTrial;
  // A second game in one run reports and saves only its own answers.
  trial.Success = trial.Failure = trial.Total = 0;
  trial.Results.clear();
  trial.Session = state.Session.Id;
  AnswerPrompt answer(&terminal);

  if (shuffle) shuffle_deck(set, *world.random);
  const int64_t size = static_cast<int64_t>(set.size());
  start_screen(size, world);
  trial.Total = size;
  state.Session.Start = world.clock->Now();

  for (const qe6::CardRef& card : set) {
    qe6::TimeTrialResultT result;
    const qe6::DateTime start = world.clock->Now();
    answer.prompt.Title = counter_lines(trial.Success, trial.Failure, size);
    answer.prompt.Text = card_text(state, *card, world.terminal_rows ? world.terminal_rows() : 0);
    answer.prompt.RegexMatch = answer_pattern(*card);

    auto [input, err] = answer.handler->ExecuteMenu(0, qe6::PS1);
    if (err && err->Code == orrel::END_OF_INPUT) return false;
    // The game is complete: from here until it is saved, closing the
    // window must not lose it.
    if (world.signals && &card == &set.back()) world.signals->Hold();
    result.Character = card;
    result.Duration = qe6::Sub(world.clock->Now(), start);
    result.Result = !err;
    result.Input = input;
    trial.Results[card.get()] = result;
    show_verdict(result.Result, *card, world);
    ++(result.Result ? trial.Success : trial.Failure);
  }
  state.Session.End = world.clock->Now();
  return true;
}

}  // namespace qe6game

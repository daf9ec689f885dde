/*
 * Runs a lesson as a queue that starts with the new and due cards shuffled together and ends when
 * it is empty. Each turn takes the front card, asks it, records the answer and puts a new card
 * back while it still lacks right answers. Input that ends midway returns false, with the trial
 * partly filled and Total still zero.
 */
#include "game/games/lesson.h"

#include <deque>
#include <map>

#include "game/games/play.h"
#include "qe6/screens/report.h"

namespace qe6game {

bool game_lesson(qe6::ApplicationStateT& state, const qe6::Deck& fresh, const qe6::Deck& due,
                 const World& world, orrel::Terminal& terminal, const qe6::RomajiIndex& index) {
  qe6::TimeTrialT& trial = state.TimeTrial;
  trial.Success = trial.Failure = trial.Total = 0;
  trial.Results.clear();
  trial.Session = state.Session.Id;
  AnswerPrompt answer(&terminal);

  qe6::Deck deck = fresh;
  deck.insert(deck.end(), due.begin(), due.end());
  std::map<const qe6::FlashCardT*, int> rights;
  for (const qe6::CardRef& card : fresh) rights[card.get()] = 0;
  begin_game(state, deck, world, /*shuffle=*/true);
  std::deque<qe6::CardRef> queue(deck.begin(), deck.end());
  while (!queue.empty()) {
    const qe6::CardRef card = queue.front();
    queue.pop_front();
    const qe6::DateTime start = world.clock->Now();
    const int64_t asked = trial.Success + trial.Failure;
    // The total counts the askings known so far and grows as cards return: with 5 new cards the
    // first turn shows 5 and the second 6, since the first card went back.
    answer.prompt.Title = qe6::ResultCounters(
        trial.Success, trial.Failure, asked + 1 + static_cast<int64_t>(queue.size()),
        world.colours);
    int64_t face = card_face(state.Settings, *world.random);
    answer.prompt.Text = card_text(state, *card, world.TerminalRows(), &face);
    world.DiscardTypedAhead();  // only what is typed for this card answers it
    // Whether this card is the last cannot be told before its answer: the
    // signals are held once the queue is empty.
    const std::optional<CardAnswer> given = ask_card(answer, *card, /*last=*/false, world);
    if (!given) return false;
    record_answer(trial, card, qe6::Sub(world.clock->Now(), start), *given, face);
    // Right answers need not be consecutive: right, wrong, right is enough. Due cards are not in
    // rights, so they do not return.
    auto fresh_card = rights.find(card.get());
    if (fresh_card != rights.end() && (fresh_card->second += given->right) < kLessonRights)
      queue.push_back(card);
    if (queue.empty() && world.signals) world.signals->Hold();
    show_verdict(*given, *card, index, world);
  }
  trial.Total = trial.Success + trial.Failure;
  state.Session.End = world.clock->Now();
  return true;
}

}  // namespace qe6game

// The entries that steer a learner's practice by the model of the history:
// the kana chart, your progress, the review of what is due and the drill
// of look-alikes.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>

#include "game/games/deck.h"
#include "game/program/qe6game.h"
#include "qe6/model/due.h"
#include "qe6/model/history.h"
#include "qe6/model/kana_chart.h"
#include "qe6/model/look_alike_deck.h"
#include "qe6/model/memory.h"
#include "qe6/screens/kana_chart.h"
#include "qe6/screens/progress.h"
#include "qe6/store/look_alikes.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/utf8.h"

namespace qe6game {

Exit Program::ViewKanaChart() {
  // A set file changed while qe6 runs is named, and the chart is not
  // shown; the learner stays in the menu.
  auto [deck, cards_err] = CardsOf(DiscoveredSets(), state.Settings.Advanced);
  if (cards_err) {
    say_set_file_error(*cards_err, *world.err);
    return std::nullopt;
  }
  // An answers file that cannot be read has said so; the chart shows the
  // kana without their recall then.
  const qe6::Result<qe6::HistoryModel> history =
      qe6::LoadHistory(state.DataDir, deck, {}, *world.err, state.FoldCache);
  qe6::StatisticsPrintKanaChart(qe6::StatisticsKanaChart(deck, history, world.clock->Now()),
                                *world.out, world.colours);
  return std::nullopt;
}

Exit Program::ViewProgress() {
  // The deck of the overview: every set, its advanced cards by the setting.
  std::optional<qe6::Deck> deck = StatisticsDeck(DiscoveredSets());
  if (!deck) return std::nullopt;
  auto [history, err] =
      qe6::LoadHistory(state.DataDir, *deck, {.progress = true}, *world.err, state.FoldCache);
  if (err) {
    *world.err << "Loading statistics from file failed.\n";
    return std::nullopt;
  }
  qe6::StatisticsPrintProgress(qe6::StatisticsProgressData(history, world.clock->Now()),
                               *world.out);
  return std::nullopt;
}

std::optional<qe6::Deck> Program::DueDeck() {
  std::optional<qe6::Deck> deck = SwitchedOnDeck();
  if (!deck) return std::nullopt;
  std::optional<qe6::HistoryModel> history = ModelledHistory(*deck, "to tell what is due", "");
  if (!history) return std::nullopt;
  const qe6::DueCards due =
      qe6::DueCardsOf(history->records, qe6::RecallsNow(history->records, world.clock->Now()));
  if (due.due.empty()) {
    if (due.known == 0) {
      *world.out << "Nothing is due: you have not answered any of the cards you play yet.\n";
    } else {
      const qe6::FlashCardT& next = *(*deck)[due.first];
      *world.out << qe6::WrapWords("Nothing is due now; the next card falls due " +
                                   qe6::DueTimeText(qe6::LocalDateTime(due.first_due, 0)) +
                                   ": " + qe6::Printable(next.Character) + " of " +
                                   qe6::PrintableCell(next.Set) + ".")
                 << "\n";
    }
    return std::nullopt;
  }
  qe6::Deck review;
  for (size_t place : qe6::ReviewPlaces(due.due)) review.push_back((*deck)[place]);
  return review;
}

qe6::Result<qe6::LookAlikeGroups> Program::LookAlikeTable(std::string* file) {
  // The learner's own table when there is one, else the one that came with
  // qe6.
  std::string table = qe6::PathJoin({state.DataDir, qe6::kLookAlikesFile});
  struct stat st;
  if (lstat(table.c_str(), &st) != 0 && errno == ENOENT)
    table = world.look_alikes ? world.look_alikes() : "";
  *file = table;
  if (table.empty()) return {.error = qe6::Error{"no look-alike table came with qe6"}};
  return qe6::ReadLookAlikes(table);
}

std::optional<qe6::Deck> Program::LookAlikeDrillDeck() {
  auto [cards, cards_err] = CardsOf(DiscoveredSets(), state.Settings.Advanced);
  if (cards_err) {
    say_set_file_error(*cards_err, *world.err);
    return std::nullopt;
  }
  std::ostringstream messages;
  auto [history, err] = qe6::LoadHistory(state.DataDir, cards, {.confusions = true}, messages,
                                        state.FoldCache);
  if (history.confusions_unread) {
    // The answers were read: the drill goes by the weakest cards.
    *world.err << "qe6: couldn't read "
               << qe6::Printable(qe6::PathJoin({state.DataDir, qe6::kMistakesFile})) << " ("
               << qe6::Printable(history.confusions_unread->message)
               << "): the drill goes by your weakest cards.\n";
  } else if (err) {
    *world.err << "Couldn't read your answers for the drill (" << qe6::Printable(err->message)
               << ").\n";
    return std::nullopt;
  }
  if (history.sessions_unread) {
    // No recall: without mix-ups the weakest cards are taken in set order.
    *world.err << "Couldn't read your sessions for the drill ("
               << qe6::Printable(history.sessions_unread->message)
               << "): without mix-ups, its cards come in set order.\n";
  }
  // Without a table the mix-ups alone make the drill.
  std::string table;
  const qe6::Result<qe6::LookAlikeGroups> groups = LookAlikeTable(&table);
  if (groups.error) {
    *world.err << "qe6: couldn't read the look-alike table ("
               << qe6::Printable(groups.error->message)
               << "): the drill goes by your mix-ups alone.\n";
  }
  // For a learner who has mixed nothing up yet: the cards among them that a
  // game deals, those of the sets switched on, without the families off.
  const std::set<std::string> on_sets = enabled_set_names(menus.PRACTICE_SET_CALLBACKS);
  qe6::Deck on;
  std::copy_if(cards.begin(), cards.end(), std::back_inserter(on),
               [&](const qe6::CardRef& card) { return on_sets.count(card->Set) > 0; });
  drop_disabled_families(state.Settings, &on);
  std::set<const qe6::FlashCardT*> dealt;
  for (const qe6::CardRef& card : on) dealt.insert(card.get());
  std::vector<bool> switched_on;
  for (const qe6::CardRef& card : cards) switched_on.push_back(dealt.count(card.get()) > 0);

  const qe6::LookAlikeDeck drill =
      qe6::LookAlikeDeckOf(cards, qe6::RecallsNow(history.records, world.clock->Now()),
                           history.confusions, groups.value, switched_on);
  if (drill.cards.empty() && on.empty()) {
    *world.err << "You have not selected any sets!\n" << kHowToBegin;
    return std::nullopt;
  }
  if (drill.cards.empty()) {
    std::string why = "Nothing to drill yet: you have mixed nothing up, and ";
    if (groups.error) {
      why += "there is no look-alike table to go by";
    } else if (groups.value.empty()) {
      why += qe6::Printable(table) + " holds no group of look-alikes";
    } else {
      why += "no card of the sets you play has a look-alike";
    }
    *world.out << qe6::WrapWords(why + ".") << "\n";
    return std::nullopt;
  }
  return drill.cards;
}

}  // namespace qe6game

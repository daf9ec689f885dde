// The views of the history: a set's totals, the overview, the after-image
// games, the kana chart and the learner's progress. Each loads the one
// model of the history for its deck and hands it to its screen.

#include <ostream>

#include "game/games/after_image.h"
#include "game/games/deck.h"
#include "game/program/qe6game.h"
#include "qe6/model/after_image_history.h"
#include "qe6/model/history.h"
#include "qe6/model/kana_chart.h"
#include "qe6/model/overview_data.h"
#include "qe6/model/totals.h"
#include "qe6/screens/after_image.h"
#include "qe6/screens/kana_chart.h"
#include "qe6/screens/overview.h"
#include "qe6/screens/progress.h"
#include "qe6/screens/report.h"

namespace qe6game {

Exit Program::ViewSetStatistics(int64_t id) {
  std::optional<qe6::Deck> deck = dealer.StatisticsDeck({menus.STATISTICS_SET_CALLBACKS.at(id)});
  if (!deck) return EXIT_ERR_CREATE_STATS_SET;
  if (qe6::StatisticsResultsFromFile(state, *deck, qe6::STATS_LOAD_TIME_TRIAL, *world.err)) {
    *world.err << "Loading statistics from file failed.\n";
  } else {
    qe6::StatisticsDisplayTimeTrialTotals(
        qe6::StatisticsTimeTrialTotalsForSet(state, *deck), *world.out);
  }
  return std::nullopt;
}

void Program::ViewAfterImage() {
  // A file that cannot be read has said so; nothing is shown then.
  auto [history, err] = qe6::StatisticsAfterImageHistory(state.DataDir, kFlashStartMs, *world.err, state.FoldCache);
  if (!err) qe6::StatisticsPrintAfterImageHistory(history, *world.out);
}

Exit Program::ViewOverview() {
  // Every card, read once: the advanced ones too, among which a typed text
  // is looked up as a miss line looks it up.
  std::optional<qe6::Deck> every = dealer.StatisticsDeck(dealer.FoundSets(), /*advanced=*/true);
  if (!every) return EXIT_ERR_CREATE_STATS_SET;
  qe6::Deck deck = *every;
  if (!state.Settings.Advanced)
    std::erase_if(deck, [](const qe6::CardRef& card) { return card->Advanced; });
  auto [history, err] = qe6::LoadHistory(state.DataDir, deck,
                                          {.months = true, .confusions = true}, *world.err,
                                          state.FoldCache);
  if (err) {
    *world.err << "Loading statistics from file failed.\n";
    return std::nullopt;
  }
  const qe6::RomajiIndex index(std::move(*every));
  qe6::StatisticsPrintOverview(
      qe6::StatisticsOverviewData(deck, history, world.clock->Now(), &index), *world.out);
  return std::nullopt;
}

Exit Program::ViewKanaChart() {
  // A set file changed while qe6 runs is named, and the chart is not
  // shown; the learner stays in the menu.
  auto [deck, cards_err] = dealer.CardsOf(dealer.FoundSets(), state.Settings.Advanced);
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
  std::optional<qe6::Deck> deck = dealer.StatisticsDeck(dealer.FoundSets());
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

}  // namespace qe6game

// The save of a finished game, with the messages players know, and the
// summary of the last session at start-up.

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "game/program/qe6game.h"
#include "qe6/store/stats_write.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"

namespace qe6game {

using qe6::COLOURS;

int64_t print_last_session_summary(const qe6::ApplicationStateT& state, std::ostream& out) {
  int64_t last_session_id = -1;
  for (const auto& [id, session] : state.StatisticsSessions) {
    if (id > last_session_id) last_session_id = id;
  }
  if (last_session_id == -1) {
    // No line end: the main menu's header starts with one.
    out << "When you've played a game, your last attempt will show up here.";
    return last_session_id;
  }
  const qe6::SessionT& session = state.StatisticsSessions.at(last_session_id);
  // A clock set back between the start and the end: no time, not a negative one.
  const qe6::Duration took = std::max<qe6::Duration>(0, qe6::Sub(session.End, session.Start));
  out << "Your last session was at " << qe6::Printable(qe6::DateTimeText(session.Start))
      << " with id " << session.Id << ".\n";
  if (session.Game == APP_GAME_TIME_TRIAL) {
    auto it = state.StatisticsTimeTrial.find(last_session_id);
    if (it == state.StatisticsTimeTrial.end()) return last_session_id;
    const qe6::TimeTrialT& game = it->second;
    const std::string& colour =
        COLOURS.at(game.Success < game.Failure ? "RED" : "GREEN");
    out << "You played time trial!\nThe score was " << colour << game.Success
        << COLOURS.at("CLEAR") << " / " << game.Total << ", and it took you "
        << qe6::DurationText(took) << ".\n";
  } else if (session.Game == APP_GAME_AFTER_IMAGE) {
    auto it = state.StatisticsAfterImage.find(last_session_id);
    if (it == state.StatisticsAfterImage.end()) return last_session_id;
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%f", static_cast<double>(took) / 1e9);
    out << "You played after image!\nThe score was " << it->second.score
        << " / " << it->second.max << ", and it took you " << seconds << "s.\n";
  }
  return last_session_id;
}

Exit save_statistics(qe6::ApplicationStateT& state, int64_t game, int64_t* last_session_id,
                     const qe6::LockWait& wait, std::ostream& out, std::ostream& err) {
  auto failure = qe6::StatisticsSave(state, StatisticsLoadOf(game), *last_session_id, wait, err);
  if (!failure) {
    *last_session_id = state.Session.Id;
    out << "Statistics written to disk.\n";
    return 0;
  }
  // The message that players know stays on standard output; why it failed,
  // which file and which step, goes to standard error.
  err << "qe6: the game was not saved: " << qe6::Printable(failure->error.message) << "\n";
  switch (failure->step) {
    case qe6::SaveStep::kSessionIds:
      out << "Every session id is taken: this game cannot be saved.\n";
      return std::nullopt;
    case qe6::SaveStep::kSession:
      out << "Error occurred writing session to file!\n";
      return std::nullopt;  // back to the menu the game was started from
    case qe6::SaveStep::kGame:
      out << "Error occurred writing game to file!\n";
      return EXIT_ERR_SAVE_GAME;
    case qe6::SaveStep::kResults:
      // The message's spelling is the one players and scripts have seen.
      out << "Error occured writing game results to file!\n";
      return EXIT_ERR_SAVE_GAME;
    case qe6::SaveStep::kMistakes:
      out << "Error occurred writing mistakes to file!\n";
      return EXIT_ERR_SAVE_GAME;
    case qe6::SaveStep::kFinish:
      out << "Error occurred finishing the save: nothing of the game was kept!\n";
      return EXIT_ERR_SAVE_GAME;
  }
  return EXIT_ERR_SAVE_GAME;
}

}  // namespace qe6game

// The qe6 program: start-up, the main loop and its dispatch (qe6game.cc),
// the rounds of a game (rounds.cc), the views of the history (views.cc),
// the save of a game and the summary of the last (save.cc), the path of new
// kana (learn.cc); and the code enumerations every game record uses.

#ifndef GAME_PROGRAM_QE6GAME_H_
#define GAME_PROGRAM_QE6GAME_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/world/exit_codes.h"
#include "game/games/deal.h"
#include "game/menus/menu_tree.h"
#include "game/world/world.h"
#include "orrel/orrel.h"
#include "qe6/model/confusions.h"
#include "qe6/model/history.h"
#include "qe6/model/kana_path.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// Code enumerations. DO NOT CHANGE THESE VALUES: they are stored in the
// statistics files.
inline constexpr int64_t APP_LANG_JAP = 0;
inline constexpr int64_t APP_LANG_KOR = 1;
inline constexpr int64_t APP_LANG_MAX = 2;
inline constexpr int64_t APP_SESS_CHAR = 0;
inline constexpr int64_t APP_SESS_WORD = 1;
inline constexpr int64_t APP_SESS_MAX = 2;
inline constexpr int64_t APP_GAME_TIME_TRIAL = 0;
inline constexpr int64_t APP_GAME_AFTER_IMAGE = 1;
inline constexpr int64_t APP_GAME_MAX = 2;

// The statistics selector of a game's record.
inline int64_t StatisticsLoadOf(int64_t game) {
  return game == APP_GAME_AFTER_IMAGE ? qe6::STATS_LOAD_AFTER_IMAGE : qe6::STATS_LOAD_TIME_TRIAL;
}

// Prepares a freshly made state: zero counts, empty maps, the version.
void init_application_state(qe6::ApplicationStateT& state);

// Appends the session, its game (APP_GAME_TIME_TRIAL or
// APP_GAME_AFTER_IMAGE) and a time trial's answers to the statistics files,
// all or nothing, giving the session the next free id (after the newest of
// the file and `*last_session_id`, which becomes the saved id), waiting for
// the lock as long as it takes (said on `err`). Returns the
// status to end with (0 saved, EXIT_ERR_SAVE_GAME game or answers not
// written), or none when nothing could be saved from the session row on:
// the player is back in the menu then.
Exit save_statistics(qe6::ApplicationStateT& state, int64_t game, int64_t* last_session_id,
                     const qe6::LockWait& wait, std::ostream& out, std::ostream& err);

// Prints the summary of the newest of the state's loaded sessions (its
// start, the game played, score and time), or the line for a first run;
// gives that session's id, or -1.
int64_t print_last_session_summary(const qe6::ApplicationStateT& state, std::ostream& out);

// One run of the program.
class Program {
 public:
  explicit Program(const World& world);

  // Start-up, then the main loop; returns the exit status.
  int Run();

 private:
  // The steps of a run, in the order Run takes them.
  Exit StartUp();
  Exit MainLoop();

  World world;
  orrel::Terminal terminal;
  qe6::ApplicationStateT state;
  MenuTree menus;
  CardDealer dealer{state, world, menus.sets, menus.PRACTICE_SET_CALLBACKS};
  std::unique_ptr<orrel::OptionMenuHandler> menu_handler;
  int64_t last_session_id = -1;
  bool save_failed = false;  // a game of this run could not be saved

  // The input has ended: the status to end with.
  int EndOfInput();
  // Marks the sets and the options as the settings are: at the start, and
  // after every change, which may bring in another window's changes (a set
  // whose name another set shares keeps this window's switch then).
  void ShowSettings(bool start = false);
  // Acts on one chosen id; may change the menu to run next.
  Exit Dispatch(int64_t callback_event, int64_t* next_menu);
  // One game (APP_GAME_TIME_TRIAL or APP_GAME_AFTER_IMAGE): deck, session,
  // play, report and save.
  struct Round {
    bool saved = false;
    Exit status;
    qe6::Deck missed;  // the cards answered wrong, in the order asked
  };
  // `given`: the cards to play instead of a new deck (shuffled): the misses
  // again, what is due, the look-alikes. `lesson`: a lesson's drill of its
  // new cards and the due ones instead (a time trial).
  Round PlayRound(int64_t game, const qe6::Deck* given = nullptr,
                  const LessonDeck* lesson = nullptr);
  // Deals the deck of a round of a game that is not played on a new deck:
  // none, having said why, when there is nothing to play.
  using Dealer = std::function<std::optional<qe6::Deck>()>;
  // "play time trial" or "play after image" (without a `deal`), the review
  // or the drill: one round, or with infini-practice round after round (or
  // the misses of the last one again) until the player goes back to the
  // main menu.
  Exit PlayGame(int64_t game, int64_t* next_menu, const Dealer& deal = nullptr);
  // A set's "view" entry: the per-card totals of that set.
  Exit ViewSetStatistics(int64_t id);
  // "for all sets ->" of after image: the recorded games.
  void ViewAfterImage();
  // "for all sets ->" of the time trial: the overview of every set.
  Exit ViewOverview();
  // The chart of every discovered set's kana and their recall.
  Exit ViewKanaChart();
  // "your progress ->": the pictures of the learner's progress.
  Exit ViewProgress();

  // "learn new kana ->": where the learner stands on the path, and its menu
  // of a lesson, a review of the rows learnt, and back.
  Exit LearnNewKana(int64_t* next_menu);
  // The lesson of the row after the rows introduced: each new kana shown,
  // then the drill of the row with the due cards of the rows before.
  Exit PlayLesson(const qe6::KanaPath& path, const qe6::PathStanding& standing);
  // The line under the streak at start-up, from the fold's cache alone:
  // left out when the cache does not hold the path's cards, or the path
  // was never opened.
  // `reading`: start-up's reading of the cache.
  void SayPathAtStartUp(const qe6::FoldCachePart& reading);
  bool path_told = false;  // the path's unknown names have been said
};

}  // namespace qe6game

#endif  // GAME_PROGRAM_QE6GAME_H_

#include "game/program/qe6game.h"

#include <ostream>

#include "game/menus/families.h"
#include "game/menus/set_menus.h"
#include "game/menus/settings.h"
#include "qe6/model/startup.h"
#include "qe6/model/streak.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/stats_write.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"

namespace qe6game {

// Shown after the version in the welcome line.
constexpr char kMaker[] = "the qe6 developers";

void init_application_state(qe6::ApplicationStateT& state) {
  state.TimeTrial.Success = 0;
  state.TimeTrial.Failure = 0;
  state.TimeTrial.Total = 0;
  state.Session.Vers = qe6::QE_6_VERSION;
  // The maps of the records exist from construction on and start empty.
}

Program::Program(const World& w)
    : world(w), terminal(*w.in, *w.out) {}

int Program::Run() {
  init_application_state(state);
  if (Exit status = StartUp()) return *status;
  if (Exit status = MainLoop()) return *status;
  return 0;
}

Exit Program::StartUp() {
  std::ostream& out = *world.out;
  out << "Welcome to\n" << qe6::ASCII << "\n\nversion " << qe6::QE_6_VERSION
      << " by " << kMaker << ".\n";
  const std::optional<std::string> data_dir =
      qe6::DataDirectory(world.home, world.xdg_data_home);
  if (!data_dir) {
    out << "Couldn't obtain your home directory! Exiting...\n";
    out.flush();
    return EXIT_ERR_HOME_DIR;
  }
  state.DataDir = *data_dir;
  state.FoldCache =
      qe6::FoldCachePath(world.home, world.xdg_cache_home, state.DataDir).value_or("");
  // A fresh account may have no ~/.local/share yet.
  qe6::MaybeError unusable = qe6::MakeDirectories(state.DataDir, 0755);
  if (!unusable) unusable = qe6::StatisticsEnsureNeededFiles(state);
  if (unusable) {
    *world.err << "qe6: " << qe6::Printable(unusable->message) << "\n"
               << "Couldn't make the required statistics files. Exiting...\n";
    return EXIT_ERR_MAKE_STATS_FILES;
  }
  // The sets are reported in their place below, but known now: a start that
  // is going to stop at them changes no statistics file. On the way to the
  // menu, what a save or an append cut short left behind is set right first.
  if (world.xdg_data_dirs) {
    state.SetsDir = fallback_sets_dir(state.DataDir,
                                      qe6::SystemDataDirectories(*world.xdg_data_dirs));
  }
  FoundSets sets = discover_sets(state);
  const qe6::DateTime started = world.clock->Now();
  if (sets.ok()) {
    out.flush();  // the repair may wait for the lock
    if (qe6::MaybeError gave_up =
            qe6::StatisticsRepairFiles(state, started.Unix, LockWaitOf(world), *world.err)) {
      *world.err << "qe6: " << qe6::Printable(gave_up->message)
                 << " (a qe6 stopped in the middle of a save?). Exiting...\n";
      return EXIT_ERR_MAKE_STATS_FILES;
    }
  }
  // A file that cannot be loaded has said so and leaves its map empty.
  // The sessions file is read once: its last rows loaded, and the day of
  // every row taken for the streak.
  const qe6::Startup startup =
      qe6::LoadStartup(state, qe6::LocalDay(started), 10, *world.out, *world.err);
  const qe6::DayStreak& streak = startup.streak;

  (void)settings_from_file(state);  // a damaged file leaves the defaults
  if (Exit status = setup_set_menus(state, std::move(sets), menus, *world.err)) return status;
  if (!state.SetsDir.empty()) {
    out << qe6::WrapWords("Playing the sets that came with qe6, from " +
                          qe6::Printable(state.SetsDir) + " (qe6 --install-sets copies them into " +
                          qe6::Printable(qe6::PathJoin({state.DataDir, "sets"})) +
                          ", for you to edit).")
        << "\n";
  }

  auto [handler, err] = orrel::NewOptionHandler(256, &terminal);
  menu_handler = std::move(handler);
  (void)err;  // a queue of 256 in a fresh handler cannot fail
  (void)menu_handler->RegisterMenu(&menus.MENU_MAIN);  // ids are distinct

  last_session_id = print_last_session_summary(state, *world.out);
  if (last_session_id != -1 && streak.any)
    *world.out << qe6::DayStreakText(streak) << "\n";
  // The first run's summary leaves its line open for the menu.
  if (last_session_id != -1 && startup.cache) SayPathAtStartUp(*startup.cache);
  ShowSettings(/*start=*/true);
  return std::nullopt;
}

void Program::ShowSettings(bool start) {
  restore_set_marks(menus, *menu_handler, state.Settings, /*keep_shared=*/!start);
  restore_option_marks(*menu_handler, state.Settings);
}

Exit Program::MainLoop() {
  int64_t next_menu = MENU_ID_MAIN;
  for (;;) {
    auto [callback_event, err] =
        menu_handler->ExecuteMenu(next_menu, qe6::PS1, /*returnControl=*/true);
    if (err && err->Code == orrel::END_OF_INPUT) return EndOfInput();
    if (Exit status = Dispatch(callback_event, &next_menu)) return status;
  }
}

int Program::EndOfInput() {
  *world.out << "\n";
  world.out->flush();
  // A script must be able to tell that a game was lost.
  return save_failed ? EXIT_ERR_SAVE_GAME : 0;
}

Exit Program::Dispatch(int64_t callback_event, int64_t* next_menu) {
  if (menus.PRACTICE_SET_CALLBACKS.count(callback_event)) {
    set_toggle(callback_event, menus, state, LockWaitOf(world), *world.err);
    ShowSettings();
    return std::nullopt;
  }
  if (menus.STATISTICS_SET_CALLBACKS.count(callback_event)) {
    return ViewSetStatistics(callback_event);
  }
  if (is_option_id(callback_event)) {
    option_toggle(callback_event, state, LockWaitOf(world), *world.err);
    ShowSettings();
    return std::nullopt;
  }
  switch (callback_event) {
    case ACTN_ID_BACK_TO_MAIN:
      *next_menu = MENU_ID_MAIN;
      break;
    case MENU_ID_PRACTICE:
    case MENU_ID_SETTINGS:
    case MENU_ID_STATS_TIME_TRIAL:
    case MENU_ID_STATS_AFTER_IMAGE:
      *next_menu = callback_event;
      break;
    case ACTN_ID_CONFIGURE_FAMILIES:
      if (!configure_families(state, menus, terminal, LockWaitOf(world), *world.err))
        return EndOfInput();
      ShowSettings();
      break;
    case ACTN_ID_GAME_TIME_TRIAL:
      return PlayGame(APP_GAME_TIME_TRIAL, next_menu);
    case ACTN_ID_GAME_AFTER_IMAGE:
      return PlayGame(APP_GAME_AFTER_IMAGE, next_menu);
    case OPTION_ID_STATS_TIME_TRIAL_VIEW_ALL:
      return ViewOverview();
    case OPTION_ID_STATS_AFTER_IMAGE_VIEW_ALL:
      ViewAfterImage();
      break;
    case ACTN_ID_KANA_CHART:
      return ViewKanaChart();
    case ACTN_ID_PROGRESS:
      return ViewProgress();
    case ACTN_ID_GAME_REVIEW_DUE:
      return PlayGame(APP_GAME_TIME_TRIAL, next_menu, [this] { return dealer.DueDeck(); });
    case ACTN_ID_GAME_LOOK_ALIKES:
      return PlayGame(APP_GAME_TIME_TRIAL, next_menu, [this] { return dealer.LookAlikeDrillDeck(); });
    case ACTN_ID_LEARN_NEW_KANA:
      return LearnNewKana(next_menu);
    default:
      break;  // entries that lead nowhere yet, and -1
  }
  return std::nullopt;
}

}  // namespace qe6game

#include "game/program/qe6game.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "game/games/after_image.h"
#include "game/games/deck.h"
#include "game/menus/families.h"
#include "game/games/lesson.h"
#include "game/menus/set_menus.h"
#include "game/menus/settings.h"
#include "game/games/time_trial.h"
#include "qe6/model/after_image_history.h"
#include "qe6/model/history.h"
#include "qe6/model/overview_data.h"
#include "qe6/model/startup.h"
#include "qe6/model/streak.h"
#include "qe6/store/fold_cache.h"
#include "qe6/model/totals.h"
#include "qe6/screens/after_image.h"
#include "qe6/screens/overview.h"
#include "qe6/screens/report.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/stats_write.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"

namespace qe6game {

using qe6::COLOURS;

// The id of "retry the misses ->" in the infini-practice menu, beside
// "next round ->" (0) and "back to main".
constexpr int64_t kRetryMisses = 2;

// Shown after the version in the welcome line.
constexpr char kMaker[] = "the qe6 developers";

namespace {

// The statistics selector of a game's record.
int64_t StatisticsLoadOf(int64_t game) {
  return game == APP_GAME_AFTER_IMAGE ? qe6::STATS_LOAD_AFTER_IMAGE : qe6::STATS_LOAD_TIME_TRIAL;
}

}  // namespace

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
      return PlayGame(APP_GAME_TIME_TRIAL, next_menu, [this] { return DueDeck(); });
    case ACTN_ID_GAME_LOOK_ALIKES:
      return PlayGame(APP_GAME_TIME_TRIAL, next_menu, [this] { return LookAlikeDrillDeck(); });
    case ACTN_ID_LEARN_NEW_KANA:
      return LearnNewKana(next_menu);
    default:
      break;  // entries that lead nowhere yet, and -1
  }
  return std::nullopt;
}

std::optional<qe6::Deck> Program::SwitchedOnDeck() {
  auto [deck, err] = create_phonetic_set(state.Settings, menus.PRACTICE_SET_CALLBACKS);
  if (err) {
    say_set_file_error(*err, *world.err);
    return std::nullopt;
  }
  drop_disabled_families(state.Settings, &deck);
  if (deck.empty()) {
    *world.err << "You have not selected any sets!\n" << kHowToBegin;
    return std::nullopt;
  }
  return deck;
}

std::optional<qe6::Deck> Program::GameDeck(bool* drawn) {
  *drawn = false;
  std::optional<qe6::Deck> deck = SwitchedOnDeck();
  if (!deck || !state.Settings.WeightWorst) return deck;
  std::optional<qe6::HistoryModel> history =
      ModelledHistory(*deck, "for weight-worst", ": every card comes once");
  if (!history) return deck;
  *drawn = true;
  return weighted_draw(*deck, weight_worst_weights(history->records, world.clock->Now()),
                       weight_worst_size(deck->size()), *world.random);
}

std::optional<qe6::HistoryModel> Program::ModelledHistory(const qe6::Deck& deck,
                                                          const char* purpose,
                                                          const char* instead) {
  std::ostringstream messages;  // the passes' own lines would say too much
  auto [history, err] =
      qe6::LoadHistory(state.DataDir, deck, {.only_with_memory = true}, messages,
                        state.FoldCache);
  if (!history.sessions_unread && !err) return history;
  const qe6::Error& why = history.sessions_unread ? *history.sessions_unread : *err;
  *world.err << "Couldn't read your " << (history.sessions_unread ? "sessions" : "answers")
             << " " << purpose << " (" << qe6::Printable(why.message) << ")" << instead
             << ".\n";
  return std::nullopt;
}

Program::Round Program::PlayRound(int64_t game, const qe6::Deck* given, const Lesson* lesson) {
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
    deck = given ? std::optional(*given) : GameDeck(&drawn);
  }
  if (!deck) return {.saved = false, .status = std::nullopt, .missed = {}};
  const qe6::RomajiIndex index = EveryCardByRomaji();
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
    orrel::OptionMenu next_round{.Id = 0, .Title = "next round ->",
                                 .Submenus = std::nullopt, .Marked = false};
    orrel::OptionMenu retry_misses{.Id = kRetryMisses, .Title = "retry the misses ->",
                                   .Submenus = std::nullopt, .Marked = false};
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

qe6::Result<qe6::Deck> Program::CardsOf(const std::vector<const qe6::SetMetadata*>& sets,
                                        bool advanced) {
  // Copies switched on for this deck alone: the player's choice for play
  // stays as it is.
  std::vector<qe6::SetMetadata> on;
  for (const qe6::SetMetadata* set : sets) {
    on.push_back(*set);
    on.back().Enabled = true;
  }
  std::map<int64_t, qe6::SetMetadata*> table;
  for (size_t i = 0; i < on.size(); ++i) table[static_cast<int64_t>(i)] = &on[i];
  qe6::ApplicationSettingsT settings = state.Settings;
  settings.Advanced = advanced;
  return create_phonetic_set(settings, table);
}

std::vector<const qe6::SetMetadata*> Program::DiscoveredSets() const {
  std::vector<const qe6::SetMetadata*> all;
  for (const auto& set : menus.sets) all.push_back(set.get());
  return all;
}

qe6::RomajiIndex Program::EveryCardByRomaji() {
  auto [cards, err] = CardsOf(DiscoveredSets(), /*advanced=*/true);
  if (!err) return qe6::RomajiIndex(std::move(cards));
  *world.err << "Couldn't read the sets to tell whose romaji a miss is ("
             << qe6::Printable(err->message) << "): a miss says only what was typed.\n";
  return qe6::RomajiIndex();
}

std::optional<qe6::Deck> Program::StatisticsDeck(const std::vector<const qe6::SetMetadata*>& sets,
                                                 std::optional<bool> advanced) {
  auto [deck, err] = CardsOf(sets, advanced.value_or(state.Settings.Advanced));
  if (err) {
    // The stray quote is part of the message as players know it.
    *world.err << "Couldn't create set for statistics!'\n";
    return std::nullopt;
  }
  return deck;
}

Exit Program::ViewSetStatistics(int64_t id) {
  std::optional<qe6::Deck> deck = StatisticsDeck({menus.STATISTICS_SET_CALLBACKS.at(id)});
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
  std::optional<qe6::Deck> every = StatisticsDeck(DiscoveredSets(), /*advanced=*/true);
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

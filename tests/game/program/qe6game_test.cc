/*
 * Checks the program around the games from the outside: resetting its state, the summary of the
 * last session, whole runs of Program, and saving a finished game. The start-up tests lay out a
 * scratch home directory first, point a FakeWorld at it, run the program on scripted input, and
 * then look at its status and what it printed. The save tests need the statistics files in place
 * before save_statistics is called, and check that a game that cannot be saved leaves the earlier
 * sessions as they were.
 */
#include "game/program/qe6game.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "game/games/play.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/qe6colours_unix.h"
#include "tests/game/fakes.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

using qe6::ParseDateTime;

// A state used by a game before is made fresh again: zero counts, and the
// version its rows are saved with.
TEST(InitTest, PreparesAFreshState) {
  qe6::ApplicationStateT state;
  // The counts start away from zero, and the version away from 0.0.1, so that a field left
  // untouched would show.
  state.TimeTrial.Success = 3;
  state.TimeTrial.Failure = 2;
  state.TimeTrial.Total = 5;
  state.Session.Vers = "0.0.0";
  init_application_state(state);
  EXPECT_EQ(state.Session.Vers, "0.0.1");
  EXPECT_EQ(state.TimeTrial.Success, 0);
  EXPECT_EQ(state.TimeTrial.Failure, 0);
  EXPECT_EQ(state.TimeTrial.Total, 0);
  std::ostringstream out;
  clear_screen(out);
  // Two terminal escape sequences: the first moves the cursor to the top left, the second erases
  // the screen.
  EXPECT_EQ(out.str(), "\033[H\033[2J");
}

// The summary printed from records put in by hand.
class SummaryTest : public ::testing::Test {
 protected:
  // Takes the parsed times without checking for a parse error, so start and end must be
  // well-formed date strings.
  qe6::SessionT Session(int64_t id, int64_t game, const char* start,
                        const char* end) {
    qe6::SessionT s;
    s.Id = id;
    s.Game = game;
    s.Start = ParseDateTime(start).value;
    s.End = ParseDateTime(end).value;
    return s;
  }

  // Shared by all steps of a test; Variants empties it before each case so that the texts do not
  // run together.
  std::ostringstream out_;
};

// The default times lie 62.5 seconds apart, from 18:07:00 to 18:08:02.5. A time trial prints that
// as 1m2.5s, after image as 62.500000s. The score of a time trial is green when successes are at
// least the failures, so 4 to 4 is green and 3 to 5 is red.
TEST_F(SummaryTest, Variants) {
  const std::string green = qe6::COLOURS.at("GREEN");
  const std::string red = qe6::COLOURS.at("RED");
  const std::string clear = qe6::COLOURS.at("CLEAR");
  struct Case {
    const char* name;
    int64_t game;
    int64_t success, failure;
    bool with_game;
    std::string expected;
    // Cases that leave this out get a normal end; the last two give one a day before the start.
    const char* end = "2026-03-01 18:08:02.5 +0100 CET";
  } cases[] = {
      {"tie is green", APP_GAME_TIME_TRIAL, 4, 4, true,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"
       "You played time trial!\nThe score was " + green + "4" + clear +
           " / 8, and it took you 1m2.5s.\n"},
      {"more wrong is red", APP_GAME_TIME_TRIAL, 3, 5, true,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"
       "You played time trial!\nThe score was " + red + "3" + clear +
           " / 8, and it took you 1m2.5s.\n"},
      {"game not loaded", APP_GAME_TIME_TRIAL, 0, 0, false,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"},
      {"after image", APP_GAME_AFTER_IMAGE, 0, 0, true,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"
       "You played after image!\nThe score was 7 / 10, and it took you "
       "62.500000s.\n"},
      {"unknown game", 5, 0, 0, true,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"},
      // A clock set back during the game: no time, not a negative one.
      {"time trial ending before its start", APP_GAME_TIME_TRIAL, 4, 4, true,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"
       "You played time trial!\nThe score was " + green + "4" + clear +
           " / 8, and it took you 0s.\n",
       "2026-02-28 18:07:02 +0100 CET"},
      {"after image ending before its start", APP_GAME_AFTER_IMAGE, 0, 0, true,
       "Your last session was at 2026-03-01 18:07:00 +0100 CET with id 9.\n"
       "You played after image!\nThe score was 7 / 10, and it took you 0.000000s.\n",
       "2026-02-28 18:07:02 +0100 CET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qe6::ApplicationStateT state;
    out_.str("");
    // The largest id goes in neither first nor last, and the three sessions share their times, so
    // only the id can single out 9 as the last one.
    for (int64_t id : {3, 9, 5}) {
      state.StatisticsSessions[id] =
          Session(id, c.game, "2026-03-01 18:07:00 +0100 CET", c.end);
    }
    // Records of both games are put in under session 9 whatever c.game is. The game number in the
    // session must therefore choose which is printed, and the unknown game 5 prints neither.
    if (c.with_game) {
      qe6::TimeTrialT game;
      game.Session = 9;
      game.Success = c.success;
      game.Failure = c.failure;
      game.Total = 8;
      state.StatisticsTimeTrial[9] = game;
      qe6::AfterImageT ai;
      ai.session = 9;
      ai.score = 7;
      ai.max = 10;
      state.StatisticsAfterImage[9] = ai;
    }
    EXPECT_EQ(print_last_session_summary(state, out_), 9);
    EXPECT_EQ(out_.str(), c.expected);
  }
}

// With no session at all the id is -1, and the hint is printed without a line feed.
TEST_F(SummaryTest, NoSession) {
  EXPECT_EQ(print_last_session_summary(qe6::ApplicationStateT(), out_), -1);
  EXPECT_EQ(out_.str(),
            "When you've played a game, your last attempt will show up here.");
}

// Another qe6 holds the lock of the statistics files and never lets go (it
// was stopped in the middle of its save): the start says so after a second
// and gives up after half a minute, with status 3.
TEST(StartUpTest, GivesUpALockHeldForHalfAMinute) {
  ScratchDir home;
  const std::string dir = home.path() + "/.local/share/qe6";
  // Written before the lock is opened: open creates the missing file, but not the directory it
  // lies in.
  home.Write(".local/share/qe6/sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
  const std::string lock = dir + "/qe6.lock";
  int other = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  // An flock belongs to the open file, not to the process, so this descriptor shuts out a second
  // open of the same file even from within the test itself.
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  FakeWorld fake("");
  fake.world.home = home.path();
  Program program(fake.world);
  EXPECT_EQ(program.Run(), EXIT_ERR_MAKE_STATS_FILES);
  EXPECT_EQ(fake.err.str(), "qe6: waiting for another qe6 to let go of " + lock +
                                "\nqe6: another qe6 held " + lock +
                                " for 30s (a qe6 stopped in the middle of a save?). Exiting...\n");
  // The wait is measured on the fake clock, so the test need not last half a minute. The bounds
  // allow less than one second beyond the 30.
  EXPECT_GE(fake.clock.mono_, 30 * qe6::kSecond);
  EXPECT_LT(fake.clock.mono_, 31 * qe6::kSecond);
  close(other);
}

// Today is the date where the player is, not in UTC: at 23:30 in New York
// a game of that evening is today's.
TEST(StartUpTest, TodayIsTheDateOfTheClocksZone) {
  // Stands still at 23:30 in a zone five hours behind UTC, where it is already 04:30 on the 17th.
  // The stored game is dated the 16th, so a today taken in UTC would not count it.
  class EveningClock : public qe6::Clock {
   public:
    qe6::DateTime Now() override {
      qe6::DateTime t = qe6::ParseDateTime("2026-12-16 23:30:00 -0500 EST").value;
      t.Monotonic = 0;
      return t;
    }
  } clock;
  ScratchDir home;
  home.Write(".local/share/qe6/sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
  home.Write(".local/share/qe6/sessions.csv",
             "program_vers,session_id,session_lang,session_type,session_game,session_start,"
             "session_end\n0.0.1,0,0,0,0,2026-12-16 20:00:00 -0500 EST,"
             "2026-12-16 20:01:00 -0500 EST\n");
  // No input at all: the run meets the end of input, still prints the streak, and ends with status
  // 0.
  FakeWorld fake("");
  fake.world.home = home.path();
  fake.world.clock = &clock;
  Program program(fake.world);
  EXPECT_EQ(program.Run(), 0);
  EXPECT_NE(fake.out.str().find("Day streak: 1 (1 game today).\n"), std::string::npos)
      << fake.out.str();
}

// A miss names the cards of every set whose game would take the line, the
// sets switched off among them.
TEST(StartUpTest, AMissNamesCardsOfSetsSwitchedOff) {
  ScratchDir home;
  home.Write(".local/share/qe6/sets/kana.json",
             R"({"k": [{"character": "か", "valid": ["ka"]}],)"
             R"( "other": [{"character": "こ", "valid": ["ko"]}]})");
  // Only k is enabled, so こ belongs to a set that is switched off and can be named only if the
  // lookup goes beyond the enabled sets.
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"k\"]}");
  // Two menu choices, then the answer. The one card in play is か, which takes ka, so ko is a miss;
  // after it the input ends, and the status is still 0.
  FakeWorld fake("0\n1\nko\n");
  fake.world.home = home.path();
  Program program(fake.world);
  EXPECT_EQ(program.Run(), 0);
  EXPECT_NE(fake.out.str().find("You typed \"ko\", which is こ.\n"), std::string::npos)
      << fake.out.str();
}

}  // namespace
}  // namespace qe6game

namespace qe6game {
namespace {

namespace fs = std::filesystem;

// The save sequence against a data directory where one file at a time sits
// on a full device.
TEST(SaveStatisticsTest, EachStepAndItsOutcome) {
  struct Case {
    const char* full;  // the file linked to /dev/full, or none
    const char* out;
    // A failed session row gives no status, while a failure in one of the two later files gives 1.
    Exit status;
  } cases[] = {
      {nullptr, "Statistics written to disk.\n", 0},
      {"sessions.csv", "Error occurred writing session to file!\n", std::nullopt},
      {"game_time_trial.csv", "Error occurred writing game to file!\n", 1},
      {"results_time_trial.csv", "Error occured writing game results to file!\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full ? c.full : "none");
    ScratchDir scratch;
    const std::string dir = scratch.path();
    qe6::ApplicationStateT state;
    init_application_state(state);
    state.DataDir = dir;
    // Creates the files first, so that the text of sessions.csv can be kept for comparison and one
    // file swapped for the link.
    ASSERT_FALSE(qe6::StatisticsEnsureNeededFiles(state));
    const std::string sessions = scratch.Read("sessions.csv");
    if (c.full) {
      // create_symlink fails on a path that exists, so the file has to go first. Writes to
      // /dev/full then fail as on a device with no space left.
      fs::remove(dir + "/" + c.full);
      fs::create_symlink("/dev/full", dir + "/" + c.full);
    }
    auto card = std::make_shared<qe6::FlashCardT>();
    // The key is a bare pointer; the card reference inside the value keeps the card alive. One
    // result gives the results file a row to write.
    state.TimeTrial.Results[card.get()] = {card, "a", true, qe6::kSecond};
    int64_t last_id = 3;
    std::ostringstream out, err;
    EXPECT_EQ(save_statistics(state, APP_GAME_TIME_TRIAL, &last_id, qe6::LockWait{}, out, err), c.status);
    EXPECT_EQ(out.str(), c.out);
    // Saved under the next id, or not at all.
    EXPECT_EQ(last_id, c.full ? 3 : 4);
    // When a later file fails, the session row must not stay behind either, so the text has to
    // equal the copy taken before. The sessions.csv case is left out because reading /dev/full
    // yields null bytes without end.
    if (c.full && std::string(c.full) != "sessions.csv") {
      EXPECT_EQ(scratch.Read("sessions.csv"), sessions);
    }
  }
}

TEST(SaveStatisticsTest, NoIdLeftAfterTheLargest) {
  ScratchDir scratch;
  qe6::ApplicationStateT state;
  init_application_state(state);
  state.DataDir = scratch.path();
  ASSERT_FALSE(qe6::StatisticsEnsureNeededFiles(state));
  // The id in this row is the largest an int64_t holds, so adding one to it would overflow.
  const std::string sessions =
      scratch.Read("sessions.csv") +
      "0.0.1,9223372036854775807,0,0,0,2026-03-01 18:07:00 +0000 UTC,"
      "2026-03-01 18:08:00 +0000 UTC\n";
  scratch.Write("sessions.csv", sessions);
  // Counting on from -1 would give the free id 0, so the refusal has to come from the row in the
  // file.
  int64_t last_id = -1;
  std::ostringstream out, err;
  EXPECT_EQ(save_statistics(state, APP_GAME_TIME_TRIAL, &last_id, qe6::LockWait{}, out, err), std::nullopt);
  EXPECT_EQ(out.str(), "Every session id is taken: this game cannot be saved.\n");
  EXPECT_EQ(scratch.Read("sessions.csv"), sessions);
}

}  // namespace
}  // namespace qe6game

// Failing storage and input that ends anywhere, through the built program:
// the right message and status, and nothing that was on disk is lost.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "qe6/text/qe6colours_unix.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"
#include "tests/e2e/fault_home.h"
#include "tests/file_size_limit.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(FaultTest, EndOfInputAtEveryKindOfPrompt) {
  const auto before = Snapshot();
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"main menu", ""},
      {"practice menu", "0\n"},
      {"settings menu", "1\n"},
      {"a statistics menu", "2\n"},
      {"the card's prompt, after the countdown", "0\n1\n"},
      {"the card's prompt, after empty lines", "0\n1\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = Run(c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(FaultTest, EndOfInputAfterAWrongAnswer) {
  home_.Write(kDir + "sets/kana.json",
              R"({"kana": [{"character": "か", "valid": ["ka"]}, {"character": "き", "valid": ["ki"]}]})");
  const auto before = Snapshot();
  RunResult run = Run("0\n1\nxx\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(" Try another one in 1 second... \r"), std::string::npos);
  EXPECT_EQ(run.out.find("Session Stats:"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FaultTest, AFullDeviceAtEachStepOfTheSave) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot run here";
  const std::string mistakes = "program_vers,session_id,session_game,set,character_id,typed\n";
  struct Case {
    const char* file;
    const char* message;
    bool back_to_menu;
    const char* input;
  } cases[] = {
      {"sessions.csv", "Error occurred writing session to file!\n", true, kPlay},
      {"game_time_trial.csv", "Error occurred writing game to file!\n", false, kPlay},
      {"results_time_trial.csv", "Error occured writing game results to file!\n", false, kPlay},
      // A miss, so that there is a mistake to write.
      {"mistakes.csv", "Error occurred writing mistakes to file!\n", false, "0\n1\nko\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const char* name : kStatsFiles) fs::remove(home_.data_dir() + "/" + name);
    home_.Write(kDir + "game_after_image.csv",
                "program_vers,session_id,game_score,game_max,game_delta\n");
    home_.Write(kDir + "sessions.csv", kSessions);
    home_.Write(kDir + "game_time_trial.csv", kGames);
    home_.Write(kDir + "results_time_trial.csv", kAnswers);
    home_.Write(kDir + "mistakes.csv", mistakes);
    // Every write to the file fails as on a full device.
    Invocation how;
    how.env = {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    how.wrapper = {"strace", "-f", "-o", "/dev/null", "-P", home_.data_dir() + "/" + c.file,
                   "-e", "trace=write,pwrite64", "-e", "inject=write,pwrite64:error=ENOSPC"};
    RunResult run = RunQe6(home_.path().c_str(), c.input, how);
    // Ended by the save, or by the input after it: a game was lost.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(std::string("Session Stats:")), std::string::npos);
    EXPECT_EQ(run.out.find("Statistics written to disk."), std::string::npos);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    if (c.back_to_menu) {
      // The session was not saved: the player is back in the practice menu.
      EXPECT_EQ(run.out.substr(run.out.rfind(c.message)).find("~~~ play a game! menu ~~~"),
                std::string(c.message).size() + 4);
    }
    // A save is all or nothing: the other files are as they were.
    if (std::string(c.file) != "sessions.csv") {
      EXPECT_EQ(home_.Read(kDir + "sessions.csv"), kSessions);
    }
    if (std::string(c.file) != "game_time_trial.csv") {
      EXPECT_EQ(home_.Read(kDir + "game_time_trial.csv"), kGames);
    }
    if (std::string(c.file) != "results_time_trial.csv") {
      EXPECT_EQ(home_.Read(kDir + "results_time_trial.csv"), kAnswers);
    }
    if (std::string(c.file) != "mistakes.csv") {
      EXPECT_EQ(home_.Read(kDir + "mistakes.csv"), mistakes);
    }
  }
}

// The last step of a save, removing its journal, fails: the save is undone
// and the message says that step, not one of the appends.
TEST_F(FaultTest, AJournalThatCannotBeRemoved) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot run here";
  const auto before = Snapshot();
  const std::string journal = home_.data_dir() + "/qe6.journal";
  Invocation how;
  how.env = {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  how.wrapper = {"strace", "-f", "-o", "/dev/null", "-P", journal, "-e", "trace=unlink,unlinkat",
                 "-e", "inject=unlink,unlinkat:error=EIO:when=1"};
  RunResult run = RunQe6(home_.path().c_str(), kPlay, how);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error occurred finishing the save: nothing of the game was kept!\n"),
            std::string::npos);
  EXPECT_EQ(run.err, "qe6: the game was not saved: remove " + journal + ": Input/output error\n");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(fs::exists(journal));
}

// Another set's file breaks after start-up: the game goes on, and one line
// says why a miss cannot tell whose romaji it typed.
TEST_F(FaultTest, ASetFileThatBreaksLeavesTheMissLineShort) {
  home_.Write(kDir + "sets/other.json", R"({"other": [{"character": "こ", "valid": ["ko"]}]})");
  RunResult run = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~",
        .count = 1,
        .action = [&] { home_.Write(kDir + "sets/other.json", "{\"other\": 5}"); },
        .input = "0\n1\nko\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("You typed \"ko\".\n"), std::string::npos);
  EXPECT_EQ(run.err.rfind("Couldn't read the sets to tell whose romaji a miss is (", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("): a miss says only what was typed.\n"), std::string::npos) << run.err;
}

// A set file that breaks or goes after start-up: the chart names it and
// the reason, and the learner stays in the main menu.
TEST_F(FaultTest, TheChartAfterASetFileBroke) {
  const std::string file = home_.data_dir() + "/sets/kana.json";
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed);
    home_.Write(kDir + "sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
    RunResult run = RunQe6Scripted(home_.path().c_str(),
                                   {{.wait_for = "~~~ main menu ~~~",
                                     .count = 1,
                                     .action =
                                         [&] {
                                           if (removed) {
                                             fs::remove(file);
                                           } else {
                                             home_.Write(kDir + "sets/kana.json", "{\"kana\": 5}");
                                           }
                                         },
                                     .input = "4\n"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("Error occured reading the set file! Please validate your json: ", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    const std::string menu = "~~~ main menu ~~~";
    EXPECT_NE(run.out.find(menu, run.out.find(menu) + 1), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Your kana chart"), std::string::npos);
  }
}

// Three windows playing a hundred games each: a save under way in one is
// never taken for a failed one by the check before another's game.
TEST_F(FaultTest, ThreeWindowsAtOnceRefuseNoGame) {
  home_.Write(kDir + "settings.json",
              "{\"advanced\":false,\"infini_practice\":true,\"weight_worst\":false,"
              "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  constexpr int kGamesEach = 100;
  std::string input = "0\n1\n";
  for (int i = 0; i < kGamesEach; ++i) input += i + 1 < kGamesEach ? "ka\n0\n" : "ka\n";
  std::vector<RunResult> runs(3);
  std::vector<std::thread> windows;
  for (RunResult& run : runs)
    windows.emplace_back([&] { run = RunQe6(home_.path().c_str(), input); });
  for (std::thread& window : windows) window.join();
  for (const RunResult& run : runs) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find("does not start"), std::string::npos) << run.err;
  }
  const std::string sessions = home_.Read(kDir + "sessions.csv");
  EXPECT_EQ(std::count(sessions.begin(), sessions.end(), '\n'), 2 + 3 * kGamesEach);
}

TEST_F(FaultTest, AStatisticsFileThatIsADirectory) {
  fs::remove(home_.data_dir() + "/sessions.csv");
  fs::create_directory(home_.data_dir() + "/sessions.csv");
  RunResult run = Run(kPlay);
  EXPECT_EQ(run.status, 0);  // no game was played, so none was lost
  // Why no game can be saved goes to standard error, at the start and
  // before the game: the file and the reason.
  const std::string why = "open " + home_.data_dir() + "/sessions.csv: Is a directory\n";
  EXPECT_EQ(run.err, "qe6: games will not be saved: " + why + "CSV parse error occured for " +
                         home_.data_dir() + "/sessions.csv - read error: Is a directory\n" +
                         "qe6: this game could not be saved, so it does not start: " + why);
  EXPECT_EQ(run.out.find("Session Stats:"), std::string::npos);
  EXPECT_EQ(home_.Read(kDir + "game_time_trial.csv"), kGames);
  EXPECT_EQ(home_.Read(kDir + "results_time_trial.csv"), kAnswers);
}

// A file that no row can be added to is named before the game, which does
// not start: no game is played only to be refused at its end.
TEST_F(FaultTest, AFileNoRowCanBeAddedToIsNamedBeforeTheGame) {
  const std::string dir = home_.data_dir();
  const std::string mistakes = "program_vers,session_id,session_game,set,character_id,typed\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string why;
    bool unreadable;  // not read back: a device reads on for ever
  } cases[] = {
      {"a device", [&] { LinkToFull("mistakes.csv"); },
       "open " + dir + "/mistakes.csv: not a regular file", true},
      {"mode 000", [&] { chmod((dir + "/mistakes.csv").c_str(), 0); },
       "open " + dir + "/mistakes.csv: Permission denied", true},
      // An undo never cuts a file that does not begin with its header, so
      // nothing is added to one: a save cut short there could not be undone.
      {"no header row", [&] { home_.Write(kDir + "mistakes.csv", "my notes\n0.0.1"); },
       dir + "/mistakes.csv does not begin with its header row, so qe6 adds no row to it: put "
             "the header row back, or move the file away",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "mode 000" && geteuid() == 0) continue;  // root opens anything
    fs::remove(dir + "/mistakes.csv");
    home_.Write(kDir + "mistakes.csv", mistakes);
    c.make();
    std::map<std::string, std::string> before;
    if (!c.unreadable) before = Snapshot();
    RunResult run = Run("0\n1\nko\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "qe6: games will not be saved: " + c.why + "\n" +
                           "qe6: this game could not be saved, so it does not start: " + c.why +
                           "\n");
    EXPECT_EQ(run.out.find("Session Stats:"), std::string::npos);
    if (!c.unreadable) {
      EXPECT_EQ(Snapshot(), before);
    }
    chmod((dir + "/mistakes.csv").c_str(), 0644);
  }
}

TEST_F(FaultTest, SetsDirectoryThatIsAFile) {
  fs::remove_all(home_.data_dir() + "/sets");
  home_.Write(kDir + "sets", "not a directory");
  const auto before = Snapshot();
  RunResult run = Run("");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Couldn't load available sets! Do they exist?\nopen directory " +
                         home_.data_dir() + "/sets: Not a directory\n");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FaultTest, FilesDeletedOrEmptiedWhileRunning) {
  // Once the game has started, the answers file is deleted and the
  // sessions file emptied: the save makes a new answers file with its
  // header, and gives the sessions file its header back before the row.
  RunResult run = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~", .count = 1, .action = nullptr, .input = "0\n1\n"},
       {.wait_for = "** か **",
        .count = 1,
        .action =
            [&] {
              fs::remove(home_.data_dir() + "/results_time_trial.csv");
              home_.Write(kDir + "sessions.csv", "");
            },
        .input = "ka\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos);
  const std::string answers = home_.Read(kDir + "results_time_trial.csv");
  EXPECT_EQ(answers.rfind("program_vers,session_id,character_id,set,result,duration\n"
                          "0.0.1,5,0,kana,1,",
                          0),
            0u)
      << answers;
  EXPECT_EQ(home_.Read(kDir + "sessions.csv").rfind(kSessions.substr(0, kSessions.find('\n') + 1) +
                                                     "0.0.1,5,0,0,0,",
                                                 0),
            0u);
  EXPECT_EQ(run.err, "qe6: wrote the header row back into the empty " + home_.data_dir() +
                         "/sessions.csv\n");
  EXPECT_EQ(home_.Read(kDir + "game_time_trial.csv"), kGames + "0.0.1,5,1,0,1\n");
}

// A data directory on a file system mounted read-only (as root), or with
// its write permission taken away (as anyone else).
// Another qe6 holds the lock (stopped in the middle of its save): the start
// says what it waits for, and goes on once the lock is let go.
TEST_F(FaultTest, AStartSaysItWaitsForTheLock) {
  const RunResult alone = Run("");
  const std::string lock = home_.data_dir() + "/qe6.lock";
  int other = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  std::thread let_go([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    close(other);
  });
  Invocation how;
  how.real_sleeps = true;
  const RunResult run = RunQe6(home_.path().c_str(), "", how);
  let_go.join();
  EXPECT_EQ(run.status, alone.status);
  EXPECT_EQ(run.out, alone.out);
  EXPECT_EQ(run.err, "qe6: waiting for another qe6 to let go of " + lock + "\n" + alone.err);
}

TEST_F(FaultTest, AReadOnlyDataDirectory) {
  const std::string dir = home_.data_dir();
  const auto before = Snapshot();
  bool mounted = false;
  if (geteuid() == 0) {
    const std::string copy = home_.path() + "/copy";
    fs::copy(dir, copy, fs::copy_options::recursive);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0)
      GTEST_SKIP() << "cannot mount a file system here";
    fs::copy(copy, dir, fs::copy_options::recursive);
    mounted = mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      umount(dir.c_str());
      GTEST_SKIP() << "cannot remount read-only here";
    }
  } else {
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // Switch advanced cards on (the save fails, and says so), then play.
  RunResult run = Run("0\n5\n1\nka\n");
  EXPECT_EQ(run.status, 0);  // no game was played, so none was lost
  // Said at the start, then before the game, which does not start.
  const std::string reason = (mounted ? "Read-only file system" : "Permission denied");
  EXPECT_EQ(run.err, "qe6: games will not be saved: lock " + dir + "/qe6.lock: " + reason +
                         "\n"
                         "Couldn't save the settings to " + dir + "/settings.json!\n"
                         "qe6: this game could not be saved, so it does not start: write to " +
                         dir + ": " + reason + "\n");
  EXPECT_NE(run.out.find("\t* 5) use advanced cards\n"), std::string::npos);
  EXPECT_EQ(run.out.find("Starting in"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
  if (mounted) {
    umount(dir.c_str());
  } else {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST_F(FaultTest, AStatThatFailsNeverEmptiesTheHistory) {
  // strace makes the first stat of the answers file fail with EIO, as a
  // network folder may; where it cannot run, there is nothing to check.
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot run here";
  const auto before = Snapshot();
  const std::string answers = home_.data_dir() + "/results_time_trial.csv";
  Invocation how;
  // LeakSanitizer cannot run under ptrace.
  how.env = {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  how.wrapper = {"strace", "-f", "-o", "/dev/null", "-P", answers, "-e",
                 "trace=newfstatat,statx", "-e", "inject=newfstatat,statx:error=EIO:when=1"};
  RunResult run = RunQe6(home_.path().c_str(), "", how);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "qe6: stat " + answers + ": Input/output error\n"
                     "Couldn't make the required statistics files. Exiting...\n");
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace e2e

// Saves that hold through faults, through the built program: everything on
// disk before it counts, several windows at once, a torn or unfinished
// save set right at the next start, limits and signals mid-save, and
// files that are not what their names say.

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

// The order of the calls that make a file last, as strace records them: the
// journal is on disk before the first append, every appended row is on disk
// before the journal goes, and a settings file is on disk before it is
// renamed into place.
TEST_F(FaultTest, EverythingIsOnDiskBeforeItCounts) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot run here";
  const std::string trace = home_.path() + "/trace";
  Invocation how;
  how.env = {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  how.wrapper = {"strace", "-f", "-o", trace, "-e",
                 "trace=openat,write,fsync,fdatasync,rename,unlink,close"};
  // Weight-worst on (a settings write), then a game (a save).
  RunResult run = RunQe6(home_.path().c_str(), std::string("1\n2\n4\n") + kPlay, how);
  ASSERT_EQ(run.status, 0) << run.err;
  // Each call with the file it acts on, in order.
  struct Call {
    std::string name;
    std::string path;
  };
  std::vector<Call> calls;
  std::map<std::string, std::string> open_files;  // by descriptor
  const std::regex line(R"(^\d+ +(\w+)\((.*)\) += (-?\d+))");
  const std::regex quoted(R"re("([^"]*)")re");
  std::ifstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line) || m[3] == "-1") continue;
    const std::string name = m[1], args = m[2], result = m[3];
    std::smatch q;
    std::string path;
    if (name == "openat" || name == "rename" || name == "unlink") {
      if (!std::regex_search(args, q, quoted)) continue;
      path = q[1];
      if (name == "openat") open_files[result] = path;
      if (name == "rename") {
        const std::string rest = q.suffix();
        std::regex_search(rest, q, quoted);
        path += " -> " + std::string(q[1]);
      }
    } else {
      path = open_files[args.substr(0, args.find(','))];
    }
    calls.push_back({name, path});
  }
  const std::string dir = home_.data_dir() + "/";
  auto first = [&](const std::string& name, const std::string& path, size_t from = 0) {
    for (size_t i = from; i < calls.size(); ++i) {
      if (calls[i].name == name && calls[i].path.rfind(path, 0) == 0) return i;
    }
    return calls.size();
  };
  // The save: the journal written, synchronised and renamed before the
  // first append; each file appended and synchronised before the journal
  // is removed.
  const size_t journal_sync = first("fsync", dir + "qe6.journal.tmp.");
  const size_t journal_in_place = first("rename", dir + "qe6.journal.tmp.");
  const size_t journal_gone = first("unlink", dir + "qe6.journal");
  ASSERT_LT(journal_gone, calls.size());
  EXPECT_LT(journal_sync, journal_in_place);
  for (const char* name : {"sessions.csv", "game_time_trial.csv", "results_time_trial.csv"}) {
    SCOPED_TRACE(name);
    const size_t append = first("write", dir + name, journal_in_place);
    EXPECT_LT(journal_in_place, append);
    EXPECT_LT(append, first("fsync", dir + name, append));
    EXPECT_LT(first("fsync", dir + name, append), journal_gone);
  }
  // The settings: written and synchronised, then renamed into place.
  const size_t settings_write = first("write", dir + "settings.json.tmp.");
  ASSERT_LT(settings_write, calls.size());
  EXPECT_LT(settings_write, first("fsync", dir + "settings.json.tmp."));
  EXPECT_LT(first("fsync", dir + "settings.json.tmp."), first("rename", dir + "settings.json.tmp."));
}

TEST_F(FaultTest, ADanglingLinkIsNotFollowed) {
  const std::string outside = home_.path() + "/elsewhere.csv";
  fs::remove(home_.data_dir() + "/game_after_image.csv");
  fs::create_symlink(outside, home_.data_dir() + "/game_after_image.csv");
  RunResult run = Run("");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "qe6: create " + home_.data_dir() +
                         "/game_after_image.csv: No such file or directory\n"
                         "Couldn't make the required statistics files. Exiting...\n");
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(FaultTest, TwoWindowsGetTheirOwnSessionIds) {
  // The first qe6 waits at its menu while a second one plays and saves;
  // then the first plays.
  RunResult second;
  RunResult first = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~", .count = 1, .action = [&] { second = Run(kPlay); },
        .input = "0\n1\n"},
       {.wait_for = "** か **", .count = 1, .action = nullptr, .input = "ka\n"}});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(home_.Read(kDir + "game_time_trial.csv"), kGames + "0.0.1,5,1,0,1\n0.0.1,6,1,0,1\n");
  const std::string answers = home_.Read(kDir + "results_time_trial.csv");
  EXPECT_NE(answers.find("\n0.0.1,5,0,kana,1,"), std::string::npos);
  EXPECT_NE(answers.find("\n0.0.1,6,0,kana,1,"), std::string::npos);
}

TEST_F(FaultTest, ATornRowIsCutOffBeforeAnythingIsAppended) {
  home_.Write(kDir + "results_time_trial.csv", kAnswers + "0.0.1,4,1,ka");
  RunResult run = Run(kPlay);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "qe6: cut an incomplete last row of 12 bytes off " + home_.data_dir() +
                         "/results_time_trial.csv\n");
  const std::string answers = home_.Read(kDir + "results_time_trial.csv");
  EXPECT_EQ(answers.rfind(kAnswers + "0.0.1,5,0,kana,1,", 0), 0u) << answers;
}

TEST_F(FaultTest, AWholeLastRowWithoutItsLineFeedIsKept) {
  // As an editor that adds no final line feed saves the file.
  home_.Write(kDir + "results_time_trial.csv", kAnswers.substr(0, kAnswers.size() - 1));
  const std::string path = home_.data_dir() + "/results_time_trial.csv";
  RunResult run = Run("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "qe6: added the missing line feed to the last row of " + path + "\n");
  EXPECT_EQ(home_.Read(kDir + "results_time_trial.csv"), kAnswers);
}

TEST_F(FaultTest, AStartThatStopsAtTheSetsRepairsNothing) {
  home_.Write(kDir + "results_time_trial.csv", kAnswers + "0.0.1,4,1,ka");
  home_.Write(kDir + "game_time_trial.csv", kGames + "0.0.1,5,1,0,1");
  home_.Write(kDir + "qe6.journal", "qe6 save journal\nsessions.csv 0\nend\n");
  fs::remove_all(home_.data_dir() + "/sets");
  const auto before = Snapshot();
  RunResult run = Run("");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("Couldn't load available sets! Do they exist?\n", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find("qe6: "), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(home_.Exists(kDir + "qe6.journal"));
}

TEST_F(FaultTest, AnUnfinishedSaveIsUndoneAtTheNextStart) {
  // A kill or a power cut between the appends left its journal behind.
  home_.Write(kDir + "qe6.journal", "qe6 save journal\nsessions.csv " +
                                        std::to_string(kSessions.size()) +
                                        "\ngame_time_trial.csv " +
                                        std::to_string(kGames.size()) + "\nend\n");
  const auto before = Snapshot();
  home_.Write(kDir + "sessions.csv",
              kSessions + "0.0.1,5,0,0,0,2026-03-02 18:07:00 +0100 CET,2026-03-02 "
                          "18:08:02.5 +0100 CET\n");
  home_.Write(kDir + "game_time_trial.csv", kGames + "0.0.1,5,1,");
  RunResult run = Run("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "qe6: undid a save that did not finish (" + home_.data_dir() + "/qe6.journal)\n");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(home_.Exists(kDir + "qe6.journal"));
  EXPECT_NE(run.out.find("with id 4.\n"), std::string::npos);
}

// What would refuse a game's save is said at the start and again when a
// game is chosen, which then does not start: a journal that is not one
// (of any size), or a file that holds the last session id there is.
TEST_F(FaultTest, WhatWouldRefuseTheSaveIsSaidBeforeTheGame) {
  const std::string journal = home_.data_dir() + "/qe6.journal";
  const std::string big(100 << 10, 'x');
  home_.Write(kDir + "qe6.journal", big);
  const auto before = Snapshot();
  RunResult run = Run("0\n1\nka\n");
  EXPECT_EQ(run.status, 0);
  const std::string why = journal +
                          " is not the journal of a save of qe6: if no qe6 is saving a game, "
                          "look at it, then move it away or remove it\n";
  EXPECT_EQ(run.err, "qe6: games will not be saved: " + why +
                         "qe6: this game could not be saved, so it does not start: " + why);
  EXPECT_EQ(run.out.find("Starting in"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(home_.Read(kDir + "qe6.journal"), big);

  fs::remove(journal);
  home_.Write(kDir + "game_time_trial.csv", kGames + "0.0.1,9223372036854775807,1,0,1\n");
  const auto taken = Snapshot();
  run = Run("0\n1\nka\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "qe6: this game could not be saved, so it does not start: every session "
                     "id is taken: " + home_.data_dir() + "/game_time_trial.csv holds the "
                     "session id 9223372036854775807, after which there is none; change that "
                     "id by hand\n");
  EXPECT_EQ(run.out.find("Starting in"), std::string::npos);
  EXPECT_EQ(Snapshot(), taken);
}

// Where no thread can be made, the views read on one: the same output.
TEST_F(FaultTest, NoThreadNoDifference) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot run here";
  std::string answers = kAnswers;
  // 420,000 rows of 22 bytes, 9.2 MB: above the 8 MiB from which the file
  // is read in parts, so that the read without a thread is the parted one.
  for (int i = 0; i < 420000; ++i) answers += "0.0.1,4,0,kana,1,1.5s\n";
  home_.Write(kDir + "results_time_trial.csv", answers);
  home_.Write(kDir + "mistakes.csv",
              "program_vers,session_id,session_game,set,character_id,typed\n0.0.1,4,0,kana,0,ki\n");
  const std::string input = "2\n0\n1\n";  // the overview, then the set view
  Invocation how;
  // No fold's cache: both runs fold the files themselves.
  how.env = {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
             "XDG_CACHE_HOME=/dev/null/none"};
  RunResult threads = RunQe6(home_.path().c_str(), input, how);
  how.wrapper = {"strace", "-f", "-o", "/dev/null", "-e", "trace=clone,clone3",
                 "-e", "inject=clone,clone3:error=EAGAIN"};
  RunResult one = RunQe6(home_.path().c_str(), input, how);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, threads.err);
  EXPECT_EQ(one.out, threads.out);
  EXPECT_NE(one.out.find("What you mix up:"), std::string::npos);
}

// A statistics file may be a symbolic link (to a synchronised folder, say):
// saves and repairs both follow it, so a row torn by a kill in the target
// is cut off before the next row is appended.
TEST_F(FaultTest, ALinkedFileIsRepairedWhereItIsAppended) {
  const std::string target = home_.path() + "/synced/results_time_trial.csv";
  home_.Write("synced/results_time_trial.csv", kAnswers + "0.0.1,5,0,ka");
  fs::remove(home_.data_dir() + "/results_time_trial.csv");
  fs::create_symlink(target, home_.data_dir() + "/results_time_trial.csv");
  RunResult run = Run(kPlay);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "qe6: cut an incomplete last row of 12 bytes off " + home_.data_dir() +
                         "/results_time_trial.csv\n");
  EXPECT_TRUE(fs::is_symlink(home_.data_dir() + "/results_time_trial.csv"));
  const std::string answers = home_.Read("synced/results_time_trial.csv");
  EXPECT_EQ(answers.substr(0, kAnswers.size() + 17), kAnswers + "0.0.1,5,0,kana,1,") << answers;
  EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 3) << answers;
}

TEST_F(FaultTest, AFileSizeLimitInsideTheAnswersLosesNothing) {
  std::string answers = kAnswers;
  for (int i = 0; i < 2000; ++i) answers += "0.0.1,4,0,kana,1,1.5s\n";
  home_.Write(kDir + "results_time_trial.csv", answers);
  const auto before = Snapshot();
  RunResult run;
  {
    // The limit falls inside the new answer row; qe6 inherits it, and must
    // ignore SIGXFSZ itself.
    FileSizeLimit limit(answers.size() + 5, /*ignore_signal=*/false);
    ASSERT_TRUE(limit.set());
    run = Run(kPlay);
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error occured writing game results to file!\n"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FaultTest, ClosingTheWindowInTheFinalPauseStillSaves) {
  // The last answer is wrong; the window closes during the pause after it.
  RunResult run = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~", .count = 1, .action = nullptr, .input = "0\n1\n"},
       {.wait_for = "** か **", .count = 1, .action = nullptr, .input = "xx\n"},
       {.wait_for = " Try another one in 5",
        .count = 1,
        .action = [] { kill(ScriptedPid(), SIGHUP); },
        .input = ""}},
      RealSleeps());
  EXPECT_EQ(run.status, 128 + SIGHUP);
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos);
  EXPECT_EQ(home_.Read(kDir + "game_time_trial.csv"), kGames + "0.0.1,5,0,1,1\n");
}

TEST_F(FaultTest, FifosAreRefusedNotWaitedOn) {
  struct Case {
    const char* file;
    std::string input;
    int status;
    std::string err;  // "{}" stands for the FIFO's path
  } cases[] = {
      {"sets/kana.json", "", 2,
       "Couldn't load available sets! Do they exist?\nread {}: not a regular file\n"},
      {"settings.json", "", 0, ""},
      {"sessions.csv", "", 0,
       "qe6: games will not be saved: open {}: not a regular file\n"
       "CSV parse error occured for {} - read error: not a regular file\n"},
      {"mistakes.csv", "2\n0\n", 0,
       "qe6: games will not be saved: open {}: not a regular file\n"
       "CSV parse error occured for {} - read error: not a regular file\n"
       "Loading statistics from file failed.\n"},
      {"sets/kana/32/000-ka-32.txt", kPlay, 0, ""},
  };
  home_.Write(kDir + "settings.json",
              "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
              "\"ascii_art\":32,\"enabled_sets\":[\"kana\"]}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = home_.data_dir() + "/" + c.file;
    const std::string kept = home_.Read(kDir + c.file);
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    RunResult run = Run(c.input);
    EXPECT_EQ(run.status, c.status);
    std::string err = c.err;
    for (size_t at; (at = err.find("{}")) != std::string::npos;) err.replace(at, 2, path);
    EXPECT_EQ(run.err, err);
    fs::remove(path);
    if (kept != "<missing>") home_.Write(kDir + c.file, kept);
  }
}

TEST_F(FaultTest, FileTextCannotDriveTheTerminal) {
  // A downloaded set whose name, character and romaji carry terminal
  // commands: a window title, a clipboard write and a screen clear.
  home_.Write(kDir + "sets/kana.json",
              R"({"k\u001b]0;pwned\u0007": [{"character": "\u001b]52;c;eA==\u0007か",)"
              R"( "valid": ["ka", "\u001b[2J"]}]})");
  home_.Write(kDir + "settings.json",
              "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
              "\"ascii_art\":0,\"enabled_sets\":[\"k\\u001b]0;pwned\\u0007\"]}");
  RunResult run = Run("0\n1\nxx\n");
  EXPECT_EQ(run.out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(run.out.find("\t\x1b[2J"), std::string::npos);
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_NE(run.out.find("enable ~ k" + r + "]0;pwned" + r + " ~"), std::string::npos);
  EXPECT_NE(run.out.find("** " + r + "]52;c;eA==" + r + "か **"), std::string::npos);
  EXPECT_NE(run.out.find("\t" + r + "[2J\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e

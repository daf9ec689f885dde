#include "qe6/store/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "qe6/store/qe6stats.h"
#include "qe6/store/stats_write.h"
#include "qe6/text/utf8.h"
#include "tests/file_size_limit.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

namespace fs = std::filesystem;

class SaveTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) { scratch_.Write(name, text); }
  std::string Read(const std::string& name) { return scratch_.Read(name); }
  // Here a file's header is "h", and a whole row one of two fields whose
  // first is a number.
  std::string Repair(const std::vector<std::string>& names) {
    std::vector<RepairFile> files;
    for (const std::string& name : names) files.push_back({name, "h\n"});
    std::ostringstream err;
    StatisticsRepair(
        dir_, files,
        [](const std::string&, const std::vector<std::string_view>& row) {
          int64_t n;
          return row.size() == 2 && ParseInt64(row[0], &n);
        },
        err);
    return err.str();
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(SaveTest, RepairCutsOffAnIncompleteLastRowAndCompletesAWholeOne) {
  const std::string completed = "qe6: added the missing line feed to the last row of " + dir_ +
                                "/a.csv\n";
  struct Case {
    const char* text;
    const char* repaired;
    int cut;  // bytes; 0: nothing cut
    bool completed;
  } cases[] = {
      {"h\n1,a\n", "h\n1,a\n", 0, false},
      {"h\r\n1,a\n2", "h\r\n1,a\n", 1, false},
      {"h\n1,a\n2,b", "h\n1,a\n2,b\n", 0, true},
      {"h\n1,a\n2,b\r", "h\n1,a\n2,b\r\n", 0, true},
      {"h\n1,a\n2", "h\n1,a\n", 1, false},
      {"h\n1,a\nx,b", "h\n1,a\n", 3, false},
      {"h\n1,a\n2,b,c", "h\n1,a\n", 5, false},
      // A quoted field may hold line feeds: the cut is at the last record.
      {"h\n1,\"a\nb\"\n2,\"c\nd", "h\n1,\"a\nb\"\n", 6, false},
      {"h\n1,\"a\nb\"\n2,\"c\"\"\nd\"", "h\n1,\"a\nb\"\n2,\"c\"\"\nd\"\n", 0, true},
      {"h\n1,a\n2,\"b", "h\n1,a\n", 4, false},
      {"h", "h\n", 0, true},
      // Not this file: it does not begin with its header.
      {"no line end at all", "no line end at all", 0, false},
      {"x\n1,a\n2", "x\n1,a\n2", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("a.csv", c.text);
    const std::string said = Repair({"a.csv", "missing.csv", "h\n"});
    EXPECT_EQ(Read("a.csv"), c.repaired);
    EXPECT_EQ(said, c.cut ? "qe6: cut an incomplete last row of " + std::to_string(c.cut) +
                                (c.cut == 1 ? " byte" : " bytes") + " off " + dir_ + "/a.csv\n"
                          : c.completed ? completed : "");
  }
  // An empty file gets its header back, as a missing one is made with it.
  Write("a.csv", "");
  EXPECT_EQ(Repair({"a.csv"}),
            "qe6: wrote the header row back into the empty " + dir_ + "/a.csv\n");
  EXPECT_EQ(Read("a.csv"), "h\n");
  // Longer than one read back.
  const std::string rows = "h\n" + std::string(5000, 'x') + "\n";
  Write("a.csv", rows + std::string(9000, 'y'));
  Repair({"a.csv"});
  EXPECT_EQ(Read("a.csv"), rows);
}

TEST_F(SaveTest, RepairUndoesAnUnfinishedSaveFromItsJournal) {
  Write("s.csv", "h\n1\n2\n");
  Write("g.csv", "h\n1\n2\n");
  Write("r.csv", "h\n1\n");
  const std::vector<std::string> files = {"s.csv", "g.csv", "r.csv", "t.csv"};
  Write("qe6.journal", "qe6 save journal\ns.csv 4\ng.csv 4\nr.csv 100\nend\n");
  EXPECT_EQ(Repair(files), "qe6: undid a save that did not finish (" + dir_ + "/qe6.journal)\n");
  EXPECT_EQ(Read("s.csv"), "h\n1\n");
  EXPECT_EQ(Read("g.csv"), "h\n1\n");
  EXPECT_EQ(Read("r.csv"), "h\n1\n");  // never lengthened
  EXPECT_FALSE(fs::exists(dir_ + "/qe6.journal"));

  // What cannot be read as a journal, of any size, is not obeyed and stays
  // (it may be a damaged record of rows in the files): every start and
  // every game says what to do about it.
  for (const std::string& journal :
       {std::string("qe6 save journal\ns.csv 0\n"), std::string("qe6 save journal\n../s.csv 0\nend\n"),
        std::string("qe6 save journal\ns.csv -1\nend\n"), std::string("garbage"),
        std::string(100 << 10, 'x')}) {
    SCOPED_TRACE(journal.substr(0, 40));
    Write("qe6.journal", journal);
    EXPECT_EQ(Repair(files), "");
    EXPECT_EQ(Read("s.csv"), "h\n1\n");
    EXPECT_EQ(Read("qe6.journal"), journal);
    const MaybeError blocker = StatisticsSaveBlocker(dir_);
    ASSERT_TRUE(blocker);
    EXPECT_NE(blocker->message.find(dir_ + "/qe6.journal"), std::string::npos) << blocker->message;
    EXPECT_NE(blocker->message.find("move it away or remove it"), std::string::npos);
  }
  fs::remove(dir_ + "/qe6.journal");

  // A line is obeyed only for a statistics file that begins with its
  // header, and never below the header; any other is said and left alone.
  Write("settings.json", "{}");
  Write("notes.txt", "h is not a header here\nmore\n");
  fs::create_symlink(dir_ + "/notes.txt", dir_ + "/t.csv");
  struct Case {
    const char* line;
    const char* said;
  } cases[] = {
      {"settings.json 0", "the journal names {}/settings.json, which is no statistics file"},
      {"s.csv 0", "the journal would cut {}/s.csv below its header row"},
      {"s.csv 1", "the journal would cut {}/s.csv below its header row"},
      {"t.csv 0", "the journal would cut {}/t.csv, which does not begin with its header row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write("qe6.journal", std::string("qe6 save journal\n") + c.line + "\nend\n");
    std::string said = c.said;
    said.replace(said.find("{}"), 2, dir_);
    // The start does not say that the save was undone where it was not.
    const size_t at = said.find(dir_);
    const std::string file = said.substr(at, said.find_first_of(", ", at) - at);
    EXPECT_EQ(Repair(files), "qe6: " + said + ": left alone\n" +
                                 "qe6: a save that did not finish (" + dir_ +
                                 "/qe6.journal) was not undone in " + file +
                                 ": look at the end of that file\n");
    EXPECT_EQ(Read("s.csv"), "h\n1\n");
    EXPECT_EQ(Read("settings.json"), "{}");
    EXPECT_EQ(Read("notes.txt"), "h is not a header here\nmore\n");
  }
  // Nor does the torn-row repair follow a link to another file.
  Write("notes.txt", "h is not a header here\nno line end");
  EXPECT_EQ(Repair(files), "");
  EXPECT_EQ(Read("notes.txt"), "h is not a header here\nno line end");
}

// A journal is a file like any other: what it names is shown harmlessly.
TEST_F(SaveTest, AJournalCannotDriveTheTerminal) {
  Write("qe6.journal", "qe6 save journal\n\x1b]0;x\x07 0\nend\n");
  const std::string said = Repair({});
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.rfind("qe6: the journal names " + dir_ +
                           "/\xEF\xBF\xBD]0;x\xEF\xBF\xBD, which is no statistics file: left "
                           "alone\n",
                       0),
            0u)
      << said;
}

// A save whose undo fails leaves its journal, which no later save may
// replace: saves refuse while it stands, and the next start tries again.
TEST_F(SaveTest, AJournalThatCouldNotBeUndoneBlocksEverySave) {
  Write("a.csv", "h\n1,a\n2,b\n");
  fs::create_directory(dir_ + "/b.csv");  // cannot be cut back
  const std::string journal = "qe6 save journal\na.csv 6\nb.csv 2\nend\n";
  Write("qe6.journal", journal);
  EXPECT_EQ(Repair({"a.csv", "b.csv", "h\n"}).rfind("qe6: could not undo the unfinished save in " +
                                             dir_ + "/b.csv: ", 0),
            0u);
  auto failure = StatisticsAppendAll(dir_, {{"a.csv", "3,c\n", "h\n"}});
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->error.message.find("stands in the way"), std::string::npos);
  EXPECT_EQ(Read("qe6.journal"), journal);
  EXPECT_EQ(Read("a.csv"), "h\n1,a\n");  // cut back before the undo stopped

  // Once the undo can finish, saves go on.
  fs::remove(dir_ + "/b.csv");
  Write("b.csv", "h\n9,z\n");
  EXPECT_EQ(Repair({"a.csv", "b.csv", "h\n"}),
            "qe6: undid a save that did not finish (" + dir_ + "/qe6.journal)\n");
  EXPECT_EQ(Read("b.csv"), "h\n");
  EXPECT_FALSE(StatisticsAppendAll(dir_, {{"a.csv", "3,c\n", "h\n"}}));
  EXPECT_EQ(Read("a.csv"), "h\n1,a\n3,c\n");
}

// A lock file made by a qe6 run as another user (root, under sudo) may only
// be read: it must still lock, or no game of this user is ever saved.
TEST_F(SaveTest, ALockFileThatMayOnlyBeReadStillLocks) {
  Write("qe6.lock", "");
  ASSERT_EQ(chmod((dir_ + "/qe6.lock").c_str(), 0444), 0);
  if (geteuid() != 0) {
    StatisticsLock lock(dir_, LockWait{});
    EXPECT_TRUE(lock.held()) << lock.error()->message;
    return;
  }
  // Root may write anything: the lock is taken as someone else.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    StatisticsLock lock(dir_, LockWait{});
    _exit(lock.held() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A clock that moves only when slept on.
class SleepClock : public Clock, public Sleeper {
 public:
  DateTime Now() override {
    DateTime t;
    t.Monotonic = now_;
    return t;
  }
  void Sleep(Duration d) override {
    now_ += d;
    if (on_sleep) on_sleep(now_);
  }
  std::function<void(Duration)> on_sleep;

 private:
  Duration now_ = 0;
};

// Another qe6 holds the lock (stopped half-way through its save, say): the
// wait is said once after a second, and given up when asked to.
TEST_F(SaveTest, AWaitForTheLockIsSaidOnceAndMayBeGivenUp) {
  const std::string path = dir_ + "/qe6.lock";
  int other = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  SleepClock clock;
  std::ostringstream err;
  LockWait wait{&clock, &clock, &err, "", 30 * kSecond};
  {
    StatisticsLock lock(dir_, wait);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.gave_up());
    EXPECT_EQ(clock.Now().Monotonic, 30 * kSecond);
  }
  EXPECT_EQ(err.str(), "qe6: waiting for another qe6 to let go of " + path + "\n");

  // Without a time to give up, it waits on until the other lets go.
  err.str("");
  wait.why = "this game is saved as soon as it does";
  wait.give_up.reset();
  clock.on_sleep = [&](Duration now) {
    if (now >= 90 * kSecond && other >= 0) {
      close(other);
      other = -1;
    }
  };
  StatisticsLock lock(dir_, wait);
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(err.str(), "qe6: waiting for another qe6 to let go of " + path +
                           ": this game is saved as soon as it does\n");
}

// A finished game is saved however long another qe6 holds the lock: the
// give-up that the start is allowed does not reach the save.
TEST_F(SaveTest, ASaveWaitsForTheLockAsLongAsItTakes) {
  ApplicationStateT state;
  state.DataDir = dir_;
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state));
  auto card = std::make_shared<FlashCardT>();
  card->Set = "kana";
  state.TimeTrial.Results[card.get()] = {card, "ka", true, kSecond};
  int other = open((dir_ + "/qe6.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  SleepClock clock;
  clock.on_sleep = [&](Duration now) {
    if (now >= 10 * 60 * kSecond && other >= 0) {
      close(other);
      other = -1;
    }
  };
  std::ostringstream err;
  EXPECT_FALSE(StatisticsSave(state, STATS_LOAD_TIME_TRIAL, -1,
                              LockWait{&clock, &clock, &err, "", 30 * kSecond}, err));
  EXPECT_EQ(clock.Now().Monotonic, 10 * 60 * kSecond);
  EXPECT_EQ(state.Session.Id, 0);
}

// Before a game, a journal is told apart by its lock: another qe6 in the
// middle of its save holds both, and the game waits for the lock instead
// of being refused; a journal nobody holds stays in the way.
TEST_F(SaveTest, AJournalOfASaveUnderWayDoesNotRefuseAGame) {
  ApplicationStateT state;
  state.DataDir = dir_;
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state));
  const std::string journal = "qe6 save journal\nsessions.csv 90\nend\n";
  Write("qe6.journal", journal);
  int other = open((dir_ + "/qe6.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  SleepClock clock;
  clock.on_sleep = [&](Duration now) {
    if (now >= 3 * kSecond && other >= 0) {  // the other save ends
      fs::remove(dir_ + "/qe6.journal");
      close(other);
      other = -1;
    }
  };
  std::ostringstream err;
  const LockWait wait{&clock, &clock, &err, "", 30 * kSecond};
  EXPECT_FALSE(StatisticsGameBlocker(state, STATS_LOAD_TIME_TRIAL, wait));
  EXPECT_EQ(clock.Now().Monotonic, 3 * kSecond);
  EXPECT_EQ(err.str(), "qe6: waiting for another qe6 to let go of " + dir_ +
                           "/qe6.lock: this game starts as soon as it does\n");

  Write("qe6.journal", journal);
  const MaybeError blocker = StatisticsGameBlocker(state, STATS_LOAD_TIME_TRIAL, wait);
  ASSERT_TRUE(blocker);
  EXPECT_EQ(blocker->message.rfind("an earlier save that did not finish could not be undone", 0),
            0u);
}

// A save adds nothing to a file its undo would not cut: one that does not
// begin with its header (a hand-written note above it), torn tail or not.
TEST_F(SaveTest, NothingIsAddedToAFileWithoutItsHeader) {
  Write("a.csv", "h\n");
  Write("n.csv", "a note\n0.0.1");
  auto failure = StatisticsAppendAll(dir_, {{"a.csv", "1,a\n", "h\n"}, {"n.csv", "2,b\n", "h\n"}});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->part, 1u);
  EXPECT_EQ(failure->error.message,
            dir_ + "/n.csv does not begin with its header row, so qe6 adds no row to it: put the "
                   "header row back, or move the file away");
  EXPECT_EQ(StatisticsAppendBlocker(dir_, {"n.csv", "h\n"})->message, failure->error.message);
  EXPECT_EQ(Read("a.csv"), "h\n");
  EXPECT_EQ(Read("n.csv"), "a note\n0.0.1");
  // Empty or missing, a file is made whole by the save.
  Write("n.csv", "");
  EXPECT_FALSE(StatisticsAppendBlocker(dir_, {"n.csv", "h\n"}));
  EXPECT_FALSE(StatisticsAppendBlocker(dir_, {"gone.csv", "h\n"}));
}

// What makes every save fail is said at the start, before any game.
TEST_F(SaveTest, WhatBlocksEverySaveIsToldBeforehand) {
  EXPECT_FALSE(StatisticsSaveBlocker(dir_));
  fs::create_directory(dir_ + "/qe6.journal");
  auto blocker = StatisticsSaveBlocker(dir_);
  ASSERT_TRUE(blocker);
  EXPECT_EQ(blocker->message, dir_ + "/qe6.journal is no regular file: remove it");
  EXPECT_TRUE(StatisticsAppendAll(dir_, {{"a.csv", "1\n", "h\n"}}));
}

TEST_F(SaveTest, AppendAllIsAllOrNothing) {
  Write("a.csv", "h\n");
  Write("b.csv", "h\n" + std::string(1000, 'b') + "\n");
  Write("c.csv", "h\n");
  std::optional<StatisticsAppendFailure> failure;
  {
    // A file-size limit cuts the second append short in its middle.
    FileSizeLimit limit(1010, /*ignore_signal=*/true);
    ASSERT_TRUE(limit.set());
    failure = StatisticsAppendAll(
        dir_, {{"a.csv", "1\n", "h\n"},
               {"b.csv", std::string(100, 'x') + "\n", "h\n"},
               {"c.csv", "1\n", "h\n"}});
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, StatisticsAppendFailure::Step::kPart);
  EXPECT_EQ(failure->part, 1u);
  EXPECT_EQ(Read("a.csv"), "h\n");
  EXPECT_EQ(Read("b.csv"), "h\n" + std::string(1000, 'b') + "\n");
  EXPECT_EQ(Read("c.csv"), "h\n");
  EXPECT_FALSE(fs::exists(dir_ + "/qe6.journal"));

  // A missing file fails before anything is written; an empty part is
  // left alone.
  failure = StatisticsAppendAll(dir_, {{"a.csv", "1\n", "h\n"}, {"gone.csv", "1\n", "h\n"}});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, StatisticsAppendFailure::Step::kPart);
  EXPECT_EQ(failure->part, 1u);
  EXPECT_EQ(Read("a.csv"), "h\n");
  EXPECT_FALSE(StatisticsAppendAll(dir_, {{"a.csv", "1\n", "h\n"}, {"gone.csv", "", "h\n"}}));
  EXPECT_EQ(Read("a.csv"), "h\n1\n");
  EXPECT_FALSE(fs::exists(dir_ + "/qe6.journal"));
}

// Two processes that both loaded the files before either saved: every game
// still gets an id of its own, and the files stay readable.
TEST_F(SaveTest, SavesAtOnceGetDistinctIds) {
  ApplicationStateT setup;
  setup.DataDir = dir_;
  ASSERT_FALSE(StatisticsEnsureNeededFiles(setup));
  constexpr int kSaves = 200;
  auto card = std::make_shared<FlashCardT>();
  card->Set = "kana";
  auto play = [&] {
    ApplicationStateT state;
    state.DataDir = dir_;
    state.TimeTrial.Results[card.get()] = {card, "ka", true, kSecond};
    std::ostringstream err;
    for (int i = 0; i < kSaves; ++i) {
      ASSERT_FALSE(StatisticsSave(state, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err));
    }
  };
  std::thread a(play), b(play);
  a.join();
  b.join();
  for (int64_t load : {STATS_LOAD_SESSION, STATS_LOAD_TIME_TRIAL}) {
    std::ostringstream out, err;
    ApplicationStateT state;
    state.DataDir = dir_;
    EXPECT_FALSE(StatisticsFromFile(state, load, 1000, out, err));
    std::set<int64_t> ids;
    if (load == STATS_LOAD_SESSION) {
      for (const auto& [id, s] : state.StatisticsSessions) ids.insert(s.Id);
    } else {
      for (const auto& [id, g] : state.StatisticsTimeTrial) ids.insert(g.Session);
    }
    EXPECT_EQ(ids.size(), 2u * kSaves);
    EXPECT_EQ(*ids.rbegin(), 2 * kSaves - 1);
  }
  const std::string answers = Read("results_time_trial.csv");
  EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 2 * kSaves + 1);
}

}  // namespace
}  // namespace qe6

// The save of a game and the repairs of the statistics files.

#include "qe6/store/stats_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "tests/qe6/store/stats_dir.h"

namespace qe6 {
namespace {

namespace fs = std::filesystem;

TEST_F(StatsTest, SaveAppendsTheSessionTheGameAndItsAnswers) {
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  auto card = std::make_shared<FlashCardT>();
  card->Id = 3;
  card->Set = "my, set";
  auto other = std::make_shared<FlashCardT>();
  other->Id = 1;
  other->Set = "a";
  state_.Session.Vers = "0.0.1";
  state_.Session.Start = state_.Session.End = ParseDateTime("2026-03-01 18:07:00 +0000 UTC").value;
  state_.TimeTrial.Success = state_.TimeTrial.Failure = 1;
  state_.TimeTrial.Total = 2;
  state_.TimeTrial.Results[card.get()] = {card, "ka", true, 1500 * kMillisecond};
  state_.TimeTrial.Results[other.get()] = {other, "k,o", false, 62500 * kMillisecond};
  // The id follows the newest the caller knows of.
  ASSERT_FALSE(StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, 7, LockWait{}, err_));
  EXPECT_EQ(state_.Session.Id, 8);
  EXPECT_EQ(Read("sessions.csv"), std::string(kSessionsHeader) +
                                      "0.0.1,8,0,0,0,2026-03-01 18:07:00 +0000 UTC,"
                                      "2026-03-01 18:07:00 +0000 UTC\n");
  EXPECT_EQ(Read("game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n"
            "0.0.1,8,1,1,2\n");
  EXPECT_EQ(Read("results_time_trial.csv"),
            "program_vers,session_id,character_id,set,result,duration\n"
            "0.0.1,8,1,a,0,1m2.5s\n"
            "0.0.1,8,3,\"my, set\",1,1.5s\n");
  // The wrong answer, as typed.
  EXPECT_EQ(Read("mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed\n"
            "0.0.1,8,0,a,1,\"k,o\"\n");
  EXPECT_EQ(StatisticsResultsText(state_, STATS_LOAD_SESSION), "");
  // An after-image game's misses, with their game code; its right answers
  // and a time trial's are no mistakes.
  state_.Session.Game = 1;
  state_.AfterImage.session = 8;
  state_.AfterImage.Results[card.get()].right = true;
  state_.AfterImage.Results[other.get()].input = "\x1b]0;x";
  EXPECT_EQ(StatisticsMistakesText(state_, STATS_LOAD_AFTER_IMAGE),
            "0.0.1,8,1,a,1,\x1b]0;x\n");
  EXPECT_EQ(StatisticsMistakesText(state_, STATS_LOAD_SESSION), "");
  EXPECT_EQ(StatisticsRowText(state_, 7), "");
  EXPECT_EQ(err_.str(), "");

  // A file deleted while the program runs comes back with its header; the
  // id follows the newest of the file.
  fs::remove(dir_ + "/game_time_trial.csv");
  ASSERT_FALSE(StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, 2, LockWait{}, err_));
  EXPECT_EQ(Read("game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n"
            "0.0.1,9,1,1,2\n");
}

// A mistakes file is made without the face column, which an older qe6
// would not read. The first save of a miss in another face gives it the
// column, with the gothic (empty) face on every earlier row; from then on
// every row has it, and the repairs take a row with it as whole.
TEST_F(StatsTest, TheFirstMissInAnotherFaceGivesTheMistakesTheirFaces) {
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  const std::string without = Read("mistakes.csv");
  const std::string with = "program_vers,session_id,session_game,set,character_id,typed,face\n";
  Write("mistakes.csv", without + "0.0.1,1,0,kana,0,\"k,o\"\n");
  auto card = std::make_shared<FlashCardT>();
  card->Id = 5;
  card->Set = "kana";
  state_.Session.Vers = "0.0.1";
  TimeTrialResultT& miss = state_.TimeTrial.Results[card.get()];
  miss = {card, "nu", false, kSecond};
  auto save = [&](int64_t game, int64_t face) {
    miss.Face = face;
    state_.AfterImage.Results[card.get()] = {.input = "me", .face = face};
    ASSERT_FALSE(StatisticsSave(state_, game, -1, LockWait{}, err_));
  };
  save(STATS_LOAD_TIME_TRIAL, kTypefaceGothic);
  EXPECT_EQ(Read("mistakes.csv"), without + "0.0.1,1,0,kana,0,\"k,o\"\n0.0.1,2,0,kana,5,nu\n");
  save(STATS_LOAD_TIME_TRIAL, kTypefacePen);
  save(STATS_LOAD_TIME_TRIAL, kTypefaceGothic);
  save(STATS_LOAD_AFTER_IMAGE, kTypefaceMincho);
  const std::string grown = with +
                            "0.0.1,1,0,kana,0,\"k,o\",\n"
                            "0.0.1,2,0,kana,5,nu,\n"
                            "0.0.1,3,0,kana,5,nu,pen\n"
                            "0.0.1,4,0,kana,5,nu,\n"
                            "0.0.1,5,0,kana,5,me,mincho\n";
  EXPECT_EQ(Read("mistakes.csv"), grown);
  EXPECT_EQ(err_.str(), "");

  Write("mistakes.csv", grown + "0.0.1,6,0,kana,5,nu,pen");
  ASSERT_FALSE(StatisticsRepairFiles(state_, 0, LockWait{}, err_));
  EXPECT_EQ(Read("mistakes.csv"), grown + "0.0.1,6,0,kana,5,nu,pen\n");
  Write("mistakes.csv", grown + "0.0.1,6,0,kana,5,nu");
  ASSERT_FALSE(StatisticsRepairFiles(state_, 0, LockWait{}, err_));
  EXPECT_EQ(Read("mistakes.csv"), grown);
}

// A file that cannot be read whole, or a symbolic link (whose file may be
// shared), keeps its form: the game is saved, its misses without faces.
TEST_F(StatsTest, AMistakesFileThatCannotGrowKeepsItsForm) {
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  const std::string without = Read("mistakes.csv");
  auto card = std::make_shared<FlashCardT>();
  card->Id = 5;
  card->Set = "kana";
  state_.Session.Vers = "0.0.1";
  state_.TimeTrial.Results[card.get()] = {card, "nu", false, kSecond};
  state_.TimeTrial.Results[card.get()].Face = kTypefacePen;

  Write("mistakes.csv", without + "0.0.1,1,0,kana\n");
  ASSERT_FALSE(StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err_));
  EXPECT_EQ(Read("mistakes.csv"), without + "0.0.1,1,0,kana\n0.0.1,2,0,kana,5,nu\n");
  EXPECT_EQ(err_.str(), "qe6: the faces of this game's misses are not kept: " + dir_ +
                            "/mistakes.csv: line 2: wrong number of fields\n");

  err_.str("");
  Write("kept.csv", without);
  fs::remove(dir_ + "/mistakes.csv");
  fs::create_symlink("kept.csv", dir_ + "/mistakes.csv");
  ASSERT_FALSE(StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err_));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/mistakes.csv"));
  EXPECT_EQ(Read("kept.csv"), without + "0.0.1,3,0,kana,5,nu\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(StatsTest, NewestSessionIdFromTheLastRows) {
  struct Case {
    std::string text;
    int64_t newest;
  } cases[] = {
      {"program_vers,session_id\n", -1},
      {"", -1},
      {"v,id\n0.0.1,3\n0.0.1,x\n0.0.1,7,a\n0.0.1,5\n", 7},
      {"v,id\n0.0.1,3\n0.0.1,4", 4},
      {"v,id\n0.0.1,1\n" + std::string(70000, '#') + "\n0.0.1,2\n", 2},
  };
  for (const Case& c : cases) {
    Write("s.csv", c.text);
    EXPECT_EQ(StatisticsNewestSessionId(dir_ + "/s.csv"), c.newest);
  }
  EXPECT_EQ(StatisticsNewestSessionId(dir_ + "/missing.csv"), -1);
}

// The next id comes after every id the files hold, wherever it stands.
TEST_F(StatsTest, TheNextIdFollowsEveryIdOfTheFiles) {
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  const std::string header = Read("sessions.csv");
  auto session = [](int64_t id) {
    return "0.0.1," + std::to_string(id) +
           ",0,0,0,2026-03-01 18:07:00 +0000 UTC,2026-03-01 18:08:00 +0000 UTC\n";
  };
  // Two histories merged: ids to 3000, then from 1 again, beyond the last
  // 64 KiB.
  std::string merged = header;
  for (int64_t id = 1; id <= 3000; ++id) merged += session(id);
  for (int64_t id = 1; id <= 1000; ++id) merged += session(id);
  Write("sessions.csv", merged);
  ASSERT_FALSE(StatisticsFromFile(state_, STATS_LOAD_SESSION, 10, out_, err_));
  auto card = std::make_shared<FlashCardT>();
  state_.TimeTrial.Results[card.get()] = {card, "a", true, kSecond};
  ASSERT_FALSE(StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err_));
  EXPECT_EQ(state_.Session.Id, 3001);
  // Another window saved meanwhile, with an id this one never loaded.
  Write("sessions.csv", Read("sessions.csv") + session(5000));
  ASSERT_FALSE(StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err_));
  EXPECT_EQ(state_.Session.Id, 5001);

  // An emptied sessions file: the ids of the other files' rows stay taken.
  ApplicationStateT fresh;
  fresh.DataDir = dir_;
  Write("sessions.csv", header);
  ASSERT_FALSE(StatisticsFromFile(fresh, STATS_LOAD_SESSION, 10, out_, err_));
  fresh.TimeTrial.Results[card.get()] = {card, "a", false, kSecond};
  ASSERT_FALSE(StatisticsSave(fresh, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err_));
  EXPECT_EQ(fresh.Session.Id, 5002);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(StatsTest, AFailedSaveLosesNothingAndWritesNothing) {
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  auto card = std::make_shared<FlashCardT>();
  state_.TimeTrial.Results[card.get()] = {card, "a", false, kSecond};
  struct Case {
    const char* file;
    SaveStep step;
  } cases[] = {
      {"sessions.csv", SaveStep::kSession},
      {"game_time_trial.csv", SaveStep::kGame},
      {"results_time_trial.csv", SaveStep::kResults},
      {"mistakes.csv", SaveStep::kMistakes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::map<std::string, std::string> before;
    for (const char* name :
         {"sessions.csv", "game_time_trial.csv", "results_time_trial.csv", "mistakes.csv"})
      before[name] = Read(name);
    fs::rename(dir_ + "/" + c.file, dir_ + "/kept");
    fs::create_symlink("/dev/full", dir_ + "/" + c.file);
    auto failure = StatisticsSave(state_, STATS_LOAD_TIME_TRIAL, -1, LockWait{}, err_);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, c.step);
    EXPECT_NE(failure->error.message.find("not a regular file"), std::string::npos);
    fs::remove(dir_ + "/" + c.file);
    fs::rename(dir_ + "/kept", dir_ + "/" + c.file);
    for (const auto& [name, text] : before) EXPECT_EQ(Read(name), text) << name;
    EXPECT_FALSE(fs::exists(dir_ + "/qe6.journal"));
  }
}

// A file saved by an editor that adds no final line feed keeps its last
// row; a row cut short, or one its file's reader cannot read, is cut off.
TEST_F(StatsTest, RepairKeepsAWholeLastRowAndCutsAnyOther) {
  struct File {
    const char* name;
    std::string whole;     // a row the file's reader reads
    std::string bad_last;  // the same with a field unreadable, the last where it can be
  } files[] = {
      {"sessions.csv",
       "0.0.1,4,0,0,0,2026-03-01 18:07:00 +0100 CET,2026-03-01 18:08:02.5 +0100 CET",
       "0.0.1,4,0,0,0,2026-03-01 18:07:00 +0100 CET,2026-03-01 18:08"},
      {"game_time_trial.csv", "0.0.1,4,1,0,1", "0.0.1,4,1,0,x"},
      {"game_after_image.csv", "0.0.1,4,3,5,-200", "0.0.1,4,3,5,-2x"},
      {"results_time_trial.csv", "0.0.1,4,0,kana,1,1.5s", "0.0.1,4,0,kana,1,1.5q"},
      {"mistakes.csv", "0.0.1,4,1,kana,0,ko", "0.0.1,4,1,kana,x,ko"},
  };
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  for (const File& file : files) {
    const std::string before = Read(file.name) + file.whole + "\n";
    const std::string path = dir_ + "/" + file.name;
    struct Tail {
      std::string text;
      bool kept;
    } tails[] = {
        {file.whole, true},
        {file.whole.substr(0, 9), false},
        {file.bad_last, false},
        {"0.0.1,5,\"kana", false},
    };
    for (const Tail& tail : tails) {
      SCOPED_TRACE(path + ": " + tail.text);
      Write(file.name, before + tail.text);
      std::ostringstream err;
      ASSERT_FALSE(StatisticsRepairFiles(state_, 0, LockWait{}, err));
      if (tail.kept) {
        EXPECT_EQ(Read(file.name), before + tail.text + "\n");
        EXPECT_EQ(err.str(), "qe6: added the missing line feed to the last row of " + path + "\n");
      } else {
        EXPECT_EQ(Read(file.name), before);
        EXPECT_EQ(err.str(), "qe6: cut an incomplete last row of " +
                                 std::to_string(tail.text.size()) + " bytes off " + path + "\n");
      }
    }
    Write(file.name, before);
  }
  // A header alone, without its line feed, is whole too.
  Write("sessions.csv", std::string(kSessionsHeader, sizeof kSessionsHeader - 2));
  std::ostringstream err;
  ASSERT_FALSE(StatisticsRepairFiles(state_, 0, LockWait{}, err));
  EXPECT_EQ(Read("sessions.csv"), kSessionsHeader);
}

// An emptied file gets its header back under the lock, so that the next
// game's first row is not read as the header.
TEST_F(StatsTest, RepairGivesAnEmptyFileItsHeaderBack) {
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  Write("sessions.csv", "");
  std::ostringstream err;
  ASSERT_FALSE(StatisticsRepairFiles(state_, 0, LockWait{}, err));
  EXPECT_EQ(Read("sessions.csv"), kSessionsHeader);
  EXPECT_EQ(err.str(), "qe6: wrote the header row back into the empty " + dir_ + "/sessions.csv\n");
  err.str("");
  ASSERT_FALSE(StatisticsRepairFiles(state_, 0, LockWait{}, err));
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qe6

// The home the fault tests run the built program in: one set of one card
// and a history of one game, which no fault may lose.

#ifndef TESTS_E2E_FAULT_HOME_H_
#define TESTS_E2E_FAULT_HOME_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {

inline const char* const kStatsFiles[] = {"sessions.csv", "game_time_trial.csv",
                                   "game_after_image.csv", "results_time_trial.csv",
                                   "mistakes.csv"};
inline const std::string kSessions =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,session_end\n"
    "0.0.1,4,0,0,0,2026-03-01 18:07:00 +0100 CET,2026-03-01 18:08:02.5 +0100 CET\n";
inline const std::string kGames =
    "program_vers,session_id,game_success,game_failure,game_total\n0.0.1,4,1,0,1\n";
inline const std::string kAnswers =
    "program_vers,session_id,character_id,set,result,duration\n0.0.1,4,0,kana,1,1.5s\n";

// A home with one set of one card and a history of one game.
class FaultTest : public ::testing::Test {
 protected:
  FaultTest() {
    home_.Write(kDir + "sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
    home_.Write(kDir + "settings.json",
                "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
                "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
    home_.Write(kDir + "sessions.csv", kSessions);
    home_.Write(kDir + "game_time_trial.csv", kGames);
    home_.Write(kDir + "game_after_image.csv",
                "program_vers,session_id,game_score,game_max,game_delta\n");
    home_.Write(kDir + "results_time_trial.csv", kAnswers);
    home_.Write(kDir + "mistakes.csv",
                "program_vers,session_id,session_game,set,character_id,typed\n");
  }

  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* name : kStatsFiles) files[name] = home_.Read(kDir + name);
    files["settings.json"] = home_.Read(kDir + "settings.json");
    return files;
  }
  RunResult Run(const std::string& input) { return RunQe6(home_.path().c_str(), input); }
  void LinkToFull(const std::string& name) {
    std::filesystem::remove(home_.data_dir() + "/" + name);
    std::filesystem::create_symlink("/dev/full", home_.data_dir() + "/" + name);
  }

  TempHome home_;
};

inline Invocation RealSleeps() {
  Invocation how;
  how.real_sleeps = true;  // the signal must come during the pause
  return how;
}

// Play the one card right: practice menu, play.
inline constexpr char kPlay[] = "0\n1\nka\n";

}  // namespace e2e

#endif  // TESTS_E2E_FAULT_HOME_H_

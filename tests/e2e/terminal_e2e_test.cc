// qe6 under a pseudo-terminal, played as a person would: walk the menus,
// enable a bundled set, read every card off the screen and type its romaji.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "qe6/store/qe6sets.h"
#include "qe6/text/utf8.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/pty.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The program on the other side of a pseudo-terminal, and what it has
// shown so far.

TEST(TerminalTest, APlayerPlaysTheBundledHiragana) {
  TempHome home;
  fs::create_directories(home.data_dir() + "/sets");
  fs::copy_file(std::string(QE6_SOURCE_DIR) + "/data/sets/hiragana.json",
                home.data_dir() + "/sets/hiragana.json");
  auto [sets, err] = qe6::SetsLoadFromJSON(home.data_dir() + "/sets/hiragana.json");
  ASSERT_FALSE(err);
  std::map<std::string, std::string> romaji;
  for (const qe6::CardRef& card : sets["hiragana"]) romaji[card->Character] = card->Valid.back();

  Pty pty(home.path());
  size_t at = 0;
  ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty()) << pty.screen();
  pty.Type("0\r");
  std::smatch entry = pty.WaitFor(std::regex("(\\d+)\\) enable ~ hiragana ~"), &at);
  ASSERT_FALSE(entry.empty()) << pty.screen();
  pty.Type(entry[1].str() + "\r");
  ASSERT_FALSE(pty.WaitFor(std::regex("\\* \\d+\\) enable ~ hiragana ~"), &at).empty());
  pty.Type("1\r");
  ASSERT_FALSE(pty.WaitFor(std::regex("Starting in 1 second\\.\\.\\."), &at).empty());
  for (int i = 0; i < 46; ++i) {
    SCOPED_TRACE(i);
    std::smatch card = pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n"), &at);
    ASSERT_FALSE(card.empty()) << pty.screen().substr(pty.screen().size() - 300);
    ASSERT_TRUE(romaji.count(card[1].str())) << card[1].str();
    pty.Type(romaji[card[1].str()] + "\r");
    ASSERT_FALSE(pty.WaitFor(std::regex("はい!"), &at).empty());
  }
  std::smatch report = pty.WaitFor(std::regex("Session Stats:[^]*Statistics written to disk\\."), &at);
  ASSERT_FALSE(report.empty()) << pty.screen().substr(pty.screen().size() - 500);
  EXPECT_NE(report.str().find("46\033[0m / 46"), std::string::npos);
  EXPECT_EQ(pty.Wait(), 0);

  const std::string answers = home.Read(".local/share/qe6/results_time_trial.csv");
  EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 47);
  EXPECT_NE(home.Read(".local/share/qe6/game_time_trial.csv").find("\n0.0.1,0,46,0,46\n"),
            std::string::npos);
}

// A miss of ツ typed as "shi" is told at once, shown in the report, and
// found in the overview at the next start, where the memory model has
// taken both answers.
TEST(TerminalTest, AConfusionFromTheMissToTheOverview) {
  TempHome home;
  home.Write(".local/share/qe6/sets/k.json",
             R"({"k": [{"character": "シ", "valid": ["shi", "si"]},)"
             R"( {"character": "ツ", "valid": ["tsu", "tu"]}]})");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"k\"]}");
  {
    Pty pty(home.path(), 40, /*fast=*/true);
    size_t at = 0;
    ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
    pty.Type("0\r1\r");
    for (int i = 0; i < 2; ++i) {
      std::smatch card = pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n[^]*=qe"), &at);
      ASSERT_FALSE(card.empty()) << pty.screen();
      pty.Type("shi\r");  // right for シ, a miss for ツ
    }
    ASSERT_FALSE(pty.WaitFor(std::regex("Statistics written to disk\\."), &at).empty());
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_NE(pty.screen().find("You typed \"shi\", which is シ.\r\n"), std::string::npos)
        << pty.screen();
    EXPECT_NE(pty.screen().find("ツ - shi - "), std::string::npos);
  }
  Pty pty(home.path(), 40, /*fast=*/true);
  size_t at = 0;
  ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
  pty.Type("2\r0\r");
  // Just played, the miss is due at once; it has the lower recall too.
  std::smatch due = pty.WaitFor(
      std::regex("Due now: 1 of the 2 cards you have answered\\.\r\nNeeds practice:\r\n"
                 "[^\n]*recall  \r\nツ [^\n]*\r\nシ [^\n]*\r\n"),
      &at);
  ASSERT_FALSE(due.empty()) << pty.screen();
  std::smatch section = pty.WaitFor(std::regex("What you mix up:\r\n[^]*?\r\n[^]*?\r\n"), &at);
  ASSERT_FALSE(section.empty()) << pty.screen();
  EXPECT_EQ(section.str(),
            "What you mix up:\r\n"
            "character  set  typed  times  which is  \r\n"
            "ツ         k    shi    1      シ        \r\n");
  pty.Type("\x04");
  EXPECT_EQ(pty.Wait(), 0);
}

// A learner's day with the model: a first game ("shi" for every card:
// シ right, ツ ソ ン missed as シ), then the chart with the misses marked,
// the review of the misses (due at once), then nothing due, then the drill
// of the look-alikes (ツ ソ ン, each typed as shi, and シ), then the chart,
// with colours and under NO_COLOR.
TEST(TerminalTest, TheReviewTheDrillAndTheChart) {
  for (bool colours : {true, false}) {
    SCOPED_TRACE(colours);
    TempHome home;
    home.Write(".local/share/qe6/sets/k.json",
               R"({"k": [{"character": "シ", "valid": ["shi"]}, {"character": "ツ", "valid": ["tsu"]},)"
               R"( {"character": "ソ", "valid": ["so"]}, {"character": "ン", "valid": ["n"]}]})");
    home.Write(".local/share/qe6/settings.json",
               "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
               "\"ascii_art\":0,\"enabled_sets\":[\"k\"]}");
    home.Write(".local/share/qe6/look-alikes.txt", "# the learner's own\nシ ツ\nソ ン ノ\n");
    const std::map<std::string, std::string> romaji = {
        {"シ", "shi"}, {"ツ", "tsu"}, {"ソ", "so"}, {"ン", "n"}};
    const std::string no_color = colours ? "" : "NO_COLOR=1";
    {
      Pty pty(home.path(), 40, /*fast=*/true, "xterm-256color", no_color);
      size_t at = 0;
      ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
      pty.Type("0\r1\r");
      for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(
            pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n[^]*=qe"), &at).empty())
            << pty.screen();
        pty.Type("shi\r");
      }
      ASSERT_FALSE(pty.WaitFor(std::regex("Statistics written to disk\\."), &at).empty());
      EXPECT_EQ(pty.Wait(), 0);
    }
    {
      Pty pty(home.path(), 40, /*fast=*/true, "xterm-256color", no_color);
      size_t at = 0;
      ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
      // The chart marks the misses, whose recall the model puts near 100%.
      pty.Type("4\r");
      std::smatch chart = pty.WaitFor(
          std::regex("Your kana chart, recall now in %:\r\n"
                     "[^]*?due now whatever its recall\\.\r\n"),
          &at);
      ASSERT_FALSE(chart.empty()) << pty.screen();
      const std::string plain =
          std::regex_replace(chart.str(), std::regex("\033\\[[0-9;]*m"), "");
      EXPECT_EQ(std::regex_replace(plain, std::regex("100| 99"), "9x"),
                "Your kana chart, recall now in %:\r\n\r\n"
                "k\r\n"
                "   a      i      u      o\r\n"
                "sa        シ 9x        ソ !99\r\n"
                "ta               ツ !99\r\n"
                "n  ン !99\r\n\r\n" +
                    std::string(colours ? "green: 90 or more, yellow: 70 to 89, red: below 70"
                                        : "90 or more: known; below 90: due; below 70: slipping") +
                    (colours ? ", " : "; ") +
                    "-: never answered.\r\n!: missed last time, so due now whatever its "
                    "recall.\r\n");
      // Review: the misses are due at once.
      pty.Type("0\r3\r");
      std::set<std::string> reviewed;
      for (int i = 0; i < 3; ++i) {
        std::smatch card =
            pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n[^]*=qe"), &at);
        ASSERT_FALSE(card.empty()) << pty.screen();
        reviewed.insert(card[1].str());
        pty.Type(romaji.at(card[1].str()) + "\r");
      }
      EXPECT_EQ(reviewed, (std::set<std::string>{"ツ", "ソ", "ン"}));
      ASSERT_FALSE(pty.WaitFor(std::regex("Statistics written to disk\\."), &at).empty());
      EXPECT_EQ(pty.Wait(), 0);
    }
    {
      Pty pty(home.path(), 40, /*fast=*/true, "xterm-256color", no_color);
      size_t at = 0;
      ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
      // Review: all answered right, nothing is due; the relearnt fall due first.
      pty.Type("0\r3\r");
      ASSERT_FALSE(
          pty.WaitFor(std::regex("Nothing is due now; the next card falls due on "
                                 "\\d{4}-\\d\\d-\\d\\d at \\d\\d:\\d\\d: ツ of k\\.\r\n"),
                      &at)
              .empty())
          << pty.screen();
      // The drill: every card of the mix-ups and their look-alikes, once.
      pty.Type("4\r");
      std::set<std::string> asked;
      for (int i = 0; i < 4; ++i) {
        std::smatch card =
            pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n[^]*=qe"), &at);
        ASSERT_FALSE(card.empty()) << pty.screen();
        asked.insert(card[1].str());
        pty.Type(romaji.at(card[1].str()) + "\r");
      }
      EXPECT_EQ(asked.size(), 4u);
      ASSERT_FALSE(pty.WaitFor(std::regex("Statistics written to disk\\."), &at).empty())
          << pty.screen();
      EXPECT_EQ(pty.Wait(), 0);
    }
    // The chart: every card just answered right.
    Pty pty(home.path(), 40, /*fast=*/true, "xterm-256color", no_color);
    size_t at = 0;
    ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
    pty.Type("4\r");
    std::smatch chart = pty.WaitFor(
        std::regex("Your kana chart, recall now in %:\r\n[^]*?never answered\\.\r\n"), &at);
    ASSERT_FALSE(chart.empty()) << pty.screen();
    const std::string plain =
        std::regex_replace(chart.str(), std::regex("\033\\[[0-9;]*m"), "");
    // A second after the review, recall is below 100%.
    const std::string rounded = std::regex_replace(plain, std::regex("100| 99"), "9x");
    EXPECT_EQ(rounded,
              "Your kana chart, recall now in %:\r\n\r\n"
              "k\r\n"
              "   a      i      u      o\r\n"
              "sa        シ 9x        ソ 9x\r\n"
              "ta               ツ 9x\r\n"
              "n  ン 9x\r\n\r\n" +
                  std::string(colours ? "green: 90 or more, yellow: 70 to 89, red: below 70"
                                      : "90 or more: known; below 90: due; below 70: slipping") +
                  (colours ? ", " : "; ") + "-: never answered.\r\n");
    EXPECT_EQ(chart.str() == plain, !colours);
    pty.Type("\x04");
    EXPECT_EQ(pty.Wait(), 0);
    const std::string games = home.Read(".local/share/qe6/game_time_trial.csv");
    EXPECT_NE(games.find("\n0.0.1,1,3,0,3\n0.0.1,2,4,0,4\n"), std::string::npos) << games;
  }
}

// Your progress on a terminal of 80 columns, after a game: four pictures,
// none wider than the terminal, the same characters with colours and
// without.
TEST(TerminalTest, YourProgressFitsEightyColumns) {
  std::vector<std::string> screens;
  for (const std::string no_color : {"", "NO_COLOR=1"}) {
    SCOPED_TRACE(no_color);
    TempHome home;
    home.Write(".local/share/qe6/sets/k.json",
               R"({"k": [{"character": "シ", "valid": ["shi"]}, {"character": "ツ", "valid": ["tsu"]}]})");
    home.Write(".local/share/qe6/settings.json",
               "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
               "\"ascii_art\":0,\"enabled_sets\":[\"k\"]}");
    home.Write(".local/share/qe6/sessions.csv",
               "program_vers,session_id,session_lang,session_type,session_game,session_start,"
               "session_end\n0.0.1,1,0,0,0,2025-06-02 10:00:00 +0900 JST,"
               "2025-06-02 10:01:00 +0900 JST\n");
    home.Write(".local/share/qe6/results_time_trial.csv",
               "program_vers,session_id,character_id,set,result,duration\n"
               "0.0.1,1,0,k,1,1s\n0.0.1,1,1,k,0,2s\n");
    Pty pty(home.path(), 60, /*fast=*/true, "xterm-256color", no_color, 80);
    size_t at = 0;
    ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
    pty.Type("5\r");
    std::smatch shown =
        pty.WaitFor(std::regex("A year of practice[^]*You know \\d+ kana[^\r]*\r\n"), &at);
    ASSERT_FALSE(shown.empty()) << pty.screen();
    const std::string screen = shown.str();
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.find('\033'), std::string::npos) << line;  // characters carry it all
      EXPECT_LE(qe6::DisplayWidth(line), 81u) << line;          // and the \r
    }
    EXPECT_NE(screen.find("Best week: 50% of 2 answers (2025-06-02)"), std::string::npos) << screen;
    screens.push_back(screen.substr(0, screen.find("What falls due")));
    pty.Type("\x04");
  }
  EXPECT_EQ(screens[0], screens[1]);
}

// A line typed during the pause after a miss (the right romaji, typed
// again) is dropped when the pause ends: only what is typed once the next
// card shows answers it. The pause takes its real five seconds.
TEST(TerminalTest, WhatIsTypedDuringThePauseAnswersNothing) {
  TempHome home;
  home.Write(".local/share/qe6/sets/k.json",
             R"({"k": [{"character": "か", "valid": ["ka"]},)"
             R"( {"character": "き", "valid": ["ki"]}]})");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"k\"]}");
  const std::map<std::string, std::string> romaji = {{"か", "ka"}, {"き", "ki"}};
  Pty pty(home.path());
  size_t at = 0;
  ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
  pty.Type("0\r1\r");
  std::smatch first = pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n[^]*=qe"), &at);
  ASSERT_FALSE(first.empty()) << pty.screen();
  const std::string first_card = first[1].str();
  pty.Type("zzz\r");
  ASSERT_FALSE(pty.WaitFor(std::regex("Try another one in 5 seconds"), &at).empty());
  pty.Type(romaji.at(first_card) + "\r");  // typed ahead: the answer to the card missed
  std::smatch second = pty.WaitFor(std::regex("\t\\*\\* (\\S+) \\*\\*\r?\n[^]*=qe"), &at);
  ASSERT_FALSE(second.empty()) << pty.screen();
  pty.Type(romaji.at(second[1].str()) + "\r");
  ASSERT_FALSE(pty.WaitFor(std::regex("Statistics written to disk\\."), &at).empty())
      << pty.screen();
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_NE(home.Read(".local/share/qe6/game_time_trial.csv").find("\n0.0.1,0,1,1,2\n"),
            std::string::npos);
  const std::string mistakes = home.Read(".local/share/qe6/mistakes.csv");
  EXPECT_EQ(std::count(mistakes.begin(), mistakes.end(), '\n'), 2) << mistakes;
  EXPECT_NE(mistakes.find(",zzz\n"), std::string::npos) << mistakes;
}

// A terminal that cannot show colours gets none; one that can, gets them.
// Nor is its screen cleared between cards: it would show the sequence.
TEST(TerminalTest, NoColoursOnADumbTerminal) {
  TempHome home;
  home.Write(".local/share/qe6/sets/k.json", R"({"k": [{"character": "か", "valid": ["ka"]}]})");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"k\"]}");
  for (const char* term : {"dumb", "xterm-256color"}) {
    SCOPED_TRACE(term);
    Pty pty(home.path(), 40, /*fast=*/true, term);
    size_t at = 0;
    ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty())
        << pty.screen();
    EXPECT_EQ(pty.screen().find("\033[38;5") == std::string::npos,
              std::string(term) == "dumb");
    pty.Type("0\r1\r");
    ASSERT_FALSE(pty.WaitFor(std::regex("\t\\*\\* か \\*\\*\r?\n[^]*=qe"), &at).empty())
        << pty.screen();
    pty.Type("ka\r");
    ASSERT_FALSE(pty.WaitFor(std::regex("Statistics written to disk\\."), &at).empty());
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_EQ(pty.screen().find("\033[H") == std::string::npos, std::string(term) == "dumb");
  }
}

// The drawings shown on a terminal of the classic 24 rows, and of 50.
TEST(TerminalTest, DrawingsThatFitTheTerminal) {
  struct Case {
    unsigned short rows;
    size_t width;  // of the drawing's lines: twice its size
  } cases[] = {{24, 32}, {50, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    TempHome home;
    fs::create_directories(home.data_dir());
    fs::copy(std::string(QE6_SOURCE_DIR) + "/data/sets", home.data_dir() + "/sets",
             fs::copy_options::recursive);
    home.Write(".local/share/qe6/settings.json",
               "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
               "\"ascii_art\":32,\"enabled_sets\":[\"hiragana\"]}");
    Pty pty(home.path(), c.rows);
    size_t at = 0;
    ASSERT_FALSE(pty.WaitFor(std::regex("~~~ main menu ~~~[^]*=qe"), &at).empty());
    pty.Type("0\r1\r");
    ASSERT_FALSE(pty.WaitFor(std::regex("Starting in 1 second\\.\\.\\."), &at).empty());
    std::smatch card = pty.WaitFor(std::regex("[^]*?=qe"), &at);
    ASSERT_FALSE(card.empty()) << pty.screen();
    size_t lines = 0;
    const std::string shown = card.str();
    for (size_t start = 0, end; (end = shown.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string line = shown.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() == c.width && line.find_first_not_of(" .:-=+*#%@") == std::string::npos)
        ++lines;
    }
    EXPECT_EQ(lines, c.width / 2) << shown;
    pty.Type("\x04");  // Ctrl-D: the input ends
    EXPECT_EQ(pty.Wait(), 0);
  }
}

}  // namespace
}  // namespace e2e

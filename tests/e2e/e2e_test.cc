// The built program, run as a player runs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A home whose data directory holds a small set file.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() {
    home_.Write(".local/share/qe6/sets/kana.json",
                R"({"kana": [{"character": "か", "valid": ["ka"]}],
                    "extra": [{"character": "し", "valid": ["shi", "si"], "advanced": true}]})");
  }
  RunResult Run(const std::string& input) { return RunQe6(home_.path().c_str(), input); }
  std::string Settings() const { return home_.Read(".local/share/qe6/settings.json"); }

  TempHome home_;
};

TEST(StartUpTest, NoHomeDirectory) {
  for (const char* home : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(home ? "empty" : "unset");
    RunResult run = RunQe6(home, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Welcome() + "Couldn't obtain your home directory! Exiting...\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(StartUpTest, SetsCannotBeDiscovered) {
  const std::string kParse = "not valid JSON at line 1, column ";
  struct Case {
    const char* name;
    const char* file;  // nullptr: no sets directory
    std::string text;
    std::string reason;  // the second line, after the sets directory's path
  } cases[] = {
      {"missing directory", nullptr, "", ": No such file or directory"},
      {"malformed file", "bad.json", "{\"a\": [",
       "/bad.json: " + kParse + "8: found the end of the text; expected a value"},
      {"wrong type", "bad.json", "{\"a\": [{\"valid\": \"ka\"}]}",
       "/bad.json: cannot read a JSON string as valid in card 0 of set \"a\""},
      {"empty file", "bad.json", "",
       "/bad.json: " + kParse + "1: found the end of the text; expected a value"},
      {"a NUL after the object", "bad.json", std::string("{\"a\": []}\0{", 11),
       "/bad.json: invalid JSON: a NUL byte at offset 9"},
      {"directory named like a set file", "dir.json/x", "", "/dir.json: Is a directory"},
      {"set file shown harmlessly", "bad.json", "{\"\\u001b]0;x\\u0007\": 1}",
       "/bad.json: cannot read a JSON number as the cards of set \"\xEF\xBF\xBD]0;x\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    home.Write(".local/share/qe6/sets/good.json", "{\"good\": []}");
    if (!c.file) std::filesystem::remove_all(home.data_dir() + "/sets");
    if (c.file) home.Write(std::string(".local/share/qe6/sets/") + c.file, c.text);
    RunResult run = RunQe6(home.path().c_str(), "");
    EXPECT_EQ(run.status, 2);
    const std::string sets = home.data_dir() + "/sets";
    const std::string where = c.file ? (c.reason.find("Is a dir") != std::string::npos
                                            ? "read " + sets
                                            : sets)
                                     : "open directory " + sets;
    // Only a first run, without a sets directory, is told where sets come from.
    const std::string hint = c.file ? ""
                                    : "Run \"qe6 --install-sets\" to copy the sets that come "
                                      "with qe6 there, or put your own set files in " +
                                          sets + ".\n";
    EXPECT_EQ(run.err,
              "Couldn't load available sets! Do they exist?\n" + where + c.reason + "\n" + hint);
    EXPECT_EQ(run.out.find("~~~"), std::string::npos);
  }
}

// A fresh account has no ~/.local/share, nor an XDG_DATA_HOME that was
// just set: the directories are made, private, and the first run goes on
// to its sets. Where they cannot be made, one line says which and why.
TEST(StartUpTest, NoShareDirectory) {
  TempHome home(/*make_share=*/false);
  RunResult run = RunQe6(home.path().c_str(), "");
  EXPECT_EQ(run.status, 2);  // no sets yet: the hint follows
  EXPECT_NE(run.err.find("qe6 --install-sets"), std::string::npos) << run.err;
  for (const char* dir : {".local", ".local/share"}) {
    EXPECT_EQ(fs::status(home.path() + "/" + dir).permissions() & fs::perms::all,
              fs::perms::owner_all)
        << dir;
  }
  EXPECT_EQ(fs::status(home.data_dir()).permissions() & fs::perms::others_write,
            fs::perms::none);

  Invocation how;
  how.env = {"XDG_DATA_HOME=" + home.path() + "/new/data"};
  run = RunQe6(home.path().c_str(), "", how);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(home.Exists("new/data/qe6/sessions.csv"));

  home.Write("file", "");
  how.env = {"XDG_DATA_HOME=" + home.path() + "/file/data"};
  run = RunQe6(home.path().c_str(), "", how);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, Welcome());
  EXPECT_EQ(run.err, "qe6: make the directory " + home.path() +
                         "/file/data: Not a directory\n"
                         "Couldn't make the required statistics files. Exiting...\n");
}

TEST_F(PlayerTest, FirstRunAndEndOfInput) {
  RunResult run = Run("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Settings(), kDefaults);
  const std::string dir = ".local/share/qe6/";
  EXPECT_EQ(home_.Read(dir + "sessions.csv"),
            "program_vers,session_id,session_lang,session_type,session_game,"
            "session_start,session_end\n");
  EXPECT_EQ(home_.Read(dir + "game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n");
  EXPECT_EQ(home_.Read(dir + "game_after_image.csv"),
            "program_vers,session_id,game_score,game_max,game_delta\n");
  EXPECT_EQ(home_.Read(dir + "results_time_trial.csv"),
            "program_vers,session_id,character_id,set,result,duration\n");
  EXPECT_EQ(home_.Read(dir + "mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed\n");
}

TEST_F(PlayerTest, SummaryOfTheLastSessionAndFaultyFiles) {
  const std::string dir = ".local/share/qe6/";
  home_.Write(dir + "sessions.csv",
              "program_vers,session_id,session_lang,session_type,session_game,"
              "session_start,session_end\n"
              "0.0.1,3,0,0,0,2026-03-01 18:07:00 +0100 CET,2026-03-01 18:07:30 +0100 CET\n"
              "0.0.1,9,0,0,0,2026-03-02 09:00:00.25 +0100 CET,2026-03-02 09:01:02.75 +0100 CET\n"
              "0.0.1,5,0,0,0,2026-03-01 19:00:00 +0100 CET,2026-03-01 19:00:30 +0100 CET\n");
  home_.Write(dir + "game_time_trial.csv",
              "program_vers,session_id,game_success,game_failure,game_total\n"
              "0.0.1,9,3,5,8\n");
  home_.Write(dir + "game_after_image.csv", "a,b\n\"c\n");
  RunResult run = Run("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Welcome() +
                         "Your last session was at 2026-03-02 09:00:00.25 +0100 CET with id 9.\n"
                         "You played time trial!\nThe score was \033[38;5;196m3\033[0m / 8, "
                         "and it took you 1m2.5s.\n"
                         "Your day streak ended after 2026-03-02: a game today starts a new "
                         "one.\n" +
                         kMainMenu + "\n");
  // Its header is not its own: the start says which game that stops.
  EXPECT_EQ(run.err, "qe6: after image games will not be saved: " + home_.data_dir() +
                         "/game_after_image.csv does not begin with its header row, so qe6 adds "
                         "no row to it: put the header row back, or move the file away\n"
                         "CSV parse error occured for " + home_.data_dir() +
                         "/game_after_image.csv - line 2, column 3: extraneous or "
                         "missing \" in quoted-field\n");
  // A history from before the mistakes file gets one, with its header.
  EXPECT_EQ(home_.Read(dir + "mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed\n");
}

TEST_F(PlayerTest, WalkEveryMenuAndTheDeadEntries) {
  // practice: families, after image, the review of what is due and the
  // drill of look-alikes (no set is enabled: each but families says so),
  // back; settings: back; time trial statistics: for all sets (none
  // recorded), back; after image statistics: for all (none recorded), back;
  // then bad bytes, a refused number and the end of input.
  RunResult run = Run("0\n0\n2\n3\n4\n8\n1\n4\n2\n0\n3\n3\n0\n1\n\xff\xc3\n9\n");
  EXPECT_EQ(run.status, 0);
  const std::string practice = PracticeMenu(false, {{false, "extra"}, {false, "kana"}});
  const std::string stats = StatsMenu({"extra", "kana"});
  EXPECT_EQ(run.out,
            Welcome() + kNoSession + kMainMenu + practice + practice + practice + practice + practice +
                kMainMenu + SettingsMenu() + kMainMenu + stats +
                "No statistics to show. You should play time trial!\n" + stats + kMainMenu +
                kAfterImageMenu + "No statistics to show. You should play after image!\n" +
                kAfterImageMenu + kMainMenu +
                "Input did not match required format. Please try again.\n" + PS1 +
                "Please select an option from the list and try again.\n" + PS1 + "\n");
  EXPECT_EQ(run.err, kNoSets + kNoSets + kNoSets + kNoSets);
  EXPECT_EQ(Settings(), kDefaults);
}

TEST_F(PlayerTest, TogglesAreSavedAndMarkedAfterARestart) {
  // advanced, enable kana, enable extra, disable extra, back; settings:
  // ascii art, weight-worst.
  RunResult run = Run("0\n5\n7\n6\n6\n8\n1\n0\n2\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Settings(),
            "{\"advanced\":true,\"infini_practice\":false,\"weight_worst\":true,"
            "\"ascii_art\":32,\"enabled_sets\":[\"kana\"]}");
  EXPECT_NE(run.out.find(PracticeMenu(true, {{true, "extra"}, {true, "kana"}})),
            std::string::npos);

  RunResult again = Run("0\n6\n8\n1\n");
  EXPECT_EQ(again.out, Welcome() + kNoSession + kMainMenu +
                           PracticeMenu(true, {{false, "extra"}, {true, "kana"}}) +
                           PracticeMenu(true, {{true, "extra"}, {true, "kana"}}) +
                           kMainMenu + SettingsMenu(true, false, true) + "\n");
}

TEST_F(PlayerTest, DamagedSettingsLeaveTheDefaultsUntilAChange) {
  home_.Write(".local/share/qe6/settings.json", "{\"ascii_art\": \"big\", \"advanced\": true");
  RunResult run = Run("1\n");
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu + SettingsMenu() + "\n");
  EXPECT_EQ(Settings(), "{\"ascii_art\": \"big\", \"advanced\": true");
  home_.Write(".local/share/qe6/settings.json", "{\"ascii_art\": 7, \"ADVANCED\": 1}");
  run = Run("1\n0\n0\n");
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu + SettingsMenu(true) +
                         SettingsMenu(false) + SettingsMenu(true) + "\n");
  EXPECT_EQ(Settings(),
            "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
            "\"ascii_art\":32,\"enabled_sets\":null}");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A view switches its set on only while it reads: playing afterwards
// still finds no set switched on.
TEST_F(PlayerTest, AViewLeavesItsSetAsItWas) {
  RunResult run = Run("2\n2\n3\n0\n1\n");  // view kana, back, play
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kNoSets);
}

// The time-trial statistics view of a set with recorded answers.
TEST_F(PlayerTest, SetStatisticsView) {
  home_.Write(".local/share/qe6/results_time_trial.csv",
              "program_vers,session_id,character_id,set,result,duration\n"
              "0.0.1,0,0,kana,1,1s\n0.0.1,1,0,kana,1,2s\n0.0.1,2,0,kana,1,4s\n"
              "0.0.1,2,0,extra,0,1s\n");
  // Enable kana, then view kana twice and extra once, then the practice menu.
  RunResult run = Run("0\n7\n8\n2\n2\n2\n1\n3\n0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const auto& c = qe6::COLOURS;
  const std::string table =
      "character" + std::string(43, ' ') + "avg. time" + std::string(43, ' ') + "best time" +
      std::string(33, ' ') + "worst time" + std::string(34, ' ') + "\n" + c.at("RED_BOLD") +
      "**" + c.at("SAKURA_BOLD") + " か " + c.at("RED_BOLD") + "**" + c.at("CLEAR") + "  " +
      c.at("BLUE") + "avg. time:" + c.at("WHITE") + " 2.333333333s" + c.at("CLEAR") + "  " +
      c.at("GREEN") + "best time:" + c.at("WHITE") + " 1s" + c.at("CLEAR") + "  " +
      c.at("RED_BOLD") + "worst time:" + c.at("WHITE") + " 4s" + c.at("CLEAR") + "  \n" +
      "Your best character is か with at an average of 2.333333333s.\n"
      "Your worst character is か with an average of 2.333333333s.\n";
  const std::string stats = StatsMenu({"extra", "kana"});
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu +
                         PracticeMenu(false, {{false, "extra"}, {false, "kana"}}) +
                         PracticeMenu(false, {{false, "extra"}, {true, "kana"}}) + kMainMenu +
                         stats + table + stats + table + stats +
                         "No statistics to show. You should play time trial!\n" + stats +
                         kMainMenu +
                         PracticeMenu(false, {{false, "extra"}, {true, "kana"}}) + "\n");
}

TEST_F(PlayerTest, SetStatisticsViewFailures) {
  const std::string dir = ".local/share/qe6/";
  home_.Write(dir + "results_time_trial.csv",
              "program_vers,session_id,character_id,set,result,duration\n0.0.1,0,0,kana,1\n");
  RunResult csv = Run("2\n2\n");
  EXPECT_EQ(csv.err, "CSV parse error occured for " + home_.data_dir() +
                         "/results_time_trial.csv - line 2: wrong number of fields\n"
                         "Loading statistics from file failed.\n");
  const std::string stats = StatsMenu({"extra", "kana"});
  EXPECT_EQ(csv.out, Welcome() + kNoSession + kMainMenu + stats + stats + "\n");

  // The set file breaks after start-up: the view cannot build its deck.
  RunResult broken = RunQe6Scripted(
      home_.path().c_str(),
      {{.wait_for = "~~~ main menu ~~~", .count = 1, .action = nullptr, .input = "2\n"},
       {.wait_for = "view kana ->",
        .count = 1,
        .action = [&] { home_.Write(dir + "sets/kana.json", "{\"kana\": 5}"); },
        .input = "2\n"}});
  EXPECT_EQ(broken.status, 4);
  EXPECT_EQ(broken.err, "Couldn't create set for statistics!'\n");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Before any answer: nothing is due, and with no mix-ups and a look-alike
// table that cannot be read there is nothing to drill; each says so in a
// line, and the play menu comes again. Then the chart of the kana, none
// answered yet.
TEST_F(PlayerTest, NothingDueNothingToDrillAndAnEmptyChart) {
  home_.Write(".local/share/qe6/look-alikes.txt/x", "");  // a directory
  RunResult run = Run("0\n7\n3\n4\n8\n4\n");  // enable kana, review, drill, back, chart
  EXPECT_EQ(run.status, 0);
  const std::string practice = PracticeMenu(false, {{false, "extra"}, {true, "kana"}});
  EXPECT_EQ(run.out,
            Welcome() + kNoSession + kMainMenu +
                PracticeMenu(false, {{false, "extra"}, {false, "kana"}}) + practice +
                "Nothing is due: you have not answered any of the cards you play yet.\n" +
                practice +
                "Nothing to drill yet: you have mixed nothing up, and there is no look-alike\n"
                "table to go by.\n" +
                practice + kMainMenu +
                "Your kana chart, recall now in %:\n\n"
                "kana\n"
                "   a\n"
                "ka \033[2mか   -\033[0m\n\n"
                "\033[38;5;46;1mgreen\033[0m: 90 or more, \033[38;5;220myellow\033[0m: 70 to 89, "
                "\033[38;5;196mred\033[0m: below 70, \033[2m-\033[0m: never answered.\n"
                "No answers yet: play time trial, and the chart fills in.\n" +
                kMainMenu + "\n");
  EXPECT_EQ(run.err, "qe6: couldn't read the look-alike table (read " + home_.data_dir() +
                         "/look-alikes.txt: Is a directory): the drill goes by your mix-ups "
                         "alone.\n");
}

// "What you mix up" names whose romaji was typed among every card, the
// advanced ones too, as the miss line does: "shi" typed for か is し's, an
// advanced card, with advanced cards off.
TEST_F(PlayerTest, AMixUpIsNamedAsTheMissLineNamesIt) {
  home_.Write(".local/share/qe6/results_time_trial.csv",
              "program_vers,session_id,character_id,set,result,duration\n0.0.1,0,0,kana,0,2s\n");
  home_.Write(".local/share/qe6/mistakes.csv",
              "program_vers,session_id,session_game,set,character_id,typed\n"
              "0.0.1,0,0,kana,0,shi\n");
  RunResult run = Run("2\n0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("What you mix up:\ncharacter  set   typed  times  which is  \n"
                         "か         kana  shi    1      し        \n"),
            std::string::npos)
      << run.out;
}

// A table that holds no group is named; a mistakes file that cannot be
// read is named too, and the drill takes the weakest cards.
TEST_F(PlayerTest, ADrillWithAnEmptyTableOrUnreadableMistakes) {
  const std::string table = home_.data_dir() + "/look-alikes.txt";
  home_.Write(".local/share/qe6/look-alikes.txt", "\xEF\xBB\xBF# only a note\n");
  RunResult run = Run("0\n7\n4\n");  // enable kana, drill
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(qe6::WrapWords("Nothing to drill yet: you have mixed nothing up, and " +
                                         table + " holds no group of look-alikes.") +
                         "\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "");

  home_.Write(".local/share/qe6/sets/kana.json",
              R"({"kana": [{"character": "か", "valid": ["ka"]}, {"character": "が", "valid": ["ga"]}]})");
  home_.Write(".local/share/qe6/look-alikes.txt", "か が\n");
  const std::string mistakes = home_.data_dir() + "/mistakes.csv";
  home_.Write(".local/share/qe6/mistakes.csv",
              "program_vers,session_id,session_game,set,character_id,typed\n"
              "0.0.1,x,0,kana,0,a\n");
  run = Run("0\n4\nka\nga\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "qe6: couldn't read " + mistakes +
                         " (cannot read a row of mistakes.csv): the drill goes by your weakest "
                         "cards.\n");
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A card answered a year ago is due: the review plays it, saves it, and
// with infini-practice on offers the next round, which finds nothing due
// any more and comes back to the play menu.
TEST_F(PlayerTest, TheReviewPlaysWhatIsDue) {
  const std::string dir = ".local/share/qe6/";
  home_.Write(dir + "settings.json",
              "{\"advanced\":false,\"infini_practice\":true,\"weight_worst\":false,"
              "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  home_.Write(dir + "sessions.csv",
              "program_vers,session_id,session_lang,session_type,session_game,session_start,"
              "session_end\n0.0.1,0,0,0,0,2025-01-01 10:00:00 +0000 UTC,"
              "2025-01-01 10:01:00 +0000 UTC\n");
  home_.Write(dir + "results_time_trial.csv",
              "program_vers,session_id,character_id,set,result,duration\n0.0.1,0,0,kana,1,1s\n");
  RunResult run = Run("0\n3\nka\n0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string practice = PracticeMenu(false, {{false, "extra"}, {true, "kana"}});
  const size_t saved = run.out.find("Statistics written to disk.\n" + InfiniMenu(false) +
                                    "Nothing is due now; the next card falls due on ");
  EXPECT_NE(saved, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": か of kana.\n" + practice + "\n", saved), std::string::npos);
  EXPECT_NE(home_.Read(dir + "results_time_trial.csv").find("\n0.0.1,1,0,kana,1,"),
            std::string::npos);
}

}  // namespace
}  // namespace e2e

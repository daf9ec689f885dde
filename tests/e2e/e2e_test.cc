// The built program, run as a player runs it.

#include <gtest/gtest.h>

#include "qe6/qe6colours_unix.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const std::string PS1 = qe6::PS1;

const std::string kMainMenu =
    "\n\t  ~~~ main menu ~~~\n"
    "\t  0) play a game!\n"
    "\t  1) settings\n"
    "\t  2) time trial statistics\n"
    "\t  3) after image statistics\n"
    "\n" + PS1;

const std::string kSettingsMenu =
    "\n\t  ~~~ settings menu ~~~\n"
    "\t  0) ascii art\n"
    "\t  1) infini-practice\n"
    "\t  2) weight-worst\n"
    "\t* 3) back to main\n"
    "\n" + PS1;

const std::string kNoSession =
    "When you've played a game, your last attempt will show up here.";

TEST(StartUpTest, NoHomeDirectory) {
  for (const char* home : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(home ? "empty" : "unset");
    RunResult run = RunQe6(home, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              Welcome() + "Couldn't obtain your home directory! Exiting...\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(MainLoopTest, EndOfInputAtTheFirstMenu) {
  TempHome home;
  RunResult run = RunQe6(home.path().c_str(), "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(home.Exists(".local/share/qe6"));
}

TEST(MainLoopTest, DeadEntriesAndBackToMain) {
  TempHome home;
  // settings, back to main, a line of bad bytes, a refused number, end.
  RunResult run = RunQe6(home.path().c_str(), "1\n3\n\xff\xc3\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            Welcome() + kNoSession + kMainMenu + kSettingsMenu + kMainMenu +
                "Input did not match required format. Please try again.\n" +
                PS1 +
                "Please select an option from the list and try again.\n" +
                PS1 + "\n");
}

}  // namespace
}  // namespace e2e

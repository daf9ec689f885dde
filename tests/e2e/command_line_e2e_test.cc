// The command line, the sets installed from an installed qe6, and NO_COLOR.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "qe6/text/utf8.h"
#include "tests/e2e/harness.h"
#include "tests/file_size_limit.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

RunResult RunWith(const std::vector<std::string>& args, const char* home = nullptr) {
  Invocation how;
  how.args = args;
  return RunQe6(home, "", how);
}

TEST(CommandLineTest, OptionsAndUsageErrors) {
  RunResult help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: qe6 [-h | --help | --version | --install-sets]\n", 0), 0u);
  EXPECT_NE(help.out.find("~/.local/share/qe6"), std::string::npos);
  EXPECT_NE(help.out.find("  64  the command line was not understood\n"), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunWith({"-h"}).out, help.out);

  RunResult version = RunWith({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qe6 0.0.1\n");

  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--play"}, "qe6: unknown option '--play'"},
      {{"-"}, "qe6: unknown option '-'"},
      {{"--version", "x"}, "qe6: unexpected argument 'x'"},
      {{"--HELP"}, "qe6: unknown option '--HELP'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    RunResult run = RunWith(c.args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err + "; usage: qe6 [-h | --help | --version | --install-sets]\n");
  }
}

// The bash completion offers the options qe6 takes, and nothing after one.
TEST(CommandLineTest, BashCompletion) {
  auto complete = [](const std::string& words, int cword) {
    const std::string script = "source '" + std::string(QE6_SOURCE_DIR) +
                               "/data/completion/qe6'; COMP_WORDS=(" + words +
                               "); COMP_CWORD=" + std::to_string(cword) +
                               "; _qe6; echo \"${COMPREPLY[*]}\"";
    Invocation how;
    how.binary = "/bin/bash";
    how.real_sleeps = true;  // no sleep shim in bash
    how.args = {"-c", script};
    RunResult run = RunQe6(nullptr, "", how);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  EXPECT_EQ(complete("qe6 ''", 1), "-h --help --version --install-sets\n");
  EXPECT_EQ(complete("qe6 --i", 1), "--install-sets\n");
  EXPECT_EQ(complete("qe6 --help ''", 2), "\n");
  // Each one offered is an option qe6 takes.
  for (const char* option : {"-h", "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(RunWith({option}).status, 0);
  }
}

// qe6 as installed: <prefix>/bin/qe6 beside <prefix>/share/qe6/sets.
class InstalledTest : public ::testing::Test {
 protected:
  InstalledTest() {
    fs::create_directories(prefix_.path() + "/bin");
    fs::create_directories(prefix_.path() + "/share/qe6");
    fs::copy_file(QE6_BINARY, binary_);
    fs::copy(std::string(QE6_SOURCE_DIR) + "/data/sets", prefix_.path() + "/share/qe6/sets",
             fs::copy_options::recursive);
  }
  RunResult Install() {
    Invocation how;
    how.args = {"--install-sets"};
    how.binary = binary_;
    return RunQe6(home_.path().c_str(), "", how);
  }

  ScratchDir prefix_;
  const std::string binary_ = prefix_.path() + "/bin/qe6";
  TempHome home_{/*make_share=*/false};
  const std::string sets_ = home_.path() + "/.local/share/qe6/sets";
};

TEST_F(InstalledTest, FreshThenPartlyPresentThenUnwritable) {
  RunResult run = Install();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            std::string("copied hiragana.json\ncopied katakana.json\ncopied 1248 drawings\n") +
                     qe6::WrapWords("The sets are in " + sets_ +
                                    ": start qe6 and switch them on in \"play a game!\".") +
                     "\n");
  EXPECT_EQ(home_.Read(".local/share/qe6/sets/hiragana/16/005-ka-16.txt"),
            ReadFile(std::string(QE6_SOURCE_DIR) + "/data/sets/hiragana/16/005-ka-16.txt"));
  // The installed sets play: the practice menu lists them.
  RunResult play = RunQe6(home_.path().c_str(), "0\n");
  EXPECT_EQ(play.status, 0);
  EXPECT_NE(play.out.find("enable ~ hiragana ~"), std::string::npos);

  // A player's own version of a file is left alone; what is missing comes back.
  home_.Write(".local/share/qe6/sets/hiragana.json", "{\"hiragana\": []}");
  fs::remove(sets_ + "/katakana.json");
  run = Install();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("copied katakana.json\nleft 1249 files that were there already\n") +
                     qe6::WrapWords("The sets are in " + sets_ +
                                    ": start qe6 and switch them on in \"play a game!\".") +
                     "\n");
  EXPECT_EQ(home_.Read(".local/share/qe6/sets/hiragana.json"), "{\"hiragana\": []}");

  // A file-size limit (a full disk, a quota) stops the install before a set
  // file is whole: none is left cut short, and the next run copies them.
  fs::remove_all(sets_);
  {
    FileSizeLimit limit(4096, /*ignore_signal=*/false);
    ASSERT_TRUE(limit.set());
    run = Install();
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  for (const char* name : {"hiragana.json", "katakana.json"}) {
    SCOPED_TRACE(name);
    if (fs::exists(sets_ + "/" + name)) {
      EXPECT_EQ(ReadFile(sets_ + "/" + name),
                ReadFile(std::string(QE6_SOURCE_DIR) + "/data/sets/" + name));
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(sets_))
    EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
  run = Install();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(sets_ + "/katakana.json"),
            ReadFile(std::string(QE6_SOURCE_DIR) + "/data/sets/katakana.json"));

  // Nothing can be made where a file stands in place of the directory.
  fs::remove_all(sets_);
  home_.Write(".local/share/qe6/sets", "a file");
  run = Install();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qe6: cannot install the sets: make the directory " + sets_ +
                         ": it is no directory\n");
}

// The program of a build tree, not installed yet, installs the sets of the
// source tree it was built from, as the hint at a first start says to.
TEST(BuildTreeTest, InstallsTheSetsOfItsSourceTree) {
  TempHome home;
  Invocation how;
  how.args = {"--install-sets"};
  RunResult run = RunQe6(home.path().c_str(), "", how);
  if (fs::is_directory("/usr/local/share/qe6/sets")) GTEST_SKIP() << "qe6 is installed here";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(home.Read(".local/share/qe6/sets/katakana.json"),
            ReadFile(std::string(QE6_SOURCE_DIR) + "/data/sets/katakana.json"));
}

// An absolute XDG_DATA_HOME holds the data directory; a relative or empty
// one is ignored.
TEST_F(InstalledTest, XdgDataHome) {
  ScratchDir xdg;
  Invocation how;
  how.args = {"--install-sets"};
  how.binary = binary_;
  how.env = {"XDG_DATA_HOME=" + xdg.path()};
  RunResult run = RunQe6(home_.path().c_str(), "", how);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("The sets are in " + xdg.path() + "/qe6/sets: "), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(sets_));
  how.args = {};
  RunResult play = RunQe6(home_.path().c_str(), "0\n", how);
  EXPECT_EQ(play.status, 0);
  EXPECT_NE(play.out.find("enable ~ hiragana ~"), std::string::npos);
  EXPECT_TRUE(fs::exists(xdg.path() + "/qe6/sessions.csv"));

  for (const char* ignored : {"XDG_DATA_HOME=", "XDG_DATA_HOME=relative"}) {
    SCOPED_TRACE(ignored);
    how.args = {"--install-sets"};
    how.env = {ignored};
    run = RunQe6(home_.path().c_str(), "", how);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("The sets are in " + sets_ + ": "), std::string::npos) << run.out;
  }
}

TEST(NoColorTest, SameScreensWithoutColours) {
  TempHome home;
  home.Write(".local/share/qe6/sets/kana.json",
             R"({"kana": [{"character": "か", "valid": ["ka"]}, {"character": "き", "valid": ["ki"]}]})");
  home.Write(".local/share/qe6/results_time_trial.csv",
             "program_vers,session_id,character_id,set,result,duration\n"
             "0.0.1,0,0,kana,1,1.5s\n0.0.1,0,1,kana,1,2s\n");
  // The practice menu and back, the set view and the overview.
  const std::string input = "0\n7\n2\n1\n0\n";
  Invocation plain;
  plain.env = {"NO_COLOR=1"};
  RunResult coloured = RunQe6(home.path().c_str(), input);
  RunResult colourless = RunQe6(home.path().c_str(), input, plain);
  EXPECT_EQ(colourless.status, 0);
  EXPECT_EQ(colourless.out.find("\033[3"), std::string::npos);
  EXPECT_EQ(colourless.out.find("\033[0m"), std::string::npos);
  EXPECT_EQ(colourless.out,
            std::regex_replace(coloured.out, std::regex("\033\\[[0-9;]*m"), ""));
  // An empty NO_COLOR is no request.
  plain.env = {"NO_COLOR="};
  EXPECT_EQ(RunQe6(home.path().c_str(), input, plain).out, coloured.out);

  // A game: no colour, but the screen is still cleared.
  home.Write(".local/share/qe6/sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  plain.env = {"NO_COLOR=1"};
  RunResult game = RunQe6(home.path().c_str(), "0\n1\nka\n", plain);
  EXPECT_EQ(game.status, 0);
  EXPECT_NE(game.out.find("Statistics written to disk."), std::string::npos);
  EXPECT_NE(game.out.find("\033[H\033[2J"), std::string::npos);
  EXPECT_EQ(game.out.find("\033[3"), std::string::npos);
}

// Colours and the clearing of the screen only where they can show: a pipe,
// and a dumb terminal, get neither (a blank line instead of the clearing)
// unless CLICOLOR_FORCE asks for them; NO_COLOR takes the colours alone.
TEST(NoColorTest, ColoursWhereTheyCanShow) {
  TempHome home;
  home.Write(".local/share/qe6/sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  const struct {
    std::vector<std::string> env;
    bool colours;
    bool clears;
  } cases[] = {
      {{}, true, true},  // the harness forces them, for the tests that compare them
      {{"CLICOLOR_FORCE="}, false, false},
      {{"CLICOLOR_FORCE=0"}, false, false},
      {{"CLICOLOR_FORCE=", "TERM=dumb"}, false, false},
      {{"TERM=dumb"}, true, true},
      {{"NO_COLOR=1"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.empty() ? "" : c.env.back());
    Invocation how;
    how.env = c.env;
    RunResult run = RunQe6(home.path().c_str(), "0\n1\nka\n", how);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("\033[3") != std::string::npos, c.colours) << run.out;
    EXPECT_EQ(run.out.find("\033[H\033[2J") != std::string::npos, c.clears) << run.out;
    EXPECT_EQ(run.out.find('\033') == std::string::npos, !c.colours && !c.clears);
    EXPECT_NE(run.out.find("\t** か **\n"), std::string::npos);
  }
}

// Without colours, a learner still tells right from wrong: the counters
// above each card and in the report say which is which, and a wrong answer
// of the report is marked. With colours the screens are as they were.
TEST(NoColorTest, RightAndWrongInWords) {
  TempHome home;
  home.Write(".local/share/qe6/sets/kana.json",
             R"({"kana": [{"character": "か", "valid": ["ka"]}, {"character": "き", "valid": ["ki"]}]})");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  Invocation plain;
  plain.env = {"NO_COLOR=1"};
  RunResult game = RunQe6(home.path().c_str(), "0\n1\nzz\nzz\n", plain);
  EXPECT_EQ(game.status, 0);
  EXPECT_NE(game.out.find("\nright: 0 / 2\nwrong: 0 / 2\n"), std::string::npos) << game.out;
  EXPECT_NE(game.out.find("right: 0 / 2\nwrong: 1 / 2\n"), std::string::npos);
  EXPECT_NE(game.out.find("Session Stats:\nright: 0 / 2\nwrong: 2 / 2\n"), std::string::npos);
  // Both answers wrong: every answer line of the report carries the mark.
  const std::regex marked("\t\\S+ - zz - [^\n]* \\(wrong\\)\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(game.out.begin(), game.out.end(), marked),
                          std::sregex_iterator()),
            2)
      << game.out;
  RunResult coloured = RunQe6(home.path().c_str(), "0\n1\nzz\nzz\n");
  EXPECT_EQ(coloured.out.find("right: "), std::string::npos);
  EXPECT_EQ(coloured.out.find("(wrong)"), std::string::npos);
}

// A data directory without sets plays those of an installed qe6, found
// under XDG_DATA_DIRS, and says where they came from; its own sets
// directory, once there, is used alone.
TEST(BundledSetsTest, PlayedWhereTheyAreInstalled) {
  TempHome home;
  ScratchDir share;
  share.Write("qe6/sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
  Invocation how;
  how.env = {"XDG_DATA_DIRS=relative:" + share.path()};
  RunResult run = RunQe6(home.path().c_str(), "0\n", how);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(qe6::WrapWords("Playing the sets that came with qe6, from " +
                                         share.path() +
                                         "/qe6/sets (qe6 --install-sets copies them into " +
                                         home.data_dir() + "/sets, for you to edit).") +
                         "\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("enable ~ kana ~"), std::string::npos);
  EXPECT_FALSE(home.Exists(".local/share/qe6/sets"));

  home.Write(".local/share/qe6/sets/mine.json", R"({"mine": []})");
  run = RunQe6(home.path().c_str(), "0\n", how);
  EXPECT_EQ(run.out.find("Playing the sets"), std::string::npos);
  EXPECT_EQ(run.out.find("enable ~ kana ~"), std::string::npos);
  EXPECT_NE(run.out.find("enable ~ mine ~"), std::string::npos);
}

// The sets played, their look-alike table and what --install-sets copies
// come from one place: the share XDG_DATA_DIRS names first, not the one
// beside the program.
TEST(BundledSetsTest, TheTableAndInstallFollowThePlayedSets) {
  TempHome home;
  ScratchDir share;
  share.Write("qe6/sets/kana.json",
              R"({"kana": [{"character": "か", "valid": ["ka"]}, {"character": "を", "valid": ["wo"]}]})");
  share.Write("qe6/look-alikes.txt", "か を\n");
  home.Write(".local/share/qe6/settings.json",
             "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
             "\"ascii_art\":0,\"enabled_sets\":[\"kana\"]}");
  Invocation how;
  how.env = {"XDG_DATA_DIRS=" + share.path()};
  // Nothing mixed up yet: the drill takes the cards the share's table groups.
  RunResult run = RunQe6(home.path().c_str(), "0\n4\nka\nwo\n", how);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Statistics written to disk.\n"), std::string::npos) << run.out;

  how.args = {"--install-sets"};
  run = RunQe6(home.path().c_str(), "", how);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("copied kana.json\nThe sets are in ", 0), 0u) << run.out;
  EXPECT_EQ(home.Read(".local/share/qe6/sets/kana.json"), share.Read("qe6/sets/kana.json"));

  // A data path that would drive the terminal is shown harmlessly.
  how.env.push_back("XDG_DATA_HOME=" + home.path() + "/d\x1b[2J");
  run = RunQe6(home.path().c_str(), "", how);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/d\uFFFD[2J/qe6/sets"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace e2e

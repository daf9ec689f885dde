// Drawings in other faces through the built program: the typeface entry,
// the setting it saves, and a game whose card is drawn in the face chosen.

#include <gtest/gtest.h>

#include <string>

#include "qe6/store/path.h"
#include "qe6/text/utf8.h"
#include "qe6/text/version.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"

namespace e2e {
namespace {

// A set of one card, か, with the bundled drawings of か in the three
// faces at 32 rows.
class FacesTest : public ::testing::Test {
 protected:
  FacesTest() {
    home_.Write(kDir + "sets/kana.json", R"({"kana": [{"character": "か", "valid": ["ka"]}]})");
    for (const std::string face : {"", "mincho/", "pen/"}) {
      const std::string art = Bundled(face);
      home_.Write(kDir + "sets/kana/" + face + "32/000-ka-32.txt", art);
    }
  }
  static std::string Bundled(const std::string& face) {
    return qe6::ReadWholeFile(std::string(QE6_SOURCE_DIR) + "/data/sets/hiragana/" + face +
                              "32/005-ka-32.txt")
        .value;
  }
  void Settings(const std::string& face) {
    home_.Write(kDir + "settings.json",
                "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
                "\"ascii_art\":32,\"enabled_sets\":[\"kana\"],\"typeface\":\"" + face + "\"}");
  }
  TempHome home_;
};

// The entry names the face and cycles through the four; the file keeps it.
TEST_F(FacesTest, TheEntryCyclesAndTheFileKeepsIt) {
  const RunResult run = RunQe6(home_.path().c_str(), "1\n3\n3\n3\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Welcome() + kNoSession + kMainMenu + SettingsMenu() +
                         SettingsMenu(false, false, false, "mincho") +
                         SettingsMenu(false, false, false, "pen") +
                         SettingsMenu(false, false, false, "mixed") + "\n");
  EXPECT_EQ(home_.Read(kDir + "settings.json"),
            "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
            "\"ascii_art\":0,\"enabled_sets\":null,\"typeface\":\"mixed\"}");
  // Once more: gothic again, and the key is gone.
  ASSERT_EQ(RunQe6(home_.path().c_str(), "1\n3\n").status, 0);
  EXPECT_EQ(home_.Read(kDir + "settings.json"), kDefaults);
}

// A game draws its card in the face of the setting, each in its own bytes.
TEST_F(FacesTest, AGameInEachFace) {
  for (const auto& [face, dir] : {std::pair<std::string, std::string>{"gothic", ""},
                                  {"mincho", "mincho/"},
                                  {"pen", "pen/"}}) {
    SCOPED_TRACE(face);
    Settings(face);
    const RunResult run = RunQe6(home_.path().c_str(), "0\n1\nka\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string card = kGreen + "0" + kReset + " / 1\n" + kRed + "0" + kReset +
                             " / 1\n\n" + qe6::PrintableLines(Bundled(dir)) + "\n" + PS1;
    EXPECT_NE(run.out.find(card), std::string::npos) << run.out;
  }
  // Mixed: one of the three.
  Settings("mixed");
  const RunResult run = RunQe6(home_.path().c_str(), "0\n1\nka\n");
  EXPECT_EQ(run.status, 0);
  int shown = 0;
  for (const std::string dir : {"", "mincho/", "pen/"})
    shown += run.out.find(qe6::PrintableLines(Bundled(dir))) != std::string::npos;
  EXPECT_EQ(shown, 1);
}

// A miss in the pen hand gives the mistakes file its face column, and the
// overview says where the mix-up happens.
TEST_F(FacesTest, AMissInThePenHandIsSaidToBeThere) {
  Settings("pen");
  ASSERT_EQ(RunQe6(home_.path().c_str(), "0\n1\nta\n").status, 0);
  EXPECT_EQ(home_.Read(kDir + "mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed,face\n" +
                std::string(qe6::QE_6_VERSION) + ",0,0,kana,0,ta,pen\n");
  const RunResult run = RunQe6(home_.path().c_str(), "2\n0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("What you mix up:\n"
                         "character  set   typed                 times  which is  \n"
                         "か         kana  ta (in the pen hand)  1                \n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace e2e

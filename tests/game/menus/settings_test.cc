/*
 * Checks the settings as text, as a value in memory and as a file. The text tests encode and
 * decode without touching the disk, mostly starting from settings that differ from the expected
 * result, so that a field left alone can be told from one that was reset. The file tests share a
 * fixture whose state points at a scratch directory, and go through loading, saving and failed
 * saves. Together they fix two rules: bad text spoils as little as possible, and a save never
 * costs the learner the previous file.
 */
#include "game/menus/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/program/qe6game.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "tests/file_size_limit.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

namespace fs = std::filesystem;

// The exact bytes of a default file, key order included. The typeface and the disabled families
// are absent because they are written only when they differ from the default.
constexpr char kDefaults[] =
    "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
    "\"ascii_art\":0,\"enabled_sets\":null}";

TEST(SettingsTextTest, Encode) {
  qe6::ApplicationSettingsT s;
  EXPECT_EQ(settings_encode(s), kDefaults);
  // The defaults read back as the defaults, over settings that were not.
  qe6::ApplicationSettingsT back;
  // Set away from the defaults first, so the decode has to write false and clear the list rather
  // than merely leave them.
  back.Advanced = back.WeightWorst = true;
  back.EnabledSets = std::vector<std::string>{"kana"};
  EXPECT_TRUE(settings_decode(kDefaults, back));
  EXPECT_EQ(settings_encode(back), kDefaults);
  s.Advanced = true;
  s.AsciiArt = -32;
  // The quote and the less-than sign must come out escaped, and the byte 0xff, which is not valid
  // UTF-8, must become the replacement character, so the file stays valid JSON.
  s.EnabledSets = std::vector<std::string>{"hira\"<", "ka\xff"};
  EXPECT_EQ(settings_encode(s),
            "{\"advanced\":true,\"infini_practice\":false,\"weight_worst\":"
            "false,\"ascii_art\":-32,\"enabled_sets\":[\"hira\\\"\\u003c\","
            "\"ka\\ufffd\"]}");
  // A list that is present but empty is written as [], distinct from the null of a list that was
  // never set.
  s.EnabledSets->clear();
  EXPECT_NE(settings_encode(s).find("\"enabled_sets\":[]}"), std::string::npos);
  // Switched-off families follow, only when there are some.
  s.DisabledFamilies = {"ka", "s\"a"};
  EXPECT_NE(settings_encode(s).find("\"enabled_sets\":[],\"disabled_families\":[\"ka\",\"s\\\"a\"]}"),
            std::string::npos);
}

TEST(SettingsTextTest, DecodeDisabledFamilies) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> families;
  } cases[] = {
      {kDefaults, true, {"keep"}},
      {R"({"disabled_families": ["ka", "sa"]})", true, {"ka", "sa"}},
      {R"({"DISABLED_FAMILIES": []})", true, {}},
      {R"({"disabled_families": null})", true, {}},
      {R"({"disabled_families": "ka", "advanced": true})", false, {"keep"}},
      {R"({"disabled_families": ["ka", 1]})", false, {"ka", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qe6::ApplicationSettingsT s;
    s.DisabledFamilies = {"keep"};
    // A missing key keeps the old list and null empties it. A value that is not a list fails and
    // keeps the old one, but a bad element fails only after the list was replaced, leaving an
    // empty string in its place.
    EXPECT_EQ(settings_decode(c.text, s), c.ok);
    EXPECT_EQ(s.DisabledFamilies, c.families);
  }
}

TEST(SettingsTextTest, Decode) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    bool advanced;
    int64_t ascii_art;
    // The value keep means the text never reached this field, and nullopt means an explicit null
    // cleared it.
    std::optional<std::vector<std::string>> sets;
  } cases[] = {
      {"defaults", kDefaults, true, false, 0, std::nullopt},
      {"other case", " { \"ADVANCED\" : true , \"Ascii_Art\": 7 } ", true, true,
       7, std::vector<std::string>{"keep"}},
      {"later wins", R"({"ascii_art": 1, "ASCII_ART": 2, "ascii_art": 3})",
       true, false, 3, std::vector<std::string>{"keep"}},
      {"wrong type spoils one field",
       R"({"advanced": "yes", "ascii_art": 5, "enabled_sets": ["a"]})", false,
       false, 5, std::vector<std::string>{"a"}},
      {"fraction", R"({"ascii_art": 1.0, "advanced": true})", false, true, 0,
       std::vector<std::string>{"keep"}},
      {"beyond 64 bits", R"({"ascii_art": 9223372036854775808})", false, false,
       0, std::vector<std::string>{"keep"}},
      {"null keeps and clears", R"({"advanced": null, "enabled_sets": null})",
       true, false, 0, std::nullopt},
      {"bad elements", R"({"enabled_sets": ["a", 1, ["b"], null, "c"]})", false,
       false, 0, std::vector<std::string>{"a", "", "", "", "c"}},
      {"empty list", R"({"enabled_sets": []})", true, false, 0,
       std::vector<std::string>{}},
      {"unknown keys", R"({"x": {"y": [1]}, "ascii_art": -1})", true, false, -1,
       std::vector<std::string>{"keep"}},
      {"empty file", "", false, false, 0, std::vector<std::string>{"keep"}},
      {"malformed", R"({"ascii_art": 4)", false, false, 0,
       std::vector<std::string>{"keep"}},
      {"trailing text", R"({"ascii_art": 4} x)", false, false, 0,
       std::vector<std::string>{"keep"}},
      {"not an object", "[1]", false, false, 0,
       std::vector<std::string>{"keep"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qe6::ApplicationSettingsT s;
    s.EnabledSets = std::vector<std::string>{"keep"};
    // A syntax error anywhere, even after a complete object, must leave all fields alone: the
    // malformed case holds ascii_art 4 but 0 is expected. A wrong type also returns false, yet the
    // other fields are still read. The number beyond 64 bits is one more than the largest int64_t.
    EXPECT_EQ(settings_decode(c.text, s), c.ok);
    EXPECT_EQ(s.Advanced, c.advanced);
    EXPECT_EQ(s.AsciiArt, c.ascii_art);
    EXPECT_EQ(s.EnabledSets, c.sets);
  }
}

// The face: written only when it is not gothic, read back; an unknown or
// mistyped one is gothic and spoils nothing.
TEST(SettingsTextTest, Typeface) {
  qe6::ApplicationSettingsT s;
  s.Typeface = qe6::kTypefacePen;
  // Inserting at size minus one puts the key just before the closing brace, so it is expected
  // last.
  const std::string pen = std::string(kDefaults).insert(std::string(kDefaults).size() - 1,
                                                        ",\"typeface\":\"pen\"");
  EXPECT_EQ(settings_encode(s), pen);
  qe6::ApplicationSettingsT back;
  EXPECT_TRUE(settings_decode(pen, back));
  EXPECT_EQ(back.Typeface, qe6::kTypefacePen);
  for (const char* value : {"\"brush\"", "3", "[\"pen\"]", "null", "\"PEN\""}) {
    SCOPED_TRACE(value);
    // Starting from mincho shows that the face is really reset to gothic, not kept. The value PEN
    // fails to match because values are case sensitive, although keys are not.
    back.Typeface = qe6::kTypefaceMincho;
    EXPECT_TRUE(settings_decode(std::string("{\"typeface\":") + value + "}", back));
    EXPECT_EQ(back.Typeface, qe6::kTypefaceGothic);
  }
  EXPECT_TRUE(settings_decode("{\"typeface\":\"mixed\"}", back));
  EXPECT_EQ(back.Typeface, qe6::kTypefaceMixed);
}

TEST(SettingsTest, ModSet) {
  qe6::ApplicationSettingsT s;
  // Switching a name off when there is no list must not create one.
  settings_mod_set("B", false, s);
  EXPECT_FALSE(s.EnabledSets);
  settings_mod_set("A", true, s);
  settings_mod_set("B", true, s);
  // A second switch on adds no duplicate and does not move the name.
  settings_mod_set("A", true, s);
  EXPECT_EQ(*s.EnabledSets, (std::vector<std::string>{"A", "B"}));
  settings_mod_set("A", false, s);
  EXPECT_EQ(*s.EnabledSets, std::vector<std::string>{"B"});
  // Removing the last name leaves an empty list rather than none, so the file says [] and not
  // null.
  settings_mod_set("B", false, s);
  ASSERT_TRUE(s.EnabledSets);
  EXPECT_TRUE(s.EnabledSets->empty());
  EXPECT_NE(settings_encode(s).find("[]"), std::string::npos);
}

// A data directory in a scratch home.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() { state_.DataDir = dir_; }
  // A failed read gives a marker that equals no settings text, so a missing file shows up as a
  // plain mismatch.
  std::string Read() {
    auto [text, err] = qe6::ReadWholeFile(dir_ + "/settings.json");
    return err ? "<missing>" : text;
  }
  void Write(const std::string& text) {
    std::ofstream(dir_ + "/settings.json", std::ios::binary) << text;
  }

  // Members are initialised in the order declared, so scratch_ must stay above dir_, which takes
  // its path from it.
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  qe6::ApplicationStateT state_;
};

TEST_F(SettingsFileTest, FirstRunWritesTheDefaults) {
  EXPECT_TRUE(settings_from_file(state_));
  EXPECT_EQ(Read(), kDefaults);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/settings.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);  // not a program
  EXPECT_EQ(fs::directory_iterator(dir_)->path().filename(), "settings.json");
}

TEST_F(SettingsFileTest, DamagedFileIsKeptAsBadAtTheNextChange) {
  // The text breaks off inside its last value. The advanced flag before the break is well formed,
  // yet it must not be taken over.
  const std::string damaged = "{\"advanced\": true, \"enabled_sets\": [\"kana\"], \"x\": tru";
  Write(damaged);
  EXPECT_FALSE(settings_from_file(state_));
  EXPECT_FALSE(state_.Settings.Advanced);
  // Loading alone changes nothing on disk; the copy is made by the save that would overwrite the
  // damaged text.
  EXPECT_EQ(Read(), damaged);
  state_.Settings.AsciiArt = 32;
  EXPECT_TRUE(settings_to_file(state_));
  EXPECT_EQ(ReadFile(dir_ + "/settings.json.bad"), damaged);
  EXPECT_NE(Read().find("\"ascii_art\":32"), std::string::npos);
  // Only the damaged file is kept: later saves leave the copy alone.
  EXPECT_TRUE(settings_to_file(state_));
  EXPECT_EQ(ReadFile(dir_ + "/settings.json.bad"), damaged);

  // Valid text, longer than what the save writes, so any remainder of the old content would show
  // in the comparison. The unknown key is accepted on loading and dropped on saving, and no .bad
  // copy is made.
  Write(std::string(500, ' ') + "{\"ascii_art\": 7, \"extra\": 1}");
  fs::remove(dir_ + "/settings.json.bad");
  EXPECT_TRUE(settings_from_file(state_));
  EXPECT_EQ(state_.Settings.AsciiArt, 7);
  EXPECT_TRUE(settings_to_file(state_));
  EXPECT_EQ(Read(),
            "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":"
            "false,\"ascii_art\":7,\"enabled_sets\":null}");
  EXPECT_FALSE(fs::exists(dir_ + "/settings.json.bad"));
}

TEST_F(SettingsFileTest, FailedSaveKeepsThePreviousFile) {
  Write(kDefaults);
  state_.Settings.Advanced = true;
  bool saved;
  {
    // A file-size limit cuts the write short, as a full disk would.
    FileSizeLimit limit(10, /*ignore_signal=*/true);
    ASSERT_TRUE(limit.set());
    saved = settings_to_file(state_);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(Read(), kDefaults);
  // The one entry is settings.json itself: the failed save must not leave a partial file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  std::ostringstream err;
  state_.DataDir = dir_ + "/missing";
  // The change does nothing, so the failure can come only from saving into a directory that does
  // not exist. Unlike settings_to_file, this call reports it on the stream.
  EXPECT_FALSE(settings_change(state_, [](qe6::ApplicationSettingsT&) {}, qe6::LockWait{}, err));
  EXPECT_EQ(err.str(), "Couldn't save the settings to " + dir_ + "/missing/settings.json!\n");
}

TEST_F(SettingsFileTest, APlantedLinkDoesNotRedirectTheSave) {
  Write(kDefaults);
  ScratchDir outside;
  outside.Write("target", "untouched");
  for (const std::string& name : {"settings.json.tmp." + std::to_string(getpid()),
                                  std::string("settings.json.tmp")}) {
    // A save that opened either name for writing would follow the link and overwrite the target
    // outside the data directory.
    fs::create_symlink(outside.path() + "/target", dir_ + "/" + name);
  }
  state_.Settings.Advanced = true;
  EXPECT_TRUE(settings_to_file(state_));
  EXPECT_EQ(outside.Read("target"), "untouched");
  EXPECT_NE(Read().find("\"advanced\":true"), std::string::npos);
}

TEST_F(SettingsFileTest, ANulByteDoesNotEndTheText) {
  // The length is given because the constructor would otherwise stop at the NUL: 17 bytes of valid
  // JSON, the NUL and 7 more make 25. A reader that stopped at the NUL would wrongly succeed.
  Write(std::string("{\"advanced\":true}\0garbage", 25));
  EXPECT_FALSE(settings_from_file(state_));
}

TEST_F(SettingsFileTest, MissingDirectoryFailsQuietly) {
  state_.DataDir = dir_ + "/missing";
  // Neither call creates the data directory; both report the failure by returning false.
  EXPECT_FALSE(settings_from_file(state_));
  EXPECT_FALSE(settings_to_file(state_));
}

}  // namespace
}  // namespace qe6game

#include "game/menus/set_menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qe6/store/path.h"
#include "tests/scratch_dir.h"

namespace qe6game {
namespace {

namespace fs = std::filesystem;

// The menus built from a scratch sets directory.
class SetMenusTest : public ::testing::Test {
 protected:
  SetMenusTest() { state_.DataDir = dir_; }
  std::string Read() { return scratch_.Read("settings.json"); }
  void Sets(const std::string& file, const std::string& text) {
    fs::create_directories(dir_ + "/sets");
    std::ofstream(dir_ + "/sets/" + file, std::ios::binary) << text;
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  qe6::ApplicationStateT state_;
};

TEST_F(SetMenusTest, EntriesIdsAndRestore) {
  Sets("a.json", R"({"zeta": [], "beta": []})");
  Sets("b.json", R"({"alpha": [], "beta": []})");
  MenuTree menus;
  std::ostringstream err;
  EXPECT_FALSE(setup_set_menus(state_, menus, err));
  EXPECT_EQ(err.str(), "");
  // Set entries take the ids after the fixed ones, two a set.
  const int64_t first = MENU_ID_MAX_PREDEFINED;
  EXPECT_EQ(menus.MENU_ID_MAX_DYNAMIC, first + 2 * 4);
  const auto& practice = *menus.MENU_PRACTICE.Submenus;
  ASSERT_EQ(practice.size(), 6u + 4u + 1u);
  EXPECT_EQ(practice[6]->Title, "enable ~ alpha ~");
  EXPECT_EQ(practice[6]->Id, first);
  EXPECT_EQ(practice[9]->Title, "enable ~ zeta ~");
  EXPECT_EQ(practice[9]->Id, first + 6);
  EXPECT_EQ(practice[10], &menus.ACTN_BACK_TO_MAIN);
  const auto& stats = *menus.MENU_STATS_TIME_TRIAL.Submenus;
  EXPECT_EQ(stats[1]->Title, "view alpha ->");
  EXPECT_EQ(stats[1]->Id, first + 1);
  EXPECT_EQ(stats.back(), &menus.ACTN_BACK_TO_MAIN);
  EXPECT_EQ(menus.MENU_STATS_AFTER_IMAGE.Submenus->back(), &menus.ACTN_BACK_TO_MAIN);
  EXPECT_EQ(menus.PRACTICE_SET_CALLBACKS.at(first + 2), menus.STATISTICS_SET_CALLBACKS.at(first + 3));

  std::istringstream in;
  std::ostringstream out;
  orrel::Terminal terminal(in, out);
  auto [handler, herr] = orrel::NewOptionHandler(256, &terminal);
  ASSERT_FALSE(handler->RegisterMenu(&menus.MENU_MAIN));
  state_.Settings.EnabledSets = std::vector<std::string>{"gone", "beta"};
  restore_set_marks(menus, *handler, state_.Settings);
  EXPECT_TRUE(menus.PRACTICE_SET_CALLBACKS.at(first + 2)->Enabled);
  EXPECT_TRUE(menus.PRACTICE_SET_CALLBACKS.at(first + 4)->Enabled);
  EXPECT_TRUE(practice[7]->Marked && practice[8]->Marked);
  EXPECT_FALSE(practice[6]->Marked);

  // Switching one of two same-named sets off keeps the name while the other
  // is on (the next start shows both on), and only that set goes off for
  // the rest of the run; the name goes once neither is on.
  set_toggle(first + 2, menus, state_, qe6::LockWait{}, err);
  restore_set_marks(menus, *handler, state_.Settings, /*keep_shared=*/true);
  EXPECT_FALSE(menus.PRACTICE_SET_CALLBACKS.at(first + 2)->Enabled);
  EXPECT_FALSE(practice[7]->Marked);
  EXPECT_TRUE(practice[8]->Marked);
  EXPECT_TRUE(menus.PRACTICE_SET_CALLBACKS.at(first + 4)->Enabled);
  EXPECT_EQ(*state_.Settings.EnabledSets, (std::vector<std::string>{"gone", "beta"}));
  EXPECT_NE(Read().find("\"enabled_sets\":[\"gone\",\"beta\"]"), std::string::npos);
  set_toggle(first + 4, menus, state_, qe6::LockWait{}, err);
  EXPECT_EQ(*state_.Settings.EnabledSets, std::vector<std::string>{"gone"});
  EXPECT_NE(Read().find("\"enabled_sets\":[\"gone\"]"), std::string::npos);
  // Switching it on again marks it alone; a set of its own name follows the
  // merged settings.
  set_toggle(first + 2, menus, state_, qe6::LockWait{}, err);
  set_toggle(first, menus, state_, qe6::LockWait{}, err);
  restore_set_marks(menus, *handler, state_.Settings, /*keep_shared=*/true);
  EXPECT_TRUE(practice[7]->Marked && practice[6]->Marked);
  EXPECT_FALSE(practice[8]->Marked);
  EXPECT_EQ(*state_.Settings.EnabledSets, (std::vector<std::string>{"gone", "beta", "alpha"}));
}

// Where a start finds its sets: the learner's own directory alone once it
// exists; else the first system data directory whose qe6/sets holds a set
// file; relative entries of XDG_DATA_DIRS skipped, and the default when it
// is empty.
TEST_F(SetMenusTest, BundledSetsFoundUnderTheSystemDataDirectories) {
  EXPECT_EQ(qe6::SystemDataDirectories(""),
            (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
  EXPECT_EQ(qe6::SystemDataDirectories("/a:relative::/b/"),
            (std::vector<std::string>{"/a", "/b"}));
  ScratchDir system;
  const std::string a = system.path() + "/a", b = system.path() + "/b", c = system.path() + "/c";
  system.Write("b/qe6/sets/notes.txt", "no set here");
  system.Write("c/qe6/sets/kana.json", "{}");
  const struct {
    const char* name;
    std::vector<std::string> dirs;
    bool own;  // the data directory has its sets directory
    std::string found;
  } cases[] = {
      {"the first that holds a set file", {a, b, c}, false, c + "/qe6/sets"},
      {"none holds one", {a, b}, false, ""},
      {"the learner's own comes first", {c}, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ + "/sets");
    if (c.own) fs::create_directories(dir_ + "/sets");
    EXPECT_EQ(fallback_sets_dir(dir_, c.dirs), c.found);
  }
}

TEST_F(SetMenusTest, DiscoveryFailureEndsTheProgram) {
  MenuTree menus;
  std::ostringstream err;
  EXPECT_EQ(setup_set_menus(state_, menus, err), EXIT_ERR_SETS_QUERY);
  EXPECT_EQ(err.str(), "Couldn't load available sets! Do they exist?\nopen directory " + dir_ +
                           "/sets: No such file or directory\nRun \"qe6 --install-sets\" to "
                           "copy the sets that come with qe6 there, or put your own set files "
                           "in " +
                           dir_ + "/sets.\n");
}

}  // namespace
}  // namespace qe6game

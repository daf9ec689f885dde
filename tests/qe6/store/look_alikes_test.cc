#include "qe6/store/look_alikes.h"

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

TEST(LookAlikesTest, GroupsCommentsAndErrors) {
  EXPECT_EQ(ParseLookAlikes("# kana\nシ ツ\n\tソ  ン ノ # and no\r\nぬ\n\n# め ね\nへ\tヘ"),
            (LookAlikeGroups{{"シ", "ツ"}, {"ソ", "ン", "ノ"}, {"へ", "ヘ"}}));
  // A byte order mark and the ideographic space an input method types are
  // white space, not part of a kana.
  EXPECT_EQ(ParseLookAlikes("\xEF\xBB\xBFシ\xE3\x80\x80ツ\n"
                            "\xE3\x80\x80ソ\xE3\x80\x80\xE3\x80\x80ン"),
            (LookAlikeGroups{{"シ", "ツ"}, {"ソ", "ン"}}));
  ScratchDir dir;
  dir.Write("t.txt", "る ろ\n");
  EXPECT_EQ(ReadLookAlikes(dir.path() + "/t.txt").value, (LookAlikeGroups{{"る", "ろ"}}));
  const auto missing = ReadLookAlikes(dir.path() + "/none.txt");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->message,
            "open " + dir.path() + "/none.txt: No such file or directory");
}

// A colon ends a group's characters; what follows is its hint, trimmed. A
// line with a hint but one character is still no group.
TEST(LookAlikesTest, HintsAfterAColon) {
  const LookAlikeGroups groups = ParseLookAlikes(
      "シ ツ : シ's short strokes lie flatter. # not the hint\n"
      "る ろ\n"
      "ぬ : alone\n"
      "ね\tれ:\xE3\x80\x80two: colons \r\n");
  ASSERT_EQ(groups.Nested(),
            (std::vector<std::vector<std::string>>{{"シ", "ツ"}, {"る", "ろ"}, {"ね", "れ"}}));
  EXPECT_EQ(groups.Hint(0), "シ's short strokes lie flatter.");
  EXPECT_EQ(groups.Hint(1), "");
  EXPECT_EQ(groups.Hint(2), "two: colons");
}

}  // namespace
}  // namespace qe6

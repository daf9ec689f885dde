/*
 * Checks the reading of kana path text, where a row gives a set's name, a colon and the romaji of
 * its cards. ParseKanaPath takes the text and a name for its messages, ReadKanaPath the path of a
 * file. Both hand back rows and an optional error, which the tests check before they use the rows.
 */
#include "qe6/store/kana_path.h"

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

TEST(KanaPathTest, RowsCommentsAndBlanks) {
  const auto path = ParseKanaPath(
      "# the first rows\n"
      "hiragana: a i  u\te o\r\n"
      "\n"
      "  my set: with colon : ka ki # ku\n"
      "   # nothing\n"
      "katakana:n",
      "p.txt");
  // The text after << is evaluated only when the check fails, so an absent error is not
  // dereferenced.
  ASSERT_FALSE(path.error) << path.error->message;
  ASSERT_EQ(path.value.size(), 3u);
  EXPECT_EQ(path.value[0].set, "hiragana");
  EXPECT_EQ(path.value[0].romaji, (std::vector<std::string>{"a", "i", "u", "e", "o"}));
  EXPECT_EQ(path.value[0].line, 2);
  // The last colon ends the set's name.
  EXPECT_EQ(path.value[1].set, "my set: with colon");
  EXPECT_EQ(path.value[1].romaji, (std::vector<std::string>{"ka", "ki"}));
  EXPECT_EQ(path.value[2].set, "katakana");
  // Comments and blank lines are counted too, and the last row needs no line feed.
  EXPECT_EQ(path.value[2].line, 6);
}

TEST(KanaPathTest, ErrorsNameTheFileAndTheLine) {
  // In the last case the comment is dropped first, which leaves no card after the colon.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"hiragana: a\nhiragana a i\n",
       "p.txt:2: a row is a set's name, a colon, then the romaji of its cards"},
      {"\n\n : a\n", "p.txt:3: no set is named before the colon"},
      {"hiragana:   # a\n", "p.txt:1: no card is named after the colon"},
  };
  for (const auto& c : cases) {
    const auto path = ParseKanaPath(c.text, "p.txt");
    ASSERT_TRUE(path.error) << c.text;
    EXPECT_EQ(path.error->message, c.error);
  }
  ScratchDir dir;
  // A file that cannot be opened has no line to name: the system's reason is given instead.
  const auto missing = ReadKanaPath(dir.path() + "/none.txt");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->message, "open " + dir.path() + "/none.txt: No such file or directory");
  dir.Write("bad.path", "x\n");
  EXPECT_EQ(ReadKanaPath(dir.path() + "/bad.path").error->message,
            dir.path() + "/bad.path:1: a row is a set's name, a colon, then the romaji of its cards");
}

// The bundled path reads, and names every kana of the bundled sets once.
TEST(KanaPathTest, TheBundledPathReads) {
  const auto path = ReadKanaPath(std::string(QE6_SOURCE_DIR) + "/data/kana-path.txt");
  ASSERT_FALSE(path.error) << path.error->message;
  size_t cards = 0;
  for (const PathRowText& row : path.value) cards += row.romaji.size();
  // Entries are summed over all rows, 208 in total, so adding a card to the bundled file changes
  // this number.
  EXPECT_EQ(cards, 2u * 104u);
  EXPECT_EQ(path.value.front().romaji, (std::vector<std::string>{"a", "i", "u", "e", "o"}));
}

}  // namespace
}  // namespace qe6

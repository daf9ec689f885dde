/*
 * Checks how card sets get from JSON to drawable cards: decoding a text, collecting the set files
 * of a directory, and loading the drawing of one card. Decoding and collecting return a value with
 * an error, and a failure leaves the value empty. The art loader instead writes into the card it
 * is given, and puts the card's character there when it can read no drawing. The last test takes
 * the bundled sets through loading and drawing, so it needs the source tree at QE6_SOURCE_DIR.
 */
#include "qe6/store/qe6sets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

namespace fs = std::filesystem;

using TempDir = ScratchDir;

TEST(SetsDecodeTest, CardsAndTheirFields) {
  auto [sets, err] = SetsDecode(R"({
    "b": [{"character": "か", "family": "ka", "advanced": true,
           "valid": ["ka"], "other": [1, {"x": null}]},
          null,
          {"CHARACTER": "し", "Valid": ["shi", "si"], "Id": 77, "set": "zz",
           "displayart": {"availableart": {"32": "art", "-1": null}}}],
    "a": null,
    "c": [],
    "b2": [{"character": "x", "character": null, "valid": ["a"], "valid": null}],
    "d": [{"\u017fet": "s", "advanced": false}]
  })");
  ASSERT_FALSE(err) << err->message;
  // The names are a, b, b2, c and d: a null list still makes a set. The size is checked before any
  // lookup because a map's operator[] would add a missing name as an empty set.
  ASSERT_EQ(sets.size(), 5u);
  EXPECT_TRUE(sets["a"].empty());
  EXPECT_TRUE(sets["c"].empty());
  const auto& b = sets["b"];
  ASSERT_EQ(b.size(), 2u);  // the null stands for no card
  EXPECT_EQ(b[0]->Character, "か");
  EXPECT_EQ(b[0]->Family, "ka");
  EXPECT_TRUE(b[0]->Advanced);
  EXPECT_EQ(b[0]->Valid, std::vector<std::string>{"ka"});
  EXPECT_EQ(b[0]->Id, 0);
  EXPECT_EQ(b[0]->Set, "b");
  EXPECT_EQ(b[1]->Character, "し");
  EXPECT_EQ(b[1]->Valid, (std::vector<std::string>{"shi", "si"}));
  // The null at position 1 gives no card but uses up its number, so the second card gets 2. The Id
  // 77 and set "zz" in the text are overruled by the array position and the map key.
  EXPECT_EQ(b[1]->Id, 2);  // keeps its array position
  EXPECT_EQ(b[1]->Set, "b");
  // A later null keeps a text and empties a list.
  EXPECT_EQ(sets["b2"][0]->Character, "x");
  EXPECT_TRUE(sets["b2"][0]->Valid.empty());
  EXPECT_EQ(sets["d"][0]->Set, "d");
}

TEST(SetsDecodeTest, LaterDuplicateSetWins) {
  auto [sets, err] = SetsDecode(R"({"a": [{"character": "1"}], "a": [{}, {}]})");
  ASSERT_FALSE(err);
  // The later list replaces the earlier one; joining the two would give three cards.
  EXPECT_EQ(sets["a"].size(), 2u);
  auto [none, err2] = SetsDecode("null");
  ASSERT_FALSE(err2);
  EXPECT_TRUE(none.empty());
}

TEST(SetsDecodeTest, WrongTypesFailTheWholeFile) {
  // Where the text is not JSON, the message says where and what, in plain words.
  const std::string kParse = "not valid JSON at line 1, column ";
  // A syntax message gives the line and column reached in the text: in {"a" 1} the number is the
  // sixth byte. A type message names the set, the card counted from 0 and the field. Id must be a
  // whole number that fits int64_t, so 9223372036854775808, one more than the largest, is refused
  // and not rounded.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"",
       kParse + "1: found the end of the text; expected a value"},
      {"{",
       kParse + "2: found the end of the text; expected a text in quotes"},
      {"{} x",
       kParse + "4: found '{} x', which is not a JSON value; expected the end of the text"},
      {"{\"a\" 1}", kParse + "6: found a number; expected ':'"},
      {"{\"a\": \"x\ny\"}",
       "not valid JSON at line 2, column 0: found a bad text in quotes, '\"x<U+000A>': control "
       "character U+000A (LF) must be escaped to \\u000A or \\n"},
      {"[]",
       "cannot read a JSON array as a map of card sets"},
      {"\"sets\"",
       "cannot read a JSON string as a map of card sets"},
      {R"({"a": {}})",
       "cannot read a JSON object as the cards of set \"a\""},
      {R"({"a": "x"})",
       "cannot read a JSON string as the cards of set \"a\""},
      {R"({"a": [1]})",
       "cannot read a JSON number as card 0 of set \"a\""},
      {R"({"a": [[]]})",
       "cannot read a JSON array as card 0 of set \"a\""},
      {R"({"a": [{"character": 1}]})",
       "cannot read a JSON number as character in card 0 of set \"a\""},
      {R"({"a": [{"family": true}]})",
       "cannot read a JSON boolean as family in card 0 of set \"a\""},
      {R"({"a": [{"advanced": "true"}]})",
       "cannot read a JSON string as advanced in card 0 of set \"a\""},
      {R"({"a": [{"valid": "ka"}]})",
       "cannot read a JSON string as valid in card 0 of set \"a\""},
      {R"({"a": [{"valid": [1]}]})",
       "cannot read a JSON number as valid element in card 0 of set \"a\""},
      {R"({"a": [{"Id": 1.5}]})",
       "cannot read a JSON number as Id in card 0 of set \"a\""},
      {R"({"a": [{"Id": "1"}]})",
       "cannot read a JSON string as Id in card 0 of set \"a\""},
      {R"({"a": [{"Id": 9223372036854775808}]})",
       "cannot read a JSON number as Id in card 0 of set \"a\""},
      {R"({"a": [{"Set": 1}]})",
       "cannot read a JSON number as Set in card 0 of set \"a\""},
      {R"({"a": [{"DisplayArt": 1}]})",
       "cannot read a JSON number as DisplayArt in card 0 of set \"a\""},
      {R"({"a": [{"DisplayArt": {"AvailableArt": []}}]})",
       "cannot read a JSON array as AvailableArt in card 0 of set \"a\""},
      {R"({"a": [{"DisplayArt": {"AvailableArt": {"x": "y"}}}]})",
       "cannot read the art size \"x\" in card 0 of set \"a\""},
      {R"({"a": [{"DisplayArt": {"AvailableArt": {"1": 2}}}]})",
       "cannot read a JSON number as art in card 0 of set \"a\""},
      {"{\"a\": [{\"character\": \"\xff\"}]}",
       kParse + "23: found a bad text in quotes, '\"\xff': ill-formed UTF-8 byte"},
      // The file is JSON before its cards mean anything: a syntax error
      // further on is the one told, and a NUL does not end the text.
      {R"({"a": [null, {"character": 1}], "b": [})",
       kParse + "39: found '}'; expected a value"},
      {std::string("{\"a\": []}\0{", 11), "invalid JSON: a NUL byte at offset 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [sets, err] = SetsDecode(c.text);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.message);
    // No part of the text is handed over on an error, even if the sets or cards before the fault
    // could be read.
    EXPECT_TRUE(sets.empty());
  }
}

TEST(SetsDecodeTest, DeepNestingAndLargeFiles) {
  // The nested arrays stand under a key no card field has, so they are only skipped. Skipping that
  // called itself once per bracket could use up the stack at this depth.
  std::string deep = "{\"a\": [{\"x\": " + std::string(100000, '[') +
                     std::string(100000, ']') + "}]}";
  auto [sets, err] = SetsDecode(deep);
  ASSERT_FALSE(err);
  EXPECT_EQ(sets["a"].size(), 1u);
  // The same depth without the closing brackets must end in an error, not a crash.
  std::string unclosed = "{\"a\": " + std::string(100000, '[');
  EXPECT_TRUE(SetsDecode(unclosed).error);
  std::string big = "{\"a\": [";
  // Every card text ends in a comma, so the null after the loop is what makes the list valid JSON.
  // It adds no card: 20000 remain, numbered 0 to 19999.
  for (int i = 0; i < 20000; ++i) big += "{\"character\": \"あ\", \"valid\": [\"a\"]},";
  big += "null]}";
  auto [many, err2] = SetsDecode(big);
  ASSERT_FALSE(err2);
  EXPECT_EQ(many["a"].size(), 20000u);
  EXPECT_EQ(many["a"].back()->Id, 19999);
}

TEST(SetsLoadAvailableTest, Discovery) {
  TempDir dir;
  // A file counts if its name ends in exactly ".json", even with nothing before that, and it lies
  // directly in the directory. The "not read" files hold no JSON, so opening one of them as a set
  // file would turn the load into an error.
  dir.Write("b.json", R"({"zeta": [], "alpha": [{}]})");
  dir.Write("a.json", R"({"alpha": []})");
  dir.Write(".json", R"({"mid": []})");
  dir.Write("c.JSON", "not read");
  dir.Write("d.json.bak", "not read");
  dir.Write("noext", "not read");
  dir.Write("sub/e.json", "not read");
  auto [sets, err] = SetsLoadAvailable(dir.path());
  ASSERT_FALSE(err) << err->message;
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0]->Name, "alpha");
  EXPECT_EQ(sets[1]->Name, "alpha");
  // Sets come sorted by name across the files. Two of the same name are both kept and told apart
  // by File; which of them comes first is left open here.
  EXPECT_NE(sets[0]->File, sets[1]->File);
  EXPECT_EQ(sets[2]->Name, "mid");
  EXPECT_EQ(sets[2]->File, dir.path() + "/.json");
  EXPECT_EQ(sets[3]->Name, "zeta");
  EXPECT_FALSE(sets[3]->Enabled);
}

TEST(SetsLoadAvailableTest, Failures) {
  TempDir empty;
  auto [none, err] = SetsLoadAvailable(empty.path());
  EXPECT_FALSE(err);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(SetsLoadAvailable(empty.path() + "/missing").error);

  TempDir with_dir;
  // A directory whose name matches is not passed over: it makes the load fail.
  fs::create_directories(with_dir.path() + "/x.json");
  EXPECT_TRUE(SetsLoadAvailable(with_dir.path()).error);

  TempDir bad;
  bad.Write("a.json", "{}");
  bad.Write("b.json", "{");
  // One file that cannot be parsed fails the whole load, although a.json is valid.
  auto [sets, bad_err] = SetsLoadAvailable(bad.path());
  EXPECT_TRUE(bad_err);
  EXPECT_TRUE(sets.empty());
}

TEST(SetsLoadArtTest, FileOrCharacter) {
  TempDir dir;
  dir.Write("kana/32/007-ka-32.txt", "drawing\n");
  dir.Write("kana/32/1234-shi-32.txt", "big id\n");
  const std::string set_path = dir.path() + "/kana";
  // The drawing is looked for at set_path/size/id-answer-size.txt, with the id padded to three
  // digits and the first valid answer: 7 gives 007-ka-32.txt, 1234 stays as it is. Id 8 has no
  // file, and an empty valid list gives no name to look for. The sets ".." and "a/b" are refused
  // although 007-ka-32.txt exists under set_path, and so are answers with a slash or a NUL.
  struct Case {
    int64_t id;
    std::string set;
    std::vector<std::string> valid;
    std::string shown;
    bool read;
  } cases[] = {
      {7, "kana", {"ka", "kq"}, "drawing\n", true},
      {1234, "kana", {"shi"}, "big id\n", true},
      {8, "kana", {"ka"}, "か", false},
      {7, "kana", {}, "か", false},
      {7, "kana", {"../32/007-ka"}, "か", false},
      {7, "..", {"ka"}, "か", false},
      {7, "a/b", {"ka"}, "か", false},
      {7, "kana", {std::string("ka\0", 3)}, "か", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FlashCardT card;
    card.Id = c.id;
    card.Set = c.set;
    card.Valid = c.valid;
    card.Character = "か";
    MaybeError err = SetsLoadArtFromString(card, set_path, 32);
    EXPECT_EQ(!err, c.read);
    // The art map must be there after a failure too, since the fallback character is stored in it
    // under the size asked for.
    ASSERT_TRUE(card.DisplayArt.AvailableArt);
    EXPECT_EQ(card.DisplayArt.AvailableArt->at(32), c.shown);
  }
}

TEST(SetsBundledTest, EveryBundledFileLoads) {
  struct Case {
    const char* file;
    const char* set;
  } cases[] = {{"hiragana.json", "hiragana"}, {"katakana.json", "katakana"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto [sets, err] =
        SetsLoadFromJSON(std::string(QE6_SOURCE_DIR) + "/data/sets/" + c.file);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(sets.size(), 1u);
    const auto& cards = sets[c.set];
    ASSERT_EQ(cards.size(), 104u);
    int basic = 0;
    for (const CardRef& card : cards) {
      EXPECT_FALSE(card->Character.empty());
      ASSERT_FALSE(card->Valid.empty());
      // The first valid answer becomes part of the drawing's file name, where a slash is refused.
      EXPECT_EQ(card->Valid[0].find('/'), std::string::npos);
      basic += !card->Advanced;
    }
    // The other 58 of the 104 cards are the advanced ones.
    EXPECT_EQ(basic, 46);  // gojuon; dakuten and yoon are advanced
    EXPECT_EQ(cards[11]->Valid, (std::vector<std::string>{"shi", "si"}));
    // Every card has its drawing at size 32, where the art loader looks.
    const std::string art_dir = std::string(QE6_SOURCE_DIR) + "/data/sets/" + c.set;
    for (const CardRef& card : cards) {
      SCOPED_TRACE(card->Character);
      // The loader writes into its card, so it gets a copy and the loaded set stays as it was.
      FlashCardT copy = *card;
      EXPECT_FALSE(SetsLoadArtFromString(copy, art_dir, 32));
      // A drawing of size 32 has 32 lines, each ended by a line feed; a bare fallback character
      // would count none.
      EXPECT_EQ(std::count(copy.DisplayArt.AvailableArt->at(32).begin(),
                           copy.DisplayArt.AvailableArt->at(32).end(), '\n'),
                32);
    }
  }
}

}  // namespace
}  // namespace qe6

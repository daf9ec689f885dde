/*
 * Checks the exact bytes JsonQuote writes and which spellings JsonKeyMatches takes for the same
 * key.
 */
#include "qe6/text/json.h"

#include <gtest/gtest.h>

#include <string>

namespace qe6 {
namespace {

TEST(JsonTest, QuoteAndKeys) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"<a&b>", "\"\\u003ca\\u0026b\\u003e\""},
      {"\u2028\u2029", "\"\\u2028\\u2029\""},
      {"ひらがな", "\"ひらがな\""},
      {"\xff" "a\xc3", "\"\\ufffda\\ufffd\""},
      {"\x7f", "\"\x7f\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(JsonQuote(c.in), c.out);
  }
  EXPECT_TRUE(JsonKeyMatches("ASCII_ART", "ascii_art"));
  EXPECT_TRUE(JsonKeyMatches("Ascii_Art", "ascii_art"));
  // The three bytes are U+212A, the Kelvin sign, which folds to k; ASCII folding alone would miss
  // it.
  EXPECT_TRUE(JsonKeyMatches("\xe2\x84\xaa" "ey", "key"));
  EXPECT_FALSE(JsonKeyMatches("ascii_ar", "ascii_art"));
  EXPECT_FALSE(JsonKeyMatches("ascii_artt", "ascii_art"));
}

}  // namespace
}  // namespace qe6

/*
 * Checks that DurationText and ParseDuration are inverses over the whole int64 range of
 * nanoseconds, and that the parser also takes forms the writer does not produce. Fixed tables
 * cover the edges of each unit, and a long random run covers the usual answer times.
 * DurationTextIsValid is checked alongside, on good and bad texts.
 */
#include "qe6/text/duration.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace qe6 {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Below one second a single unit is used, with a fraction if needed: 1500 is 1.5µs. From a minute
// on the smaller units stay even when zero, as in 1m0s. kMin has no positive counterpart in int64,
// so its magnitude needs care in both directions.
TEST(DurationTextTest, WritesAndReadsBack) {
  struct Case {
    Duration d;
    const char* text;
  } cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {750, "750ns"},
      {999, "999ns"},
      {1000, "1\u00b5s"},
      {1500, "1.5\u00b5s"},
      {999999, "999.999\u00b5s"},
      {1000000, "1ms"},
      {1234567, "1.234567ms"},
      {850 * kMillisecond, "850ms"},
      {999999999, "999.999999ms"},
      {kSecond, "1s"},
      {1500 * kMillisecond, "1.5s"},
      {2345678901, "2.345678901s"},
      {59 * kSecond, "59s"},
      {60 * kSecond, "1m0s"},
      {62500 * kMillisecond, "1m2.5s"},
      {kHour, "1h0m0s"},
      {kHour + 1, "1h0m0.000000001s"},
      {-1500 * kMillisecond, "-1.5s"},
      {-750, "-750ns"},
      {kMax, "2562047h47m16.854775807s"},
      {kMin, "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DurationText(c.d), c.text);
    auto [back, err] = ParseDuration(c.text);
    EXPECT_FALSE(err);
    EXPECT_EQ(back, c.d);
  }
}

// Most answers take between one and ten seconds, written with nine
// fraction digits, a form read on a path of its own.
TEST(DurationTextTest, AnswerTimesReadBack) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(5);
  for (int i = 0; i < 100000; ++i) {
    // The range is 1 s up to 9.999999999 s. Trailing zeros are not written, so about one value in
    // ten has fewer than nine digits and leaves that form.
    const Duration d = kSecond + static_cast<Duration>(random() % (9 * kSecond));
    const std::string text = DurationText(d);
    auto [back, err] = ParseDuration(text);
    ASSERT_FALSE(err) << text;
    ASSERT_EQ(back, d) << text;
    ASSERT_TRUE(DurationTextIsValid(text)) << text;
  }
  // Each text has the twelve characters of a good one such as 1.000000001s, with one byte wrong.
  // The slash and the colon are the neighbours of 0 and 9 in ASCII, which catches a digit test
  // that is off by one.
  for (const char* bad : {"1.00000000xs", "x.000000001s", "1.000000001x", "1,000000001s",
                          "1.0000000 1s", "1.00000000/s", "1.00000000:s"}) {
    EXPECT_FALSE(DurationTextIsValid(bad)) << bad;
  }
}

// Only zero may go without a unit. Both the micro sign and the Greek mu are read, repeated units
// add up (1s1s is 2 s), and a tenth of a nanosecond is cut to 0.
TEST(DurationTextTest, ReadsOtherForms) {
  struct Case {
    const char* text;
    Duration d;
  } cases[] = {
      {"0", 0},
      {"+0", 0},
      {"-0", 0},
      {"1h2m3s", kHour + 2 * kMinute + 3 * kSecond},
      {"1.5h", 90 * kMinute},
      {"2us", 2000},
      {"2\u03bcs", 2000},
      {".5s", 500 * kMillisecond},
      {"5.s", 5 * kSecond},
      {"+3ms", 3 * kMillisecond},
      {"1s1s", 2 * kSecond},
      {"0.0000000001s", 0},
      {"9223372036854775807ns", kMax},
      {"-9223372036854775808ns", kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [d, err] = ParseDuration(c.text);
    EXPECT_FALSE(err);
    EXPECT_EQ(d, c.d);
  }
}

// 2562048h is too large, since kMax is 2562047h47m and some seconds. A failed parse must also give
// 0, not the part read so far.
TEST(DurationTextTest, RejectsFaults) {
  const char* cases[] = {
      "", "-", "s", "1", "10", "1x", "1S", "1 s", " 1s", "1s ", ".s", "1..5s",
      "9223372036854775808ns", "2562048h", "99999999999999999999s", "1e3s",
      "\xff"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto [d, err] = ParseDuration(text);
    ASSERT_TRUE(err);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(err->message, "invalid duration \"" + std::string(text) + "\"");
  }
}

}  // namespace
}  // namespace qe6

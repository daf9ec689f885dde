/*
 * Holds the text forms of durations and date-times to a round trip: what is written must read back
 * as the same value, and faulty text must give an error that quotes it. Reading accepts more forms
 * than writing produces, so those have tests of their own. The later tests cover local time under
 * several zones and the difference of two moments, which comes from the monotonic readings when
 * both moments have one and from the wall clock otherwise.
 */
#include "qe6/qe6time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <string>

namespace qe6 {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The cases sit on both sides of each change of unit: 999 stays in ns and 1000 becomes 1µs. kMin
// is there because its magnitude is one more than kMax, so it can't simply be negated before it is
// written.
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
  // A fixed seed gives the same 100000 values on every run, so a failure can be repeated.
  std::mt19937_64 random(5);
  for (int i = 0; i < 100000; ++i) {
    // From 1 s up to just under 10 s. About one value in ten ends in a zero digit, is written
    // shorter, and so tests the other lengths too.
    const Duration d = kSecond + static_cast<Duration>(random() % (9 * kSecond));
    const std::string text = DurationText(d);
    auto [back, err] = ParseDuration(text);
    ASSERT_FALSE(err) << text;
    ASSERT_EQ(back, d) << text;
    ASSERT_TRUE(DurationTextIsValid(text)) << text;
  }
  // Each text is 12 characters long, as "1.000000001s" is, with one character wrong. "/" and ":"
  // are the neighbours of "0" and "9" in ASCII, which catches a digit range that is off by one.
  for (const char* bad : {"1.00000000xs", "x.000000001s", "1.000000001x", "1,000000001s",
                          "1.0000000 1s", "1.00000000/s", "1.00000000:s"}) {
    EXPECT_FALSE(DurationTextIsValid(bad)) << bad;
  }
}

// Zero alone may stand without a unit. Both the micro sign and the Greek mu are read, a unit may
// repeat, and what is below a nanosecond is cut: 0.0000000001s gives 0.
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

TEST(DurationTextTest, RejectsFaults) {
  // 9223372036854775808ns is one past kMax and valid only with a minus sign; 2562048h is the first
  // whole hour past the limit.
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

TEST(DateTimeTextTest, WritesAndReadsBack) {
  DateTime zero;
  EXPECT_EQ(DateTimeText(zero), "0001-01-01 00:00:00 +0000 UTC");
  const char* cases[] = {
      "0001-01-01 00:00:00 +0000 UTC",
      "2026-03-01 18:07:03.5 +0200 CEST",
      "2026-03-01 18:07:03.512345678 +0100 CET",
      "2024-02-29 23:59:59.000000001 -0330 NST",
      "1969-12-31 23:59:59 +0000 UTC",
      "1900-02-28 12:00:00 -0500 EST",
      "1600-02-29 00:00:00 +0000 UTC",
      "2026-07-01 10:00:00 +0545 +0545",
      "9999-12-31 23:59:59.999999999 +1400 LINT",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto [t, err] = ParseDateTime(text);
    ASSERT_FALSE(err);
    EXPECT_FALSE(t.Monotonic);
    EXPECT_EQ(DateTimeText(t), text);
  }
  // The offset is taken off to reach Unix time: 01:00 at +0100 is midnight UTC, so 0.
  auto [t, err] = ParseDateTime("1970-01-01 01:00:00 +0100 CET");
  ASSERT_FALSE(err);
  EXPECT_EQ(t.Unix, 0);
  // The tenth fraction digit is dropped, not rounded or refused.
  auto [frac, ferr] = ParseDateTime("2026-03-01 18:07:03.1234567891 +0000 UTC");
  ASSERT_FALSE(ferr);
  EXPECT_EQ(frac.Nanos, 123456789);
}

TEST(DateTimeTextTest, RejectsFaults) {
  // The literal with \x9b is split in two because a hex escape would otherwise take the 2 after it
  // as a further digit.
  const char* cases[] = {
      "",
      "2026-03-01 18:07:03 +0100",
      "2026-03-01 18:07:03 +0100 ",
      "2026-03-01 18:07:03 +0100 CET x",
      "2026-03-01 18:07:03 0100 CET",
      "2026-03-01T18:07:03 +0100 CET",
      "2026-3-01 18:07:03 +0100 CET",
      "2026-13-01 18:07:03 +0100 CET",
      "2026-02-29 18:07:03 +0100 CET",
      "2026-04-31 18:07:03 +0100 CET",
      "2026-03-01 24:00:00 +0100 CET",
      "2026-03-01 18:60:00 +0100 CET",
      "2026-03-01 18:07:60 +0100 CET",
      "2026-03-01 18:07:03. +0100 CET",
      "2026-03-01 18:07:03 +0160 CET",
      "x026-03-01 18:07:03 +0100 CET",
      // A zone that would drive the terminal: C1 CSI, an invalid byte.
      "2026-03-01 18:07:03 +0100 \xc2\x9b" "2J",
      "2026-03-01 18:07:03 +0100 C\xffT",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto [t, err] = ParseDateTime(text);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, "cannot parse \"" + std::string(text) + "\" as a date-time");
  }
}

TEST(DateTimeTextTest, LocalTimeFollowsTZ) {
  const char* old = std::getenv("TZ");
  // Copied, since setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  struct Case {
    const char* tz;
    int64_t unix;
    const char* text;
  } cases[] = {
      {"UTC", 0, "1970-01-01 00:00:00 +0000 UTC"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1772384823,
       "2026-03-01 18:07:03.5 +0100 CET"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1782922023,
       "2026-07-01 18:07:03.5 +0200 CEST"},
      {"EST5", -2208988800, "1899-12-31 19:00:00.5 -0500 EST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    tzset();
    DateTime t = LocalDateTime(c.unix, 500000000);
    if (c.unix == 0) t.Nanos = 0;
    EXPECT_EQ(DateTimeText(t), c.text);
  }
  // Unset and empty TZ can mean different zones, so each is restored as it was. The loop uses
  // EXPECT, which does not return early, so this is reached after a failed case as well.
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(SubTest, MonotonicWhenBothHaveIt) {
  DateTime a = LocalDateTime(100, 0);
  DateTime b = LocalDateTime(90, 0);
  EXPECT_EQ(Sub(a, b), 10 * kSecond);
  a.Monotonic = 5000;
  EXPECT_EQ(Sub(a, b), 10 * kSecond);  // only one reading: wall clock
  b.Monotonic = 1000;
  // 5000 - 1000 nanoseconds; the ten seconds between the wall clocks no longer count.
  EXPECT_EQ(Sub(a, b), 4000);
  DateTime zero;
  DateTime late;
  // The zero date lies in year 1, far below Unix 0, so even the difference in seconds would
  // overflow int64.
  late.Unix = kMax;
  EXPECT_EQ(Sub(late, zero), kMax);  // saturates
  EXPECT_EQ(Sub(zero, late), kMin);
}

TEST(SubTest, SystemClockCarriesMonotonicReading) {
  SystemClock clock;
  DateTime a = clock.Now();
  DateTime b = clock.Now();
  ASSERT_TRUE(a.Monotonic);
  // The two readings may be equal, so this asks for no more than that time does not run backwards.
  EXPECT_GE(Sub(b, a), 0);
}

}  // namespace
}  // namespace qe6

/*
 * Checks the text form of date-times, their local rendering under a chosen TZ, and the difference
 * Sub takes between two of them. Parsing and writing are tested as inverses: a text goes through
 * ParseDateTime and DateTimeText and must come back byte for byte. Sub is tested on both of its
 * sources, the wall clock and the optional Monotonic reading. The TZ test changes the environment
 * of the whole process and puts it back at its end.
 */
#include "qe6/text/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace qe6 {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A default DateTime is the start of year 1 in UTC. The dates cover both century rules: 1600 is a
// leap year, 1900 is not. Offsets may be negative or include minutes, and a zone name may itself
// look like an offset.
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
  // One in the morning at +0100 is midnight UTC, hence Unix 0: the offset is subtracted on
  // reading.
  auto [t, err] = ParseDateTime("1970-01-01 01:00:00 +0100 CET");
  ASSERT_FALSE(err);
  EXPECT_EQ(t.Unix, 0);
  // A tenth fraction digit is accepted but does not count, as Nanos holds nine.
  auto [frac, ferr] = ParseDateTime("2026-03-01 18:07:03.1234567891 +0000 UTC");
  ASSERT_FALSE(ferr);
  EXPECT_EQ(frac.Nanos, 123456789);
}

// Fields have fixed widths, and days must exist in their month: 2026 is no leap year, so 29
// February fails. Offset minutes stop at 59. The message carries the text unchanged, odd bytes
// included.
TEST(DateTimeTextTest, RejectsFaults) {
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
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  // POSIX TZ signs run the other way: CET-1 is one hour east, so 1772384823, which is 17:07:03
  // UTC, shows as 18:07:03. Summer time starts on the last Sunday of March, so 1 March is still
  // CET.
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
    // The C library need not notice a changed TZ until tzset is called.
    tzset();
    DateTime t = LocalDateTime(c.unix, 500000000);
    if (c.unix == 0) t.Nanos = 0;
    EXPECT_EQ(DateTimeText(t), c.text);
  }
  // An unset TZ and an empty one mean different things, so each is restored as it was.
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
  // The readings differ by 5000 - 1000 = 4000 ns, and the ten seconds between the wall clocks no
  // longer count.
  EXPECT_EQ(Sub(a, b), 4000);
  DateTime zero;
  DateTime late;
  late.Unix = kMax;
  EXPECT_EQ(Sub(late, zero), kMax);  // saturates
  EXPECT_EQ(Sub(zero, late), kMin);
}

TEST(SubTest, SystemClockCarriesMonotonicReading) {
  SystemClock clock;
  DateTime a = clock.Now();
  DateTime b = clock.Now();
  ASSERT_TRUE(a.Monotonic);
  // Two calls may get the same reading, so zero is allowed.
  EXPECT_GE(Sub(b, a), 0);
}

}  // namespace
}  // namespace qe6

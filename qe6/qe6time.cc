/*
 * Converts between clock readings, stored text and calendar dates, and measures the time between
 * two moments. A DateTime holds UTC seconds and nanoseconds with the local offset beside them, so
 * LocalDay and the text functions add the offset before splitting off days, while ParseDateTime
 * subtracts it. Durations are signed nanosecond counts. Reading one tries a fixed twelve-character
 * form first, then short integer forms, and falls back to the general loop in ParseDuration, which
 * alone handles signs and several units in a row.
 */
#include "qe6/qe6time.h"

#include <cstring>
#include <ctime>
#include <limits>
#include <thread>

#include "qe6/qe6text.h"

namespace qe6 {
namespace {

__extension__ typedef __int128 Int128;  // holds any difference of two int64

// Days since 1970-01-01 of a proleptic Gregorian date, and back; exact for
// every year a 64-bit count of seconds can hold (std::chrono's calendar
// stops at the years -32767 and 32767).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day at the end of a year and lets one
  // formula give the days before each month. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy
  // 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  // The shift for negative z makes the division round down, so doe stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The terms take out the leap days before dividing by 365. The last one matters on the final day
  // of an era: doe 146096 gives 145999 / 365 = 399, where without it the result would be year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Plain division rounds towards zero, which would put the second before 1970 on day 0;
// FloorDiv(-1, 86400) is -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The width counts digits without the sign, and zeros go between the two: Pad(-5, 2) is "-05". A
// longer number is never cut.
std::string Pad(int64_t v, int width) {
  const std::string digits = std::to_string(v < 0 ? -v : v);
  std::string s = v < 0 ? "-" : "";
  if (static_cast<int>(digits.size()) < width)
    s.append(width - digits.size(), '0');
  return s + digits;
}

// Appends ".digits" of `frac` written with `prec` digits, trailing zeros
// removed; nothing when frac is 0.
void AppendFraction(std::string* out, uint64_t frac, int prec) {
  if (frac == 0) return;
  // Padding restores the leading zeros that the integer lost: 50 with prec 3 becomes "050" and is
  // written ".05". `frac` must be below 10 to the power of `prec`.
  std::string digits = Pad(static_cast<int64_t>(frac), prec);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  *out += '.';
  *out += digits;
}

std::string OffsetText(int32_t offset) {
  // The sign comes from the whole offset, since the hours alone can be 0: -1800 gives "-0030".
  // Seconds of an offset are dropped.
  std::string s = offset < 0 ? "-" : "+";
  int32_t a = offset < 0 ? -offset : offset;
  s += Pad(a / 3600, 2);
  s += Pad(a / 60 % 60, 2);
  return s;
}

Error BadDuration(std::string_view text) {
  return Error{"invalid duration \"" + std::string(text) + "\""};
}

}  // namespace

Duration Sub(const DateTime& end, const DateTime& start) {
  Int128 d;
  // Monotonic readings count only when both ends have one; then setting the wall clock in between
  // does not change the measured time. Otherwise the wall times are subtracted.
  if (end.Monotonic && start.Monotonic) {
    d = static_cast<Int128>(*end.Monotonic) - *start.Monotonic;
  } else {
    d = (static_cast<Int128>(end.Unix) - start.Unix) * kSecond +
        (end.Nanos - start.Nanos);
  }
  // A difference outside the range of Duration is held at the nearest limit, since the narrowing
  // cast below would not keep its value.
  if (d > std::numeric_limits<int64_t>::max())
    return std::numeric_limits<int64_t>::max();
  if (d < std::numeric_limits<int64_t>::min())
    return std::numeric_limits<int64_t>::min();
  return static_cast<Duration>(d);
}

DateTime LocalDateTime(int64_t unix, int32_t nanos) {
  DateTime t;
  t.Unix = unix;
  t.Nanos = nanos;
  std::time_t tt = static_cast<std::time_t>(unix);
  std::tm tm{};
  if (localtime_r(&tt, &tm) != nullptr) {
    // This is the offset in force at that very moment, summer time included, so two moments in one
    // zone can differ in it. When the conversion fails, the moment is kept and labelled UTC.
    t.Offset = static_cast<int32_t>(tm.tm_gmtoff);
    t.Zone = tm.tm_zone != nullptr ? tm.tm_zone : "";
  } else {
    t.Offset = 0;
    t.Zone = "UTC";
  }
  return t;
}

std::string DurationText(Duration d) {
  const bool neg = d < 0;
  // Negating as unsigned keeps the most negative value exact.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
  std::string s;
  if (u < static_cast<uint64_t>(kSecond)) {
    if (u == 0) return "0s";
    const char* unit;
    uint64_t scale;
    int prec;
    if (u < static_cast<uint64_t>(kMicrosecond)) {
      unit = "ns", scale = 1, prec = 0;
    } else if (u < static_cast<uint64_t>(kMillisecond)) {
      unit = "\u00b5s", scale = kMicrosecond, prec = 3;
    } else {
      unit = "ms", scale = kMillisecond, prec = 6;
    }
    s = std::to_string(u / scale);
    AppendFraction(&s, u % scale, prec);
    s += unit;
  } else {
    const uint64_t secs = u / kSecond;
    const uint64_t hours = secs / 3600;
    const uint64_t minutes = secs / 60 % 60;
    if (hours > 0) s += std::to_string(hours) + "h";
    // Testing the total seconds rather than `minutes` keeps a zero between hours and seconds, so
    // 3600 s is written "1h0m0s".
    if (secs >= 60) s += std::to_string(minutes) + "m";
    s += std::to_string(secs % 60);
    AppendFraction(&s, u % kSecond, 9);
    s += "s";
  }
  return neg ? "-" + s : s;
}

namespace {

// Whether the eight bytes of `eight` (read from text) are all ASCII digits.
bool AreEightDigits(uint64_t eight) {
  // Both nibbles tested per byte must be 3. The first is the byte's own high nibble; the second is
  // taken after adding 6, which carries 0x3A to 0x3F into the next row while '9' (0x39) only
  // reaches 0x3F.
  return ((eight & 0xF0F0F0F0F0F0F0F0) |
          (((eight + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) == 0x3333333333333333;
}

// The value of eight ASCII digits, the first the most significant.
uint64_t EightDigitsValue(uint64_t eight) {
  // Needs the first character in the lowest byte, as a little-endian load leaves it. For
  // "12345678" the next step makes the pairs 12, 34, 56 and 78 in every other byte; the two
  // products then add 12 * 1000000 + 56 * 100 and 34 * 10000 + 78 in the upper half, which the
  // shift brings down.
  eight -= 0x3030303030303030;
  eight = (eight * 10) + (eight >> 8);
  return (((eight & 0x000000FF000000FF) * 0x000F424000000064) +
          (((eight >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
         32;
}

// The form most answers are written in, d.ddddddddds (under ten seconds,
// to the nanosecond), read in one go: its value in `*out` when `out` is
// not null.
bool ParseNineDigitSeconds(std::string_view s, Duration* out) {
  if (s.size() != 12 || s[1] != '.' || s[11] != 's') return false;
  // Characters below '0' wrap to large unsigned values, so the one comparison with 9 rejects both
  // sides of the digit range.
  const unsigned first = static_cast<unsigned char>(s[0]) - unsigned{'0'};
  const unsigned last = static_cast<unsigned char>(s[10]) - unsigned{'0'};
  uint64_t eight;
  std::memcpy(&eight, s.data() + 2, 8);
  if (first > 9 || last > 9 || !AreEightDigits(eight)) return false;
  // In "1.234567891s" the eight digits are 23456789 and the last is 1, giving 1000000000 +
  // 234567890 + 1.
  if (out) *out = static_cast<Duration>(first * kSecond + EightDigitsValue(eight) * 10 + last);
  return true;
}

// The common written forms, digits[.digits](s|ms) with at most 9 (for s)
// or 6 (for ms) fraction digits, read exactly with integers alone. Anything
// else is left to the general reader.
bool ParseDurationFast(std::string_view s, Duration* out) {
  static constexpr uint64_t kPow10[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
  if (ParseNineDigitSeconds(s, out)) return true;
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* const whole_start = p;
  uint64_t whole = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) whole = whole * 10 + (*p++ - '0');
  // The digits are counted only after the loop, so a long run may already have wrapped `whole`;
  // the limit of nine discards such a value before it is used.
  if (p == whole_start || p - whole_start > 9) return false;
  uint64_t frac = 0;
  ptrdiff_t digits = 0;
  if (p != end && *p == '.') {
    const char* const frac_start = ++p;
    if (end - p >= 8) {
      // Eight digits at once: most fractions have nine.
      uint64_t eight;
      std::memcpy(&eight, p, 8);
      if (AreEightDigits(eight)) {
        frac = EightDigitsValue(eight);
        p += 8;
      }
    }
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) frac = frac * 10 + (*p++ - '0');
    digits = p - frac_start;
    if (digits == 0 || digits > 9) return false;
  }
  ptrdiff_t unit_digits;
  uint64_t scale;
  if (end - p == 1 && p[0] == 's') {
    unit_digits = 9, scale = kSecond;
  } else if (end - p == 2 && p[0] == 'm' && p[1] == 's') {
    unit_digits = 6, scale = kMillisecond;
  } else {
    return false;
  }
  // Finer digits than a nanosecond go to the general reader. Otherwise the fraction is scaled up
  // to the unit: "1.5ms" has one digit, so 5 is multiplied by 10^5 and added to 1000000, giving
  // 1500000.
  if (digits > unit_digits) return false;
  // Below 10^18 either way: nothing can wrap.
  *out = static_cast<Duration>(whole * scale + frac * kPow10[unit_digits - digits]);
  return true;
}

}  // namespace

Result<Duration> ParseDuration(std::string_view text) {
  if (Duration d; ParseDurationFast(text, &d)) return {.value = d};
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Zero is the one number accepted without a unit, with or without a sign.
  if (s == "0") return {.value = 0};
  if (s.empty()) return {.error = BadDuration(text)};
  // One more than the largest Duration. The sum may reach it because the most negative value has
  // that magnitude; the check after the loop refuses it for a positive text.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || is_digit(s[0]))) return {.error = BadDuration(text)};
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) {
      // Tested before multiplying, so that v * 10 plus a digit still fits in 64 unsigned bits.
      if (v > (kLimit - 1) / 10) return {.error = BadDuration(text)};
      v = v * 10 + (s[i] - '0');
      if (v > kLimit) return {.error = BadDuration(text)};
    }
    const bool pre = i > 0;
    s.remove_prefix(i);
    uint64_t f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool overflow = false;
      for (i = 0; i < s.size() && is_digit(s[i]); ++i) {
        // Digits past the precision are still consumed, or the unit behind them would not be
        // found.
        if (overflow) continue;
        if (f > (kLimit - 1) / 10) {  // further digits cannot change the value
          overflow = true;
          continue;
        }
        const uint64_t next = f * 10 + (s[i] - '0');
        if (next > kLimit) {
          overflow = true;
          continue;
        }
        f = next;
        scale *= 10;
      }
      post = i > 0;
      s.remove_prefix(i);
    }
    // Digits on one side of the point are enough: ".5s" and "5.s" pass, ".s" does not.
    if (!pre && !post) return {.error = BadDuration(text)};
    i = 0;
    while (i < s.size() && s[i] != '.' && !is_digit(s[i])) ++i;
    std::string_view unit_text = s.substr(0, i);
    s.remove_prefix(i);
    uint64_t unit;
    if (unit_text == "ns") {
      unit = kNanosecond;
    } else if (unit_text == "us" || unit_text == "\u00b5s" ||
               unit_text == "\u03bcs") {
      unit = kMicrosecond;
    } else if (unit_text == "ms") {
      unit = kMillisecond;
    } else if (unit_text == "s") {
      unit = kSecond;
    } else if (unit_text == "m") {
      unit = kMinute;
    } else if (unit_text == "h") {
      unit = kHour;
    } else {
      return {.error = BadDuration(text)};
    }
    if (v > kLimit / unit) return {.error = BadDuration(text)};
    v *= unit;
    // `scale` is 10 to the number of digits kept in `f`. For "1.5h" this adds 5 * (3600000000000 /
    // 10), half an hour; what is left below a nanosecond is cut off, so "1.5ns" is 1.
    if (f > 0) {
      // A double holds the fraction of an hour to the nanosecond.
      v += static_cast<uint64_t>(static_cast<double>(f) *
                                 (static_cast<double>(unit) / scale));
      if (v > kLimit) return {.error = BadDuration(text)};
    }
    total += v;
    if (total > kLimit) return {.error = BadDuration(text)};
  }
  // Negated while unsigned, so a total of 2^63 becomes the most negative value without signed
  // overflow.
  if (neg) return {.value = static_cast<Duration>(0 - total)};
  if (total > kLimit - 1) return {.error = BadDuration(text)};
  return {.value = static_cast<Duration>(total)};
}

bool DurationTextIsValid(std::string_view s) {
  // The most common written form is checked without being converted: most
  // rows a reader checks are never used.
  Duration d;
  return ParseNineDigitSeconds(s, nullptr) || ReadDuration(s, &d);
}

bool ReadDuration(std::string_view text, Duration* d) {
  if (ParseDurationFast(text, d)) return true;
  // Only the success or failure is passed on, not the message; on failure `*d` keeps what it held.
  auto [value, error] = ParseDuration(text);
  if (error) return false;
  *d = value;
  return true;
}

// The offset goes in before the division because it can move the date: 23:30 UTC on day 0 at +0100
// is 84600 + 3600 = 88200 seconds, day 1.
int64_t LocalDay(const DateTime& t) { return FloorDiv(t.Unix + t.Offset, 86400); }

void LocalDate(const DateTime& t, int64_t* year, int* month, int* day) {
  CivilFromDays(LocalDay(t), year, month, day);
}

namespace {

// The date and the local time to the minute, and the seconds of that minute.
std::string DateTimeMinutes(const DateTime& t, int64_t* seconds) {
  const int64_t local = t.Unix + t.Offset;
  // Rounding down keeps this within 0 to 86399 before 1970 too: a local time of -1 gives 86399,
  // which is 23:59 and 59 seconds.
  const int64_t secs = local - FloorDiv(local, 86400) * 86400;
  int64_t year;
  int month, day;
  LocalDate(t, &year, &month, &day);
  std::string s = Pad(year, 4);
  s += '-';
  s += Pad(month, 2);
  s += '-';
  s += Pad(day, 2);
  s += ' ';
  s += Pad(secs / 3600, 2);
  s += ':';
  s += Pad(secs / 60 % 60, 2);
  *seconds = secs % 60;
  return s;
}

}  // namespace

std::string ShortDateTimeText(const DateTime& t) {
  int64_t seconds;
  return DateTimeMinutes(t, &seconds);
}

std::string DateTimeText(const DateTime& t) {
  int64_t seconds;
  std::string s = DateTimeMinutes(t, &seconds);
  s += ':';
  s += Pad(seconds, 2);
  AppendFraction(&s, static_cast<uint64_t>(t.Nanos), 9);
  s += ' ';
  s += OffsetText(t.Offset);
  s += ' ';
  // ParseDateTime refuses an empty zone, so the offset is written a second time where there is no
  // name.
  s += t.Zone.empty() ? OffsetText(t.Offset) : t.Zone;
  return s;
}

Result<DateTime> ParseDateTime(std::string_view text) {
  auto fail = [&] {
    return Result<DateTime>{
        .error = Error{"cannot parse \"" + std::string(text) + "\" as a date-time"}};
  };
  // `pos` is shared by the helpers below and moves on as they match, so their calls must stand in
  // the order of the text. A failed match ends the whole parse, and nothing is rewound.
  size_t pos = 0;
  // Reads exactly n digits.
  auto digits = [&](int n, int64_t* out) {
    int64_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
      if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
      v = v * 10 + (text[pos] - '0');
    }
    *out = v;
    return true;
  };
  auto lit = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  int64_t year, month, day, hour, minute, second, oh, om;
  if (!digits(4, &year) || !lit('-') || !digits(2, &month) || !lit('-') ||
      !digits(2, &day) || !lit(' ') || !digits(2, &hour) || !lit(':') ||
      !digits(2, &minute) || !lit(':') || !digits(2, &second))
    return fail();
  int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits after the ninth are read but dropped, cutting to the nanosecond. Fewer are scaled
      // up below: ".5" becomes 500000000.
      if (n < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++n, ++pos;
    }
    if (n == 0) return fail();
    for (int i = n; i < 9; ++i) nanos *= 10;
  }
  if (!lit(' ') || pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
    return fail();
  // The sign is kept apart from the hours because "-0030" has an hour of 0; it yields an offset of
  // -1800.
  const bool west = text[pos++] == '-';
  if (!digits(2, &oh) || !digits(2, &om) || !lit(' ')) return fail();
  std::string_view zone = text.substr(pos);
  if (zone.empty()) return fail();
  bool ascii = true;
  for (char c : zone) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return fail();
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  // Nor C1 controls or bytes that are not UTF-8: a zone is printed.
  if (!ascii && Printable(zone) != zone) return fail();
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be checked before it is used as an index into the table.
  if (month < 1 || month > 12) return fail();
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int64_t month_days = kDaysIn[month - 1] + (month == 2 && leap);
  if (day < 1 || day > month_days || hour > 23 || minute > 59 || second > 59 ||
      oh > 24 || om > 59)
    return fail();
  DateTime t;
  t.Offset = static_cast<int32_t>((oh * 3600 + om * 60) * (west ? -1 : 1));
  // The fields are local time, so the offset is taken away to reach UTC: 01:00 on 1970-01-01 at
  // +0100 gives 3600 - 3600 = 0.
  t.Unix = DaysFromCivil(year, month, day) * 86400 + hour * 3600 +
           minute * 60 + second - t.Offset;
  t.Nanos = static_cast<int32_t>(nanos);
  t.Zone = std::string(zone);
  return {.value = t};
}

DateTime SystemClock::Now() {
  timespec wall{}, mono{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  DateTime t = LocalDateTime(wall.tv_sec, static_cast<int32_t>(wall.tv_nsec));
  // Added on top of the wall time so that Sub can measure between two results of Now by the
  // monotonic clock.
  t.Monotonic = static_cast<int64_t>(mono.tv_sec) * kSecond + mono.tv_nsec;
  return t;
}

void SystemSleeper::Sleep(Duration d) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(d));
}

}  // namespace qe6

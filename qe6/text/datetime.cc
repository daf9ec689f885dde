/*
 * Turns moments in time into text and back, and counts calendar days, by integer arithmetic on
 * seconds since 1970. A DateTime keeps its UTC seconds and its zone's offset apart: the writers
 * add the offset before they split off day, hour and minute, and ParseDateTime takes it away
 * again. ParseDateTime and LocalDayOfText share one scanner, so they accept the same texts. The
 * local zone, the clocks and the waiting come from the system.
 */
#include "qe6/text/datetime.h"

#include <ctime>
#include <limits>
#include <thread>

#include "qe6/text/utf8.h"

namespace qe6 {

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // Division drops the fraction towards zero, so an inexact quotient of unlike signs is one too
  // high: -1 / 86400 gives 0 and becomes -1, while -86400 / 86400 stays -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

DateTime DateTimeOfDay(int64_t day) {
  DateTime t;
  t.Unix = day * 86400;
  return t;
}

std::string DayText(int64_t day) { return DateText(DateTimeOfDay(day)); }

namespace {

__extension__ typedef __int128 Int128;  // holds any difference of two int64

// Days since 1970-01-01 of a proleptic Gregorian date, and back; exact for
// every year a 64-bit count of seconds can hold (std::chrono's calendar
// stops at the years -32767 and 32767).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years run from March here, which puts the leap day last: January and February count with the
  // year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The shift by 399 rounds negative years down: y = -1 gives
  // era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The month term is the days from 1 March to the month's first: April counts as 1, and (153 + 2)
  // / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the days from 0000-03-01 to 1970-01-01, for which this gives 4 * 146097 + 135080 -
  // 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365: the era's last day gives (146096 - 100 + 4 -
  // 1) / 365 = 399, where 146096 / 365 would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

std::string Pad(int64_t v, int width) {
  const std::string digits = std::to_string(v < 0 ? -v : v);
  std::string s = v < 0 ? "-" : "";
  if (static_cast<int>(digits.size()) < width)
    s.append(width - digits.size(), '0');
  return s + digits;
}

std::string OffsetText(int32_t offset) {
  std::string s = offset < 0 ? "-" : "+";
  int32_t a = offset < 0 ? -offset : offset;
  s += Pad(a / 3600, 2);
  s += Pad(a / 60 % 60, 2);
  return s;
}

}  // namespace

Duration Sub(const DateTime& end, const DateTime& start) {
  Int128 d;
  if (end.Monotonic && start.Monotonic) {
    d = static_cast<Int128>(*end.Monotonic) - *start.Monotonic;
  } else {
    // The difference of the nanoseconds may be negative: from 3.9 s to 5.1 s is 2 * kSecond -
    // 800000000, or 1.2 s.
    d = (static_cast<Int128>(end.Unix) - start.Unix) * kSecond +
        (end.Nanos - start.Nanos);
  }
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
  // This fails when the year does not fit a tm; the moment is then written in UTC.
  if (localtime_r(&tt, &tm) != nullptr) {
    t.Offset = static_cast<int32_t>(tm.tm_gmtoff);
    t.Zone = tm.tm_zone != nullptr ? tm.tm_zone : "";
  } else {
    t.Offset = 0;
    t.Zone = "UTC";
  }
  return t;
}

int64_t LocalDay(const DateTime& t) { return FloorDiv(t.Unix + t.Offset, 86400); }

void LocalDate(const DateTime& t, int64_t* year, int* month, int* day) {
  CivilFromDays(LocalDay(t), year, month, day);
}

namespace {

// The date and the local time to the minute, and the seconds of that minute.
std::string DateTimeMinutes(const DateTime& t, int64_t* seconds) {
  const int64_t local = t.Unix + t.Offset;
  // Rounding the day down keeps this within 0 to 86399 before 1970 too: local = -60 gives 86340,
  // which is 23:59.
  const int64_t secs = local - FloorDiv(local, 86400) * 86400;
  std::string s = DateText(t);
  s += ' ';
  s += Pad(secs / 3600, 2);
  s += ':';
  s += Pad(secs / 60 % 60, 2);
  *seconds = secs % 60;
  return s;
}

}  // namespace

std::string DateText(const DateTime& t) {
  int64_t year;
  int month, day;
  LocalDate(t, &year, &month, &day);
  return Pad(year, 4) + '-' + Pad(month, 2) + '-' + Pad(day, 2);
}

std::string ShortDateTimeText(const DateTime& t) {
  int64_t seconds;
  return DateTimeMinutes(t, &seconds);
}

std::string DueTimeText(const DateTime& t) {
  const std::string minutes = ShortDateTimeText(t);
  const size_t space = minutes.rfind(' ');
  return "on " + minutes.substr(0, space) + " at " + minutes.substr(space + 1);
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
  // With no abbreviation the offset is written twice, since ScanDateTime refuses a text that ends
  // after the offset.
  s += t.Zone.empty() ? OffsetText(t.Offset) : t.Zone;
  return s;
}

namespace {

// The fields of a date-time text, read without a copy.
struct DateTimeFields {
  int64_t year, month, day, hour, minute, second, nanos = 0;
  int32_t offset;
  // A view into the scanned text, valid only as long as that text is.
  std::string_view zone;
};

// Reads the date-time text into `*f`; false when it is not one.
bool ScanDateTime(std::string_view text, DateTimeFields* f) {
  size_t pos = 0;
  // Reads exactly n digits.
  auto digits = [&](int n, int64_t* out) {
    if (pos > text.size() || text.size() - pos < static_cast<size_t>(n)) return false;
    int64_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
      // A character below '0' wraps round to a large number, so the one comparison refuses both
      // sides.
      const unsigned d = static_cast<unsigned char>(text[pos]) - '0';
      if (d > 9) return false;
      v = v * 10 + d;
    }
    *out = v;
    return true;
  };
  auto lit = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  int64_t oh, om;
  if (!digits(4, &f->year) || !lit('-') || !digits(2, &f->month) || !lit('-') ||
      !digits(2, &f->day) || !lit(' ') || !digits(2, &f->hour) || !lit(':') ||
      !digits(2, &f->minute) || !lit(':') || !digits(2, &f->second))
    return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (n < 9) f->nanos = f->nanos * 10 + (text[pos] - '0');
      ++n, ++pos;
    }
    if (n == 0) return false;
    // Fills up to nine digits: ".5" reads as 5 and is multiplied by ten eight times, to 500000000.
    for (int i = n; i < 9; ++i) f->nanos *= 10;
  }
  if (!lit(' ') || pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return false;
  // The sign is kept apart from the hours, as "-0030" has the hour 0, which cannot carry it.
  const bool west = text[pos++] == '-';
  if (!digits(2, &oh) || !digits(2, &om) || !lit(' ')) return false;
  f->zone = text.substr(pos);
  if (f->zone.empty()) return false;
  bool ascii = true;
  for (char c : f->zone) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  // Nor C1 controls or bytes that are not UTF-8: a zone is printed.
  if (!ascii && Printable(f->zone) != f->zone) return false;
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This has to come before the month is used as an index into kDaysIn.
  if (f->month < 1 || f->month > 12) return false;
  const bool leap = (f->year % 4 == 0 && f->year % 100 != 0) || f->year % 400 == 0;
  const int64_t month_days = kDaysIn[f->month - 1] + (f->month == 2 && leap);
  if (f->day < 1 || f->day > month_days || f->hour > 23 || f->minute > 59 || f->second > 59 ||
      oh > 24 || om > 59)
    return false;
  f->offset = static_cast<int32_t>((oh * 3600 + om * 60) * (west ? -1 : 1));
  return true;
}

}  // namespace

Result<DateTime> ParseDateTime(std::string_view text) {
  DateTimeFields f;
  if (!ScanDateTime(text, &f)) {
    return Result<DateTime>{
        .error = Error{"cannot parse \"" + std::string(text) + "\" as a date-time"}};
  }
  DateTime t;
  t.Offset = f.offset;
  // The fields are local time, so the offset comes off: 18:07:03 +0100 is 17:07:03 UTC. Monotonic
  // stays unset, and Sub falls back on the wall clock.
  t.Unix = DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 +
           f.second - t.Offset;
  t.Nanos = static_cast<int32_t>(f.nanos);
  t.Zone = std::string(f.zone);
  return {.value = t};
}

std::optional<int64_t> LocalDayOfText(std::string_view text) {
  DateTimeFields f;
  if (!ScanDateTime(text, &f)) return std::nullopt;
  // The text is written in its own zone: its date is the local one.
  return DaysFromCivil(f.year, f.month, f.day);
}

DateTime SystemClock::Now() {
  timespec wall{}, mono{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  DateTime t = LocalDateTime(wall.tv_sec, static_cast<int32_t>(wall.tv_nsec));
  // The monotonic clock counts from an unspecified point, so this value has meaning only in a
  // difference, as in Sub.
  t.Monotonic = static_cast<int64_t>(mono.tv_sec) * kSecond + mono.tv_nsec;
  return t;
}

void SystemSleeper::Sleep(Duration d) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(d));
}

}  // namespace qe6

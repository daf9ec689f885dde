// Points in time, their date-time text (2026-03-01 18:07:03.5 +0100 CET),
// the only form in which they are printed or stored, and the clock and
// the sleeper. Durations are in qe6duration.h.

#ifndef QE6_TEXT_DATETIME_H_
#define QE6_TEXT_DATETIME_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qe6/text/duration.h"
#include "qe6/text/result.h"

namespace qe6 {

// Seconds from 1970-01-01 to 0001-01-01, both UTC.
inline constexpr int64_t kDaySeconds = 86400;
inline constexpr int64_t kZeroUnixSeconds = -62135596800;

// A moment with the zone it is written in. The default value is the zero
// date-time, 0001-01-01 00:00:00 +0000 UTC.
struct DateTime {
  int64_t Unix = kZeroUnixSeconds;  // whole seconds since 1970-01-01 UTC
  int32_t Nanos = 0;                // 0 to 999999999
  int32_t Offset = 0;               // zone's offset east of UTC, in seconds
  std::string Zone = "UTC";         // abbreviation; empty: write the offset
  // A monotonic reading in nanoseconds, present only on clock readings.
  std::optional<int64_t> Monotonic;
};

// end - start: the monotonic difference when both carry a reading, else the
// wall-clock difference, saturated to the 64-bit range.
Duration Sub(const DateTime& end, const DateTime& start);

// a / b rounded down, for dates before 1970 as after.
int64_t FloorDiv(int64_t a, int64_t b);

// Midnight UTC of `day` (days since 1970-01-01), whose date is that day.
DateTime DateTimeOfDay(int64_t day);
// Its date, for people: 2026-03-01.
std::string DayText(int64_t day);

// The moment at `unix` seconds and `nanos` in the process's local zone (TZ
// honoured), without a monotonic reading.
DateTime LocalDateTime(int64_t unix, int32_t nanos);

// The proleptic Gregorian date of `t` in its own zone, as its date-time
// text writes it; exact for every year a 64-bit count of seconds can hold.
void LocalDate(const DateTime& t, int64_t* year, int* month, int* day);
// The same date as a count of days since 1970-01-01.
int64_t LocalDay(const DateTime& t);

std::string DateTimeText(const DateTime& t);
// The date and time of `t` to the minute in its own zone, for people:
// 2026-03-01 18:07.
std::string ShortDateTimeText(const DateTime& t);
// The date of `t` in its own zone, for people: 2026-03-01.
std::string DateText(const DateTime& t);
// When something falls due, for people: "on 2026-03-01 at 18:07".
std::string DueTimeText(const DateTime& t);
// Reads the date-time text (fraction optional, of any length; digits beyond
// the ninth are dropped); the abbreviation becomes the zone's name.
Result<DateTime> ParseDateTime(std::string_view text);
// LocalDay of the date-time text, as ParseDateTime would read it, without
// making the DateTime; none when it is not one.
std::optional<int64_t> LocalDayOfText(std::string_view text);

// The wall clock with its monotonic reading. Tests give their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
};

// Waits. Tests give one that only counts.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(Duration d) = 0;
};

class SystemSleeper : public Sleeper {
 public:
  void Sleep(Duration d) override;
};

}  // namespace qe6

#endif  // QE6_TEXT_DATETIME_H_

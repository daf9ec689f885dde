// Durations and their text, the only form in which they are printed or
// stored: 1.5s, 1m2.5s, 850ms.

#ifndef QE6_TEXT_DURATION_H_
#define QE6_TEXT_DURATION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "qe6/text/result.h"

namespace qe6 {

// A signed count of nanoseconds.
using Duration = int64_t;

inline constexpr Duration kNanosecond = 1;
inline constexpr Duration kMicrosecond = 1000;
inline constexpr Duration kMillisecond = 1000 * kMicrosecond;
inline constexpr Duration kSecond = 1000 * kMillisecond;
inline constexpr Duration kMinute = 60 * kSecond;
inline constexpr Duration kHour = 60 * kMinute;

std::string DurationText(Duration d);
// Reads an optional sign and one or more number-unit pairs (ns, us, µs, μs,
// ms, s, m, h), or the text 0. Fails on anything else and beyond 64 bits.
Result<Duration> ParseDuration(std::string_view text);

// Whether ParseDuration would accept the text; cheap for the written forms.
bool DurationTextIsValid(std::string_view text);

// ParseDuration for readers of many rows, which only need to know whether
// the text was read: false, with `*d` unchanged, where ParseDuration gives
// an error.
bool ReadDuration(std::string_view text, Duration* d);

// Appends "." and the fraction `frac` written with `digits` digits, its
// trailing zeros removed; nothing when `frac` is 0. The date-time text
// writes its seconds so too.
void AppendFraction(std::string* out, uint64_t frac, int digits);

}  // namespace qe6

#endif  // QE6_TEXT_DURATION_H_

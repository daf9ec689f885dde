#include "qe6/text/duration.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace qe6 {

void AppendFraction(std::string* out, uint64_t frac, int digits) {
  if (frac == 0) return;
  std::string text = std::to_string(frac);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  while (text.back() == '0') text.pop_back();
  *out += '.';
  *out += text;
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
    if (secs >= 60) s += std::to_string(minutes) + "m";
    s += std::to_string(secs % 60);
    AppendFraction(&s, u % kSecond, 9);
    s += "s";
  }
  return neg ? "-" + s : s;
}

namespace {

Error BadDuration(std::string_view text) {
  return Error{"invalid duration \"" + std::string(text) + "\""};
}

// Whether the eight bytes of `eight` (read from text) are all ASCII digits.
bool AreEightDigits(uint64_t eight) {
  return ((eight & 0xF0F0F0F0F0F0F0F0) |
          (((eight + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) == 0x3333333333333333;
}

// The value of eight ASCII digits, the first the most significant.
uint64_t EightDigitsValue(uint64_t eight) {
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
  const unsigned first = static_cast<unsigned char>(s[0]) - unsigned{'0'};
  const unsigned last = static_cast<unsigned char>(s[10]) - unsigned{'0'};
  uint64_t eight;
  std::memcpy(&eight, s.data() + 2, 8);
  if (first > 9 || last > 9 || !AreEightDigits(eight)) return false;
  if (out) *out = static_cast<Duration>(first * kSecond + EightDigitsValue(eight) * 10 + last);
  return true;
}

// The common written forms, digits[.digits](s|ms) with at most 9 (for s)
// or 6 (for ms) fraction digits, read exactly with integers alone: the
// value in `*out` when `out` is not null. Anything else is left to the
// slow reader.
bool ParseDurationFast(std::string_view s, Duration* out) {
  static constexpr uint64_t kPow10[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
  if (ParseNineDigitSeconds(s, out)) return true;
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* const whole_start = p;
  uint64_t whole = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) whole = whole * 10 + (*p++ - '0');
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
  if (digits > unit_digits) return false;
  // Below 10^18 either way: nothing can wrap.
  if (out) *out = static_cast<Duration>(whole * scale + frac * kPow10[unit_digits - digits]);
  return true;
}

constexpr uint64_t kDurationLimit = uint64_t{1} << 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The units a duration text may use.
struct DurationUnit {
  std::string_view text;
  uint64_t nanoseconds;
};
constexpr DurationUnit kDurationUnits[] = {
    {"ns", kNanosecond},  {"us", kMicrosecond}, {"\u00b5s", kMicrosecond},
    {"\u03bcs", kMicrosecond}, {"ms", kMillisecond}, {"s", kSecond},
    {"m", kMinute},       {"h", kHour},
};

// One term of a duration text, a number with its unit ("1.5s"), read off
// the front of `*s` in nanoseconds; false when it is none or too large.
bool ReadDurationTerm(std::string_view* s, uint64_t* nanoseconds) {
  if (!(s->front() == '.' || IsDigit(s->front()))) return false;
  uint64_t v = 0;
  size_t i = 0;
  for (; i < s->size() && IsDigit((*s)[i]); ++i) {
    if (v > (kDurationLimit - 1) / 10) return false;
    v = v * 10 + ((*s)[i] - '0');
    if (v > kDurationLimit) return false;
  }
  const bool pre = i > 0;
  s->remove_prefix(i);
  uint64_t f = 0;
  double scale = 1;
  bool post = false;
  if (!s->empty() && s->front() == '.') {
    s->remove_prefix(1);
    bool overflow = false;
    for (i = 0; i < s->size() && IsDigit((*s)[i]); ++i) {
      if (overflow) continue;
      if (f > (kDurationLimit - 1) / 10) {  // further digits cannot change the value
        overflow = true;
        continue;
      }
      const uint64_t next = f * 10 + ((*s)[i] - '0');
      if (next > kDurationLimit) {
        overflow = true;
        continue;
      }
      f = next;
      scale *= 10;
    }
    post = i > 0;
    s->remove_prefix(i);
  }
  if (!pre && !post) return false;
  i = 0;
  while (i < s->size() && (*s)[i] != '.' && !IsDigit((*s)[i])) ++i;
  const std::string_view unit_text = s->substr(0, i);
  s->remove_prefix(i);
  const DurationUnit* unit = std::find_if(std::begin(kDurationUnits), std::end(kDurationUnits),
                                          [&](const DurationUnit& u) { return u.text == unit_text; });
  if (unit == std::end(kDurationUnits) || v > kDurationLimit / unit->nanoseconds) return false;
  v *= unit->nanoseconds;
  if (f > 0) {
    // A double holds the fraction of an hour to the nanosecond.
    v += static_cast<uint64_t>(static_cast<double>(f) *
                               (static_cast<double>(unit->nanoseconds) / scale));
    if (v > kDurationLimit) return false;
  }
  *nanoseconds = v;
  return true;
}

// Every form the duration text allows, read slowly.
Result<Duration> ParseDurationSlow(std::string_view text) {
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return {.value = 0};
  if (s.empty()) return {.error = BadDuration(text)};
  uint64_t total = 0;
  while (!s.empty()) {
    uint64_t term;
    if (!ReadDurationTerm(&s, &term)) return {.error = BadDuration(text)};
    total += term;
    if (total > kDurationLimit) return {.error = BadDuration(text)};
  }
  if (neg) return {.value = static_cast<Duration>(0 - total)};
  if (total > kDurationLimit - 1) return {.error = BadDuration(text)};
  return {.value = static_cast<Duration>(total)};
}

}  // namespace

Result<Duration> ParseDuration(std::string_view text) {
  if (Duration d; ParseDurationFast(text, &d)) return {.value = d};
  return ParseDurationSlow(text);
}

bool DurationTextIsValid(std::string_view s) {
  // Most rows a reader checks are never used: the common forms are checked
  // without being converted.
  return ParseDurationFast(s, nullptr) || ParseDurationSlow(s).ok();
}

bool ReadDuration(std::string_view text, Duration* d) {
  if (ParseDurationFast(text, d)) return true;
  auto [value, error] = ParseDurationSlow(text);
  if (error) return false;
  *d = value;
  return true;
}

}  // namespace qe6

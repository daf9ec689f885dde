// The duration reader on any bytes; every duration written reads back,
// and the readers for many rows agree with it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "qe6/text/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [d, err] = qe6::ParseDuration(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!err) {
    auto [back, back_err] = qe6::ParseDuration(qe6::DurationText(d));
    if (back_err || back != d) __builtin_trap();
  }
  if (qe6::DurationTextIsValid(std::string_view(reinterpret_cast<const char*>(data), size)) ==
      static_cast<bool>(err))
    __builtin_trap();
  qe6::Duration read = 0;
  if (qe6::ReadDuration(std::string_view(reinterpret_cast<const char*>(data), size), &read) ==
          static_cast<bool>(err) ||
      (!err && read != d))
    __builtin_trap();
  if (size >= 8) {
    int64_t raw;
    std::memcpy(&raw, data, 8);
    auto [back, back_err] = qe6::ParseDuration(qe6::DurationText(raw));
    if (back_err || back != raw) __builtin_trap();
    // Under ten seconds, where most answers lie and the reader has a path
    // of its own for nine fraction digits.
    const int64_t answer = raw % (10 * qe6::kSecond);
    auto [short_back, short_err] = qe6::ParseDuration(qe6::DurationText(answer));
    if (short_err || short_back != answer) __builtin_trap();
  }
  return 0;
}

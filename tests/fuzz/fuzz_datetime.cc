// The date-time reader on any bytes; a text that was read writes back to a
// text that reads the same moment. The day alone is read from the same
// texts, and the same day.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qe6/text/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto [t, err] = qe6::ParseDateTime(input);
  const std::optional<int64_t> day = qe6::LocalDayOfText(input);
  if (day != (err ? std::nullopt : std::optional<int64_t>(qe6::LocalDay(t)))) __builtin_trap();
  if (err) return 0;
  const std::string text = qe6::DateTimeText(t);
  auto [back, back_err] = qe6::ParseDateTime(text);
  if (back_err || qe6::DateTimeText(back) != text || back.Unix != t.Unix ||
      back.Nanos != t.Nanos || back.Offset != t.Offset)
    __builtin_trap();
  return 0;
}

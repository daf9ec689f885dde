// The settings reader on any bytes; settings that were read write and read
// back the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/menus/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qe6::ApplicationSettingsT settings;
  (void)qe6game::settings_decode(
      std::string_view(reinterpret_cast<const char*>(data), size), settings);
  const std::string text = qe6game::settings_encode(settings);
  qe6::ApplicationSettingsT back;
  if (!qe6game::settings_decode(text, back)) __builtin_trap();
  if (qe6game::settings_encode(back) != text) __builtin_trap();
  return 0;
}

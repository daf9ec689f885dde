// The set-file decoder on any bytes: a result or an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qe6/store/qe6sets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [sets, err] = qe6::SetsDecode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (err && !sets.empty()) __builtin_trap();  // a failed file yields no sets
  for (const auto& [name, cards] : sets) {
    for (size_t i = 0; i + 1 < cards.size(); ++i) {
      if (cards[i]->Id >= cards[i + 1]->Id || cards[i]->Set != name) __builtin_trap();
    }
  }
  return 0;
}

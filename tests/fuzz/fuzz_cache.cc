// The fold cache's readers on any bytes: never a crash; a cache it reads
// writes and reads back the same, and so does each part of its payload.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qe6/model/history_cache.h"
#include "qe6/model/path_line.h"
#include "qe6/store/fold_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The bytes as a whole cache, and as the payload of one.
  if (const std::optional<qe6::FoldCache> cache = qe6::ParseFoldCache(bytes)) {
    const std::optional<qe6::FoldCache> back = qe6::ParseFoldCache(qe6::FoldCacheText(*cache));
    if (!back || back->data_dir != cache->data_dir || back->files != cache->files ||
        back->payload != cache->payload)
      __builtin_trap();
  }
  const std::map<std::string, std::string> parts = qe6::PayloadParts(bytes);
  if (!parts.empty() && qe6::PayloadParts(qe6::PayloadText(parts)) != parts) __builtin_trap();
  for (const auto& [name, text] : parts) {
    if (auto history = qe6::ParseCachedHistory(text)) {
      const std::string again = qe6::CachedHistoryText(*history);
      auto back = qe6::ParseCachedHistory(again);
      if (!back || qe6::CachedHistoryText(*back) != again) __builtin_trap();
    }
    uint64_t inputs = 0;
    if (auto line = qe6::ParsePathLine(text, &inputs)) {
      const std::string again = qe6::PathLineText(inputs, *line);
      uint64_t inputs_back = 0;
      auto back = qe6::ParsePathLine(again, &inputs_back);
      if (!back || inputs_back != inputs || qe6::PathLineText(inputs_back, *back) != again)
        __builtin_trap();
    }
    if (auto startup = qe6::ParseCachedStartup(text)) {
      const std::string again = qe6::CachedStartupText(*startup);
      auto back = qe6::ParseCachedStartup(again);
      if (!back || qe6::CachedStartupText(*back) != again) __builtin_trap();
    }
  }
  return 0;
}

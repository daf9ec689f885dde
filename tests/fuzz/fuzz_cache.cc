// The fold cache's reader on any bytes: never a crash; a cache it reads
// writes and reads back the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qe6/store/fold_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<qe6::FoldCache> cache =
      qe6::ParseFoldCache(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!cache) return 0;
  const std::optional<qe6::FoldCache> back = qe6::ParseFoldCache(qe6::FoldCacheText(*cache));
  if (!back || back->data_dir != cache->data_dir ||
      back->files != cache->files || back->payload != cache->payload)
    __builtin_trap();
  return 0;
}

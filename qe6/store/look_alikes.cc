#include "qe6/store/look_alikes.h"

#include "qe6/store/path.h"

namespace qe6 {

LookAlikeGroups ParseLookAlikes(std::string_view text) {
  LookAlikeGroups groups;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    std::vector<std::string> group;
    for (size_t pos = 0; pos < line.size();) {
      const size_t start = line.find_first_not_of(" \t\r", pos);
      if (start == std::string_view::npos) break;
      pos = line.find_first_of(" \t\r", start);
      group.emplace_back(line.substr(start, pos == std::string_view::npos ? pos : pos - start));
    }
    if (group.size() >= 2) groups.push_back(std::move(group));
  }
  return groups;
}

Result<LookAlikeGroups> ReadLookAlikes(const std::string& path) {
  auto [text, err] = ReadWholeFile(path, 1 << 20);
  if (err) return {.error = err};
  return {.value = ParseLookAlikes(text)};
}

}  // namespace qe6

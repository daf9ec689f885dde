#include "qe6/store/look_alikes.h"

#include "qe6/store/path.h"

namespace qe6 {

namespace {

// The length of the white space at the start of `text`: a space, a tab or
// a CR; the ideographic space (U+3000) that a Japanese input method types;
// a byte order mark, which an editor may put at the start of the file.
size_t SpaceAt(std::string_view text) {
  if (text.empty()) return 0;
  if (text[0] == ' ' || text[0] == '\t' || text[0] == '\r') return 1;
  for (std::string_view space : {"\xE3\x80\x80", "\xEF\xBB\xBF"}) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

}  // namespace

LookAlikeGroups ParseLookAlikes(std::string_view text) {
  LookAlikeGroups groups;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    std::vector<std::string> group;
    while (!line.empty()) {
      if (size_t space = SpaceAt(line)) {
        line.remove_prefix(space);
        continue;
      }
      size_t token = 0;
      while (token < line.size() && SpaceAt(line.substr(token)) == 0) ++token;
      group.emplace_back(line.substr(0, token));
      line.remove_prefix(token);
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

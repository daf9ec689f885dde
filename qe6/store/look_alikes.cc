/*
 * Reads the table of look-alikes line by line and packs its groups into flat arrays: a new
 * character gets the next index, and a group is a run of such indices with its end recorded. The
 * parser works on views into the text, which are copied on being added, so the finished table does
 * not depend on the text.
 */
#include "qe6/store/look_alikes.h"

#include "qe6/store/path.h"

namespace qe6 {

namespace {

// The length of the white space at `text[at]`: a space, a tab or a CR; the
// ideographic space (U+3000) that a Japanese input method types; a byte
// order mark, which an editor may put at the start of the file. 0 for
// anything else.
size_t SpaceAt(std::string_view text, size_t at) {
  switch (static_cast<unsigned char>(text[at])) {
    case ' ':
    case '\t':
    case '\r':
      return 1;
    // The first byte alone does not decide: 0xE3 also begins kana such as シ (E3 82 B7). Near the
    // end of the text compare sees fewer than three bytes and finds no match.
    case 0xE3:
      return text.compare(at, 3, "\xE3\x80\x80") == 0 ? 3 : 0;
    case 0xEF:
      return text.compare(at, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    default:
      return 0;
  }
}

}  // namespace

LookAlikeGroups::LookAlikeGroups(std::initializer_list<std::vector<std::string>> groups) {
  for (const std::vector<std::string>& group : groups) {
    if (group.size() >= 2) Add(std::vector<std::string_view>(group.begin(), group.end()));
  }
}

// Takes a group of any size; the callers here drop those of fewer than two. A character written
// twice in a group is stored once but listed twice in its run.
void LookAlikeGroups::Add(const std::vector<std::string_view>& group, std::string_view hint) {
  for (std::string_view character : group) {
    auto it = index_.find(character);
    if (it == index_.end()) {
      it = index_.emplace(character, static_cast<uint32_t>(characters_.size())).first;
      characters_.emplace_back(character);
    }
    members_.push_back(it->second);
  }
  // Ends are exclusive: groups of 2 and 3 members give ends 2 and 5, so group 1 is the members 2
  // to 4.
  ends_.push_back(static_cast<uint32_t>(members_.size()));
  hints_.emplace_back(hint);
}

std::vector<std::vector<std::string>> LookAlikeGroups::Nested() const {
  std::vector<std::vector<std::string>> nested;
  for (size_t g = 0; g < size(); ++g) {
    nested.emplace_back();
    for (uint32_t m : Group(g)) nested.back().push_back(characters_[m]);
  }
  return nested;
}

LookAlikeGroups ParseLookAlikes(std::string_view text) {
  LookAlikeGroups groups;
  std::vector<std::string_view> group;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    std::string_view hint;
    // The comment is already cut, so a colon after "#" starts no hint; the first colon counts, so
    // a hint may hold more.
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      hint = line.substr(colon + 1);
      line = line.substr(0, colon);
      while (!hint.empty() && SpaceAt(hint, 0) != 0) hint.remove_prefix(SpaceAt(hint, 0));
      while (!hint.empty() && (hint.back() == ' ' || hint.back() == '\t' || hint.back() == '\r'))
        hint.remove_suffix(1);
    }
    group.clear();
    for (size_t at = 0; at < line.size();) {
      if (size_t space = SpaceAt(line, at)) {
        at += space;
        continue;
      }
      size_t token = at + 1;
      while (token < line.size() && SpaceAt(line, token) == 0) ++token;
      group.push_back(line.substr(at, token - at));
      at = token;
    }
    if (group.size() >= 2) groups.Add(group, hint);
  }
  return groups;
}

Result<LookAlikeGroups> ReadLookAlikes(const std::string& path) {
  auto [text, err] = ReadWholeFile(path, 1 << 20);
  if (err) return {.error = err};
  return {.value = ParseLookAlikes(text)};
}

}  // namespace qe6

/*
 * Parses a path file in one pass over views of its text: each line is split off, cut at its
 * comment and trimmed, then divided at a colon into a set and its romaji. The first faulty line
 * ends the parse, and a text without rows gives an empty path and no error.
 */
#include "qe6/store/kana_path.h"

#include "qe6/store/path.h"

namespace qe6 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Result<std::vector<PathRowText>> ParseKanaPath(std::string_view text, const std::string& name) {
  Result<std::vector<PathRowText>> path;
  for (int64_t number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // For a last line without a line feed, end is npos, and npos + 1 would wrap to 0 and read the
    // same text for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // The rows read before the fault stay in the returned value, so a caller must look at the
    // error first.
    const auto fault = [&](const char* why) {
      path.error = Error{name + ":" + std::to_string(number) + ": " + why};
      return path;
    };
    // "a:b: ka ki" gives the set "a:b" with the romaji "ka" and "ki".
    const size_t colon = line.rfind(':');
    if (colon == std::string_view::npos)
      return fault("a row is a set's name, a colon, then the romaji of its cards");
    PathRowText row{.set = std::string(Trimmed(line.substr(0, colon))), .romaji = {},
                    .line = number};
    if (row.set.empty()) return fault("no set is named before the colon");
    std::string_view cards = line.substr(colon + 1);
    while (!cards.empty()) {
      const size_t start = cards.find_first_not_of(" \t\r");
      if (start == std::string_view::npos) break;
      cards.remove_prefix(start);
      const size_t stop = cards.find_first_of(" \t\r");
      row.romaji.emplace_back(cards.substr(0, stop));
      cards.remove_prefix(stop == std::string_view::npos ? cards.size() : stop);
    }
    if (row.romaji.empty()) return fault("no card is named after the colon");
    path.value.push_back(std::move(row));
  }
  return path;
}

Result<std::vector<PathRowText>> ReadKanaPath(const std::string& path) {
  auto [text, err] = ReadWholeFile(path, 1 << 20);
  if (err) return {.error = err};
  return ParseKanaPath(text, path);
}

}  // namespace qe6

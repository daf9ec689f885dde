// The table of look-alike kana: groups of characters that learners mix up
// (シ ツ, ソ ン, ね れ わ…), one group to a line of a text file. qe6 comes
// with one; a learner may keep their own in the data directory instead.

#ifndef QE6_STORE_LOOK_ALIKES_H_
#define QE6_STORE_LOOK_ALIKES_H_

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

// The name of the table, in the data directory and beside the bundled sets.
inline constexpr char kLookAlikesFile[] = "look-alikes.txt";

// The groups of the table. A table may hold many groups (up to its size
// cap) over few characters: each character is kept once, and a group is a
// run of indices into them, so that a large table costs no allocation per
// group.
class LookAlikeGroups {
 public:
  LookAlikeGroups() = default;
  // The groups given, each character in the order written (for tests and
  // small tables built in code); a group of fewer than two is dropped.
  LookAlikeGroups(std::initializer_list<std::vector<std::string>> groups);

  // Appends a group of these characters, with what tells them apart (none
  // when empty).
  void Add(const std::vector<std::string_view>& group, std::string_view hint = {});

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Every character of the table, each once.
  const std::vector<std::string>& characters() const { return characters_; }
  // The members of group `g`, as indices into characters().
  std::span<const uint32_t> Group(size_t g) const {
    const uint32_t begin = g == 0 ? 0 : ends_[g - 1];
    return std::span<const uint32_t>(members_).subspan(begin, ends_[g] - begin);
  }
  // What tells the characters of group `g` apart, as its line says after
  // its colon; empty when it says nothing.
  const std::string& Hint(size_t g) const { return hints_[g]; }
  // Each group's characters, in the order written.
  std::vector<std::vector<std::string>> Nested() const;
  bool operator==(const LookAlikeGroups& other) const { return Nested() == other.Nested(); }

 private:
  // Looks a character up by its text, without a copy of it.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  std::vector<std::string> characters_;
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> index_;  // into characters_
  std::vector<uint32_t> members_;
  std::vector<uint32_t> ends_;  // where each group's members end
  std::vector<std::string> hints_;  // by group
};

// A line holds the characters of one group, separated by spaces or tabs
// (an ideographic space, or a byte order mark, counts as one);
// "#" begins a comment to the end of its line. A colon ends the characters:
// what follows it, without the spaces around it, is the group's hint, for a
// learner meeting one of them ("シ's short strokes lie flatter."). A group
// of fewer than two
// characters says nothing and is dropped. Lines that are not UTF-8 are
// taken as they are: they simply match no card.
LookAlikeGroups ParseLookAlikes(std::string_view text);

// The table in the file `path`; an error that names the file and why when
// it cannot be read (missing, not a regular file, larger than 1 MiB).
Result<LookAlikeGroups> ReadLookAlikes(const std::string& path);

}  // namespace qe6

#endif  // QE6_STORE_LOOK_ALIKES_H_

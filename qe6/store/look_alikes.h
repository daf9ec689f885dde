// The table of look-alike kana: groups of characters that learners mix up
// (シ ツ, ソ ン, ね れ わ…), one group to a line of a text file. qe6 comes
// with one; a learner may keep their own in the data directory instead.

#ifndef QE6_STORE_LOOK_ALIKES_H_
#define QE6_STORE_LOOK_ALIKES_H_

#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

// The name of the table, in the data directory and beside the bundled sets.
inline constexpr char kLookAlikesFile[] = "look-alikes.txt";

// Each group's characters, in the order written.
using LookAlikeGroups = std::vector<std::vector<std::string>>;

// A line holds the characters of one group, separated by spaces or tabs
// (an ideographic space, or a byte order mark, counts as one);
// "#" begins a comment to the end of its line. A group of fewer than two
// characters says nothing and is dropped. Lines that are not UTF-8 are
// taken as they are: they simply match no card.
LookAlikeGroups ParseLookAlikes(std::string_view text);

// The table in the file `path`; an error that names the file and why when
// it cannot be read (missing, not a regular file, larger than 1 MiB).
Result<LookAlikeGroups> ReadLookAlikes(const std::string& path);

}  // namespace qe6

#endif  // QE6_STORE_LOOK_ALIKES_H_

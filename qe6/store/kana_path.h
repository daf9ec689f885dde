// The path a beginner learns the kana by: the order in which "learn new
// kana" introduces them, a row at a time, as a small text file. qe6 comes
// with one for its sets; a set file of the learner's own may have its own
// path beside it.

#ifndef QE6_STORE_KANA_PATH_H_
#define QE6_STORE_KANA_PATH_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

// The name of the path, in the data directory and beside the bundled sets.
inline constexpr char kKanaPathFile[] = "kana-path.txt";
// A set file's own path: "mine.json" has "mine.path" beside it.
inline constexpr char kSetPathExtension[] = ".path";

// One row of a path as written: the name of a set and the romaji of its
// cards, each naming the card of that set whose romaji it is.
struct PathRowText {
  std::string set;
  std::vector<std::string> romaji;
  int64_t line = 0;  // in its file, from 1
};

// A line holds one row: the set's name, a colon (the last on the line),
// then the romaji of the row's cards separated by spaces or tabs. "#"
// begins a comment to the end of its line; blank lines are skipped. An
// error names `name` and the line, and says what is wrong with it.
Result<std::vector<PathRowText>> ParseKanaPath(std::string_view text, const std::string& name);

// The path in the file `path`: an error that names the file and why when
// it cannot be read (missing, not a regular file, larger than 1 MiB) or
// parsed.
Result<std::vector<PathRowText>> ReadKanaPath(const std::string& path);

}  // namespace qe6

#endif  // QE6_STORE_KANA_PATH_H_

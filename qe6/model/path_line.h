// The line under the day streak at start-up for a learner on the path of
// new kana: what is due among the rows learnt, and which row is next. Its
// figures are kept in their own part of the fold's cache, so that a start
// with unchanged files reads no set, no path and no fold to say it.

#ifndef QE6_MODEL_PATH_LINE_H_
#define QE6_MODEL_PATH_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/model/kana_path.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/datetime.h"

namespace qe6 {

struct PathLine {
  bool any_row = false;  // the path holds a card
  std::string next;      // the first card of the next row; empty when all are learnt
  // The cards of the rows learnt: their memory, last review and last miss.
  std::vector<CardRecordT> learnt;

  // How many of the cards learnt are due at `now`, as DueCardsOf counts.
  size_t DueAt(const DateTime& now) const;
};

PathLine PathLineOf(const KanaPath& path, const PathStanding& standing,
                    const std::vector<CardRecordT>& records);

// The history files the line is made from, stamped before they are read,
// and when.
struct PathLineStamps {
  int64_t taken = 0;
  std::optional<FileStamp> answers, sessions;
};
PathLineStamps StampPathLine(const std::string& data_dir);

// What a `reading` of the cache (any part of it) keeps of the line for
// `data_dir`:
// whether it keeps one at all (a learner who never opened the path has
// none), and the line when it was made from the history files as they
// stand now, with the sum of the stamps of the set and path files it was
// made from (`inputs`); without the line, or made from other inputs, it
// must be made anew.
struct CachedPathLine {
  bool kept = false;
  std::optional<PathLine> line;
  uint64_t inputs = 0;
};
CachedPathLine CachedPathLineOf(const FoldCachePart& reading, const std::string& data_dir);

// Keeps `line` in the cache, made from files stamped `stamps`, when they
// have not changed since; a cache that cannot be written is no fault.
void CachePathLine(const std::string& cache_path, const std::string& data_dir, uint64_t inputs,
                   const PathLineStamps& stamps, const PathLine& line);

// The part's text, and back (none for a text no line gives): exposed for
// the tests of damaged caches.
std::string PathLineText(uint64_t inputs, const PathLine& line);
std::optional<PathLine> ParsePathLine(std::string_view text, uint64_t* inputs);

}  // namespace qe6

#endif  // QE6_MODEL_PATH_LINE_H_

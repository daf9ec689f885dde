// The file that keeps the fold of a learner's history beside it: derived
// data under $XDG_CACHE_HOME/qe6 (default ~/.cache/qe6), one file per data
// directory, so that a reader folds only what was appended since.
//
// This unit is the file alone: where it lives, how it is written whole and
// read back only when it is intact, and how the history files it was made
// from are recognised again by their stat data. What the fold holds is the
// model's own encoding (`payload`), opaque here. A cache is never trusted
// when anything about it is off, and never in the way: every failure to
// read it is "no cache", every failure to write it is for nobody to see.

#ifndef QE6_STORE_FOLD_CACHE_H_
#define QE6_STORE_FOLD_CACHE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

// Bumped whenever the file or its payload changes form: a cache of another
// format is rebuilt.
inline constexpr int64_t kFoldCacheFormat = 1;

// The largest cache read back; a larger file is no cache of ours.
inline constexpr size_t kMaxFoldCacheBytes = 64 << 20;

// A history file as it was when it was folded: what stat says of it, and a
// hash of its last block (up to kStampBlock bytes before its end), by which
// a file that only grew since is told from one edited at its end.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint64_t tail_hash = 0;
  bool operator==(const FileStamp&) const = default;
};
inline constexpr int64_t kStampBlock = 4096;

// The stamp of the regular file at `path` (symbolic links followed, as the
// readers follow them); none when it cannot be had.
std::optional<FileStamp> StampOf(const std::string& path);

// How a file stands against its stamp, read at `now` (its current stamp):
enum class FileChange {
  kSame,   // not changed since it was folded: it need not be read at all
  kGrown,  // only appended to: folding from the old end is enough
  kOther,  // anything else (shrunk, replaced, edited in place): fold it anew
};
// `written_ns` is when the cache was written: a file modified within
// `granularity_ns` of it may have changed again within the same tick of its
// clock, unseen by its stat data, and is looked at as changed (as git
// treats a racy entry of its index).
FileChange CompareStamp(const std::string& path, const FileStamp& then, const FileStamp& now,
                        int64_t written_ns, int64_t granularity_ns);

struct FoldCache {
  std::string data_dir;  // the data directory whose history it folds
  int64_t written_ns = 0;
  // The history files it was made from, by name in the data directory.
  std::vector<std::pair<std::string, FileStamp>> files;
  std::string payload;
};

// Where the cache of `data_dir` lives: <cache home>/qe6/<hash of data_dir>,
// the cache home $XDG_CACHE_HOME when it is absolute, else ~/.cache. None
// without either.
std::optional<std::string> FoldCachePath(const std::optional<std::string>& home,
                                         const std::optional<std::string>& xdg_cache_home,
                                         const std::string& data_dir);

// The cache at `path` when it is whole and of `data_dir`, in this format
// and of this version of qe6; none for anything else: missing, empty, cut
// short, a byte changed, no regular file (a link, a FIFO, a directory),
// larger than kMaxFoldCacheBytes, of another data directory.
std::optional<FoldCache> ReadFoldCache(const std::string& path, const std::string& data_dir);

// Writes `cache` to `path` whole (a temporary file beside it, renamed into
// place), making its directories with mode 0700. Two writers at once leave
// one whole cache. An error says why it could not be written; callers go on
// without it.
MaybeError WriteFoldCache(const std::string& path, const FoldCache& cache);

// The text of `cache` as it is written, and back: exposed for the tests of
// damaged caches.
std::string FoldCacheText(const FoldCache& cache);
std::optional<FoldCache> ParseFoldCache(std::string_view text);

// FNV-1a, 64 bits: any one byte changed changes it.
uint64_t Fnv1a64(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ULL);

}  // namespace qe6

#endif  // QE6_STORE_FOLD_CACHE_H_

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

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/csv.h"
#include "qe6/text/result.h"

namespace qe6 {

// Bumped whenever the file or its payload changes form: a cache of another
// format is rebuilt.
inline constexpr int64_t kFoldCacheFormat = 4;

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
// `taken_ns` is when `then` was taken: a file modified within
// `granularity_ns` of it may have changed again within the same tick of its
// clock, unseen by its stat data, and is looked at as changed (as git
// treats a racy entry of its index).
FileChange CompareStamp(const std::string& path, const FileStamp& then, const FileStamp& now,
                        int64_t taken_ns, int64_t granularity_ns);

// A file that a cache was made from: its name (as its reader knows it),
// its stamp, and when the stamp was taken (by FileClockNow()).
struct FoldCacheFile {
  std::string name;
  FileStamp stamp;
  int64_t taken_ns = 0;
  bool operator==(const FoldCacheFile&) const = default;
};

// Reads the text of a cache from its start, a field at a time; any field
// that is not there as it should be fails the whole reading. Numbers are
// written in decimal (or hex) and texts as their length, a space, then
// their bytes, so that any byte may be in a name.
class CacheTextReader {
 public:
  explicit CacheTextReader(std::string_view text) : rest_(text) {}

  bool Literal(std::string_view expected) {
    if (rest_.substr(0, expected.size()) != expected) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }
  // Decimal digits up to `end`, which is taken too.
  template <typename Int>
  bool Number(Int* value, char end, int base = 10) {
    const auto [ptr, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), *value, base);
    if (ec != std::errc() || ptr == rest_.data() || ptr == rest_.data() + rest_.size() ||
        *ptr != end)
      return false;
    rest_.remove_prefix(static_cast<size_t>(ptr - rest_.data()) + 1);
    return true;
  }
  // A text written as its length, a space, then its bytes.
  bool Text(std::string* text, char end) {
    size_t size = 0;
    if (!Number(&size, ' ') || size >= rest_.size() || rest_[size] != end) return false;
    text->assign(rest_.substr(0, size));
    rest_.remove_prefix(size + 1);
    return true;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};


// A double kept by its bits, so that it reads back exactly, and back.
inline uint64_t BitsOfDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline double DoubleOfBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Appends `text` as CacheTextReader::Text reads it, then `end`.
inline void AppendCacheText(std::string_view text, char end, std::string* out) {
  *out += std::to_string(text.size());
  *out += ' ';
  *out += text;
  *out += end;
}

struct FoldCache {
  std::string data_dir;  // the data directory whose history it folds
  // The history files it was made from: parts of the payload made at
  // different times name the files each was made from apart.
  std::vector<FoldCacheFile> files;
  std::string payload;
};

// The time of the clock that dates files' modifications, in nanoseconds
// since 1970: the cache is dated by it, as the files are.
int64_t FileClockNow();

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

// Reads the rows of the CSV file at `path` from byte `offset` on (the end
// of an earlier reading: a line start after the header) and hands each to
// `row`, which may stop the reading by giving false. True only when every
// row was read and taken: a row with another number of fields than the
// header, a fault of the CSV, an offset that is no line start or a file
// that cannot be read are false, for the caller to read the file whole.
bool ForEachRowFrom(const std::string& path, uint64_t offset,
                    const std::function<bool(const CsvReader&)>& row);

// The cache's payload holds the parts of its readers by name, each the
// text of its own, so that a reader reads only its part and keeps the
// others as they are. Malformed: no parts.
std::map<std::string, std::string> PayloadParts(std::string_view payload);
std::string PayloadText(const std::map<std::string, std::string>& parts);

// One reader's part of the cache: its text and the stamps of the files it
// was made from (named in the file after the part), read with the cache
// and written back with the other parts as they were. Without a cache
// path it holds nothing and writes nothing.
class FoldCachePart {
 public:
  FoldCachePart(std::string cache_path, std::string data_dir, std::string name);

  bool kept() const { return !cache_path_.empty(); }
  // The part `name` of the same reading of the cache: a second reader at
  // once reads no file.
  FoldCachePart Part(std::string name) const {
    FoldCachePart part = *this;
    part.name_ = std::move(name);
    return part;
  }
  // The part's text; none when the cache holds no such part.
  const std::string* text() const;

  // How the data directory's file `file` (at `path`, now stamped `now`)
  // stands against the part's stamp of it (kOther without one, or without
  // `now`), with that stamp in `*then`. A file system that keeps whole
  // seconds of modification times (two on FAT) ticks once a second; finer
  // ones with the kernel's tick.
  FileChange Change(std::string_view file, const std::string& path,
                    const std::optional<FileStamp>& now, const FileStamp** then) const;

  // Writes the cache with `text` and the stamps of `files` (named without
  // the part) in place of the part's; a cache that cannot be written is
  // no fault.
  void Write(std::string text, std::vector<FoldCacheFile> files);

 private:
  // What was read of the cache, shared by the parts of one reading (a
  // write makes its own copy).
  struct Reading {
    std::optional<FoldCache> cache;
    std::map<std::string, std::string> parts;
  };
  std::string cache_path_, data_dir_, name_;
  std::shared_ptr<const Reading> reading_;
};

// FNV-1a, 64 bits: any one byte changed changes it.
uint64_t Fnv1a64(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ULL);

}  // namespace qe6

#endif  // QE6_STORE_FOLD_CACHE_H_

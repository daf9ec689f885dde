/*
 * Keeps the folded history on disk as one checksummed text and decides, for each history file, how
 * much must be read again. StampOf records a file's stat data and a hash of its end; CompareStamp
 * later sets that record against a fresh one. A FoldCachePart reads the cache when constructed,
 * answers text() and Change from that reading, and takes new text and stamps through Write, while
 * ForEachRowFrom reads the rows past an old end. FoldCacheText and ParseFoldCache mirror each
 * other field by field and must change together.
 */
#include "qe6/store/fold_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <cstdio>

#include "qe6/store/path.h"
#include "qe6/text/csv.h"
#include "qe6/text/version.h"

namespace qe6 {
namespace {

constexpr char kHead[] = "qe6 fold cache\n";

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The hash of the `size` bytes of `fd` that end at `end`; none when they
// cannot all be read.
std::optional<uint64_t> BlockHash(int fd, int64_t end) {
  // The block shrinks near the start of the file: an `end` of 10000 hashes bytes 5904 to 9999, an
  // `end` of 100 hashes bytes 0 to 99, and 0 hashes nothing, which gives Fnv1a64's starting value.
  const int64_t start = std::max<int64_t>(0, end - kStampBlock);
  std::string block(static_cast<size_t>(end - start), '\0');
  size_t got = 0;
  while (got < block.size()) {
    const ssize_t n = pread(fd, block.data() + got, block.size() - got,
                            static_cast<off_t>(start + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file now stops short of `end`, so the block cannot be had whole; a merely
    // short read goes round the loop again.
    if (n <= 0) return std::nullopt;
    got += static_cast<size_t>(n);
  }
  return Fnv1a64(block);
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

uint64_t Fnv1a64(std::string_view bytes, uint64_t hash) {
  // Unsigned, or a byte from 0x80 up would be sign-extended and flip the upper bits too. Both
  // steps can be reversed modulo 2^64 (the multiplier is odd), which is why a single changed byte
  // always shows in the result.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  // Stat data and hash are taken through one descriptor, so they describe the same file even if
  // the path is replaced in between.
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<FileStamp> stamp;
  if (fstat(fd, &st) == 0) {
    if (std::optional<uint64_t> tail = BlockHash(fd, st.st_size)) {
      stamp = FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                        Nanoseconds(st.st_ctim), *tail};
    }
  }
  close(fd);
  return stamp;
}

// The racy test comes first and overrules even equal stamps. With `taken_ns` at 10 s and a
// granularity of 20 ms, a file modified at 9.990 s is kOther whatever `now` says, while one
// modified at 9.970 s goes on to be compared.
FileChange CompareStamp(const std::string& path, const FileStamp& then, const FileStamp& now,
                        int64_t taken_ns, int64_t granularity_ns) {
  // Modified within a tick of its stamp, the file may have changed again
  // after it was folded without its stat data showing it.
  if (then.modified_ns > taken_ns - granularity_ns) return FileChange::kOther;
  if (now == then) return FileChange::kSame;
  if (now.device != then.device || now.inode != then.inode || now.size <= then.size)
    return FileChange::kOther;
  // Grown: the block that ended the file then must be there as it was.
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return FileChange::kOther;
  // Hashed at the old size, not the new one: a file grown from 10000 to 12000 bytes has bytes 5904
  // to 9999 checked. An unreadable block gives no hash, which equals no stamp's and so ends as
  // kOther.
  const std::optional<uint64_t> tail = BlockHash(fd, then.size);
  close(fd);
  return tail == then.tail_hash ? FileChange::kGrown : FileChange::kOther;
}

int64_t FileClockNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

std::optional<std::string> FoldCachePath(const std::optional<std::string>& home,
                                         const std::optional<std::string>& xdg_cache_home,
                                         const std::string& data_dir) {
  std::string cache_home;
  if (xdg_cache_home && !xdg_cache_home->empty() && (*xdg_cache_home)[0] == '/') {
    cache_home = *xdg_cache_home;
  } else if (home && !home->empty()) {
    cache_home = PathJoin({*home, ".cache"});
  } else {
    return std::nullopt;
  }
  // The data directory is named inside the cache too: a hash that two
  // directories share finds the other's cache, and refuses it.
  return PathJoin({cache_home, "qe6", Hex(Fnv1a64(data_dir)) + ".fold"});
}

std::string FoldCacheText(const FoldCache& cache) {
  std::string text = kHead;
  text += "format " + std::to_string(kFoldCacheFormat) + "\n";
  text += std::string("version ") + QE_6_VERSION + "\n";
  text += "data " + std::to_string(cache.data_dir.size()) + " " + cache.data_dir + "\n";
  text += "files " + std::to_string(cache.files.size()) + "\n";
  for (const FoldCacheFile& f : cache.files) {
    const FileStamp& s = f.stamp;
    AppendCacheText(f.name, ' ', &text);
    text += std::to_string(s.device) + " " + std::to_string(s.inode) + " " +
            std::to_string(s.size) + " " + std::to_string(s.modified_ns) + " " +
            std::to_string(s.changed_ns) + " " + std::to_string(f.taken_ns) + " " +
            Hex(s.tail_hash) + "\n";
  }
  text += "payload " + std::to_string(cache.payload.size()) + "\n";
  text += cache.payload;
  // The right side is built before anything is appended, so the sum covers the text up to the
  // payload's last byte and not its own line.
  text += "\nsum " + Hex(Fnv1a64(text)) + "\n";
  return text;
}

std::optional<FoldCache> ParseFoldCache(std::string_view text) {
  // The sum first: nothing of a damaged cache is read.
  const size_t sum_at = text.rfind("\nsum ");
  // The last match is taken because the payload may hold the same bytes. Comparing everything from
  // there on also refuses a text with anything after its sum line.
  if (sum_at == std::string_view::npos ||
      text.substr(sum_at) != "\nsum " + Hex(Fnv1a64(text.substr(0, sum_at))) + "\n")
    return std::nullopt;

  CacheTextReader r(text.substr(0, sum_at + 1));
  FoldCache cache;
  int64_t format = 0;
  size_t files = 0;
  if (!r.Literal(kHead) || !r.Literal("format ") || !r.Number(&format, '\n') ||
      format != kFoldCacheFormat || !r.Literal("version ") ||
      !r.Literal(std::string(QE_6_VERSION) + "\n") || !r.Literal("data ") ||
      !r.Text(&cache.data_dir, '\n') || !r.Literal("files ") || !r.Number(&files, '\n') ||
      files > r.rest().size())
    return std::nullopt;
  for (size_t i = 0; i < files; ++i) {
    FoldCacheFile f;
    FileStamp& s = f.stamp;
    // A negative size is refused here because CompareStamp passes it to BlockHash as `end`, where
    // it would become an enormous block length.
    if (!r.Text(&f.name, ' ') || !r.Number(&s.device, ' ') || !r.Number(&s.inode, ' ') ||
        !r.Number(&s.size, ' ') || s.size < 0 || !r.Number(&s.modified_ns, ' ') ||
        !r.Number(&s.changed_ns, ' ') || !r.Number(&f.taken_ns, ' ') ||
        !r.Number(&s.tail_hash, '\n', 16))
      return std::nullopt;
    cache.files.push_back(std::move(f));
  }
  size_t payload = 0;
  // The reader was given the line feed before "sum" as well, hence the one: a payload of 5 bytes
  // must leave exactly 6.
  if (!r.Literal("payload ") || !r.Number(&payload, '\n') || payload + 1 != r.rest().size())
    return std::nullopt;
  cache.payload.assign(r.rest().substr(0, payload));
  return cache;
}

std::optional<FoldCache> ReadFoldCache(const std::string& path, const std::string& data_dir) {
  // Never through a link: the cache leads nowhere but to itself.
  auto [text, unread] = ReadWholeFile(path, kMaxFoldCacheBytes, O_NOFOLLOW);
  if (unread) return std::nullopt;
  std::optional<FoldCache> cache = ParseFoldCache(text);
  if (!cache || cache->data_dir != data_dir) return std::nullopt;
  return cache;
}

// False can come after `row` has already taken some rows, so the caller must drop what it gathered
// from them before reading the file whole.
bool ForEachRowFrom(const std::string& path, uint64_t offset,
                    const std::function<bool(const CsvReader&)>& row) {
  if (offset == 0) return false;  // the header is no row to take
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return false;
  bool whole = false;
  char before = 0;
  // The header's fields, which every row of the file must have.
  CsvReader header(fd, 4096);
  // An offset at the very end of the file passes when the last byte is a line feed; one beyond the
  // end reads no byte and fails.
  if (header.Next() && pread(fd, &before, 1, static_cast<off_t>(offset - 1)) == 1 &&
      before == '\n') {
    CsvReader reader(fd, CsvReader::kDefaultBlock, offset);
    whole = true;
    while (whole && reader.Next())
      whole = reader.fields_per_row() == header.fields_per_row() && row(reader);
    whole = whole && !reader.error();
  }
  close(fd);
  return whole;
}

MaybeError WriteFoldCache(const std::string& path, const FoldCache& cache) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return Error{"no directory in " + path};
  if (MaybeError unusable = MakeDirectories(path.substr(0, slash), 0700)) return unusable;
  // Derived data: not synchronised. A cache cut short by a power cut fails
  // its sum and is made again.
  return ReplaceFile(path, FoldCacheText(cache), /*durable=*/false);
}

std::map<std::string, std::string> PayloadParts(std::string_view payload) {
  CacheTextReader r(payload);
  std::map<std::string, std::string> parts;
  while (!r.rest().empty()) {
    // A part "a" with text "xyz" is stored as "1 a 3 xyz\n". One bad field or a repeated name
    // discards the parts already read too.
    std::string name, text;
    if (!r.Text(&name, ' ') || !r.Text(&text, '\n') || !parts.emplace(name, text).second)
      return {};
  }
  return parts;
}

std::string PayloadText(const std::map<std::string, std::string>& parts) {
  std::string payload;
  for (const auto& [name, text] : parts) {
    AppendCacheText(name, ' ', &payload);
    AppendCacheText(text, '\n', &payload);
  }
  return payload;
}

FoldCachePart::FoldCachePart(std::string cache_path, std::string data_dir, std::string name)
    : cache_path_(std::move(cache_path)), data_dir_(std::move(data_dir)), name_(std::move(name)) {
  auto reading = std::make_shared<Reading>();
  if (kept()) reading->cache = ReadFoldCache(cache_path_, data_dir_);
  if (reading->cache) reading->parts = PayloadParts(reading->cache->payload);
  reading_ = std::move(reading);
}

// The pointer leads into the shared reading, as does `*then` from Change: it lasts only while some
// FoldCachePart still holds that reading, and Write lets go of it.
const std::string* FoldCachePart::text() const {
  auto part = reading_->parts.find(name_);
  return part == reading_->parts.end() ? nullptr : &part->second;
}

FileChange FoldCachePart::Change(std::string_view file, const std::string& path,
                                 const std::optional<FileStamp>& now,
                                 const FileStamp** then) const {
  *then = nullptr;
  const std::optional<FoldCache>& cache = reading_->cache;
  if (!now || !cache || !text()) return FileChange::kOther;
  const std::string name = name_ + " " + std::string(file);
  auto kept = std::find_if(cache->files.begin(), cache->files.end(),
                           [&](const FoldCacheFile& f) { return f.name == name; });
  if (kept == cache->files.end()) return FileChange::kOther;
  *then = &kept->stamp;
  // A time that falls on a whole second may come from a coarse clock and gets a window of 2 s; any
  // other gets 20 ms. A fine clock that happens to hit a whole second costs at most a needless
  // fold.
  const int64_t granularity =
      kept->stamp.modified_ns % 1000000000 == 0 ? 2000000000 : 20000000;
  return CompareStamp(path, kept->stamp, *now, kept->taken_ns, granularity);
}

void FoldCachePart::Write(std::string text, std::vector<FoldCacheFile> files) {
  if (!kept()) return;
  // Copied, so that other parts holding the old reading see no change.
  auto next = std::make_shared<Reading>(*reading_);
  std::optional<FoldCache>& cache = next->cache;
  if (!cache) cache = FoldCache{.data_dir = data_dir_, .files = {}, .payload = {}};
  next->parts[name_] = std::move(text);
  cache->payload = PayloadText(next->parts);
  const std::string prefix = name_ + " ";
  // The part's old stamps go before the new ones are added: Change takes the first entry of a
  // name, so a stale one left in front would win.
  std::erase_if(cache->files, [&](const FoldCacheFile& f) {
    return f.name.compare(0, prefix.size(), prefix) == 0;
  });
  for (FoldCacheFile& f : files) {
    f.name = prefix + f.name;
    cache->files.push_back(std::move(f));
  }
  (void)WriteFoldCache(cache_path_, *cache);
  // Taken over whether or not the file could be written, so this object answers from the new text
  // either way.
  reading_ = std::move(next);
}

}  // namespace qe6

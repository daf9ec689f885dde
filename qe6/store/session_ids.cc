#include "qe6/store/session_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "qe6/store/fold_cache.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/csv.h"
#include "qe6/text/utf8.h"

namespace qe6 {

int64_t StatisticsNewestSessionId(const std::string& path) {
  int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return -1;
  // Ids only grow down the file; its last rows hold the newest.
  constexpr off_t kTail = 64 << 10;
  struct stat st;
  std::string tail;
  off_t start = 0;
  if (fstat(fd, &st) == 0) {
    start = std::max<off_t>(0, st.st_size - kTail);
    tail.resize(static_cast<size_t>(st.st_size - start));
    const ssize_t n = pread(fd, tail.data(), tail.size(), start);
    tail.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  close(fd);
  std::string_view rest = tail;
  if (start > 0) {
    // The first line may be the end of a longer one.
    const size_t first = rest.find('\n');
    rest.remove_prefix(first == std::string_view::npos ? rest.size() : first + 1);
  }
  int64_t newest = -1;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(rest.size(), end + 1));
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    std::string_view field = line.substr(comma + 1);
    field = field.substr(0, field.find(','));
    int64_t id;
    if (ParseInt64(field, &id) && id > newest) newest = id;
  }
  return newest;
}

namespace {

// The part of the fold's cache that keeps what NewestOfSessions read.
constexpr char kIdsPart[] = "session ids";

// How far the ids of the sessions file were read, and the largest of them.
struct IdsRead {
  int64_t newest = -1;
  uint64_t read_to = 0;
};

// What an earlier qe6 read of the sessions file's ids, as far as the file
// is as it was then or only grew (the stamp `now`).
IdsRead RecallSessionIds(const FoldCachePart& cache, const std::string& path,
                         const std::optional<FileStamp>& now) {
  const FileStamp* then = nullptr;
  if (cache.Change(kSessionsFile, path, now, &then) == FileChange::kOther) return {};
  CacheTextReader r(*cache.text());
  IdsRead read;
  if (!r.Number(&read.newest, ' ') || !r.Number(&read.read_to, '\n') || !r.rest().empty() ||
      read.read_to != static_cast<uint64_t>(then->size))
    return {};
  return read;
}

// Takes into `read` every id of the sessions file's rows past what it has
// read of it (all of them the first time, or when the file no longer holds
// what was read), which then counts as read. Ids may stand in any order in
// merged histories.
void ReadSessionIdsSince(const std::string& path, IdsRead* read) {
  int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return;
  uint64_t from = read->read_to;
  struct stat st;
  char before = 0;
  if (from > 0 && (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < from ||
                   pread(fd, &before, 1, static_cast<off_t>(from - 1)) != 1 || before != '\n')) {
    from = 0;
  }
  if (from == 0) read->newest = -1;
  CsvReader reader(fd, CsvReader::kDefaultBlock, from);
  if (from == 0) reader.Skip();  // the header
  int64_t newest = -1;
  while (reader.Skip()) {
    int64_t id;
    if (ParseInt64(reader.field(kSessionId), &id) && id > newest) newest = id;
  }
  // A fault leaves the rest to the last rows, read as every other file's.
  if (reader.error()) {
    newest = std::max(newest, StatisticsNewestSessionId(path));
  } else {
    read->read_to = reader.position();
  }
  close(fd);
  read->newest = std::max(read->newest, newest);
}

// The newest id of the sessions file as the state has read it, read on.
// With `recall`, a state that has read nothing yet starts where the fold's
// cache says an earlier run left off, and keeps what it reads there for
// the next run; the state itself is left as it was, for a save to read the
// file for itself.
int64_t NewestOfSessions(ApplicationStateT& state, bool recall) {
  const std::string path = PathJoin({state.DataDir, kSessionsFile});
  IdsRead read{state.NewestSessionId, state.SessionsReadTo};
  recall = recall && read.read_to == 0 && !state.FoldCache.empty();
  if (!recall) {
    ReadSessionIdsSince(path, &read);
    state.NewestSessionId = read.newest;
    state.SessionsReadTo = read.read_to;
    return read.newest;
  }
  const int64_t taken = FileClockNow();
  const std::optional<FileStamp> stamp = StampOf(path);
  FoldCachePart cache(state.FoldCache, state.DataDir, kIdsPart);
  read = RecallSessionIds(cache, path, stamp);
  const uint64_t recalled = read.read_to;
  ReadSessionIdsSince(path, &read);
  if (stamp && read.read_to != recalled && read.read_to == static_cast<uint64_t>(stamp->size) &&
      StampOf(path) == stamp)
    cache.Write(std::to_string(read.newest) + ' ' + std::to_string(read.read_to) + '\n',
                {{kSessionsFile, *stamp, taken}});
  return read.newest;
}

}  // namespace

Result<int64_t> StatisticsNewestId(ApplicationStateT& state, bool recall) {
  constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
  auto taken = [&](const char* file) {
    return Error{"every session id is taken: " + Printable(PathJoin({state.DataDir, file})) +
                 " holds the session id " + std::to_string(kLast) +
                 ", after which there is none; change that id by hand"};
  };
  int64_t newest = NewestOfSessions(state, recall);
  if (newest == kLast) return {.value = newest, .error = taken(kSessionsFile)};
  for (const StatisticsFile& file : ENSURE_FILES) {
    if (file.name == std::string_view(kSessionsFile)) continue;
    const int64_t id = StatisticsNewestSessionId(PathJoin({state.DataDir, file.name}));
    if (id == kLast) return {.value = id, .error = taken(file.name)};
    newest = std::max(newest, id);
  }
  return {.value = newest};
}

}  // namespace qe6

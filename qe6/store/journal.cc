#include "qe6/store/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "qe6/store/path.h"
#include "qe6/text/csv.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr char kJournalHead[] = "qe6 save journal\n";
constexpr char kJournalEnd[] = "end\n";

// Only these names may appear in a journal: it never leads outside the
// data directory, whatever it holds.
bool IsStatisticsName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." &&
         name != "..";
}

// The file sizes a complete journal records; none for a journal cut short
// (written before any append began, so there is nothing to undo).
std::optional<std::vector<std::pair<std::string, off_t>>> ParseJournal(std::string_view text) {
  if (text.substr(0, sizeof kJournalHead - 1) != kJournalHead) return std::nullopt;
  text.remove_prefix(sizeof kJournalHead - 1);
  std::vector<std::pair<std::string, off_t>> sizes;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line == "end") return text.empty() ? std::optional(sizes) : std::nullopt;
    const size_t space = line.rfind(' ');
    int64_t size;
    if (space == std::string_view::npos || !ParseInt64(line.substr(space + 1), &size) ||
        size < 0 || !IsStatisticsName(line.substr(0, space)))
      return std::nullopt;
    sizes.emplace_back(std::string(line.substr(0, space)), static_cast<off_t>(size));
  }
  return std::nullopt;
}

// Cuts `fd` back to `size` (never lengthens it) and synchronises it.
bool CutBack(int fd, off_t size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (st.st_size > size && ftruncate(fd, size) != 0) return false;
  return fsync(fd) == 0;
}

// Where the header row of the file open on `fd` (of `size` bytes) ends,
// with its line end ("\n" or "\r\n"); `size` for a file that is its header
// alone, without a line feed. -1 when the file does not begin with `header`
// (given with its "\n"): it is not the file it is named.
off_t HeaderEnd(int fd, off_t size, std::string_view header) {
  header.remove_suffix(1);
  std::string head(header.size() + 2, '\0');
  const ssize_t n = pread(fd, head.data(), head.size(), 0);
  if (n < static_cast<ssize_t>(header.size()) || head.compare(0, header.size(), header) != 0)
    return -1;
  head.resize(static_cast<size_t>(n));
  const std::string_view end = std::string_view(head).substr(header.size());
  const off_t row = static_cast<off_t>(header.size());
  if (end.substr(0, 1) == "\n") return row + 1;
  if (end.substr(0, 2) == "\r\n") return row + 2;
  if (row + static_cast<off_t>(end.size()) == size && (end.empty() || end == "\r")) return size;
  return -1;
}

// A journal of a save is a few lines; a larger file is no journal.
constexpr size_t kMaxJournalBytes = 1 << 16;

// The sizes that the journal at `journal` records; an error when it cannot
// be read as a journal (it is not one, or it is cut short), or read at all.
Result<std::vector<std::pair<std::string, off_t>>> ReadJournal(const std::string& journal) {
  const Error not_one{journal + " is not the journal of a save of qe6"};
  struct stat st;
  if (stat(journal.c_str(), &st) == 0 && st.st_size > static_cast<off_t>(kMaxJournalBytes))
    return {.error = not_one};
  auto [text, read_err] = ReadWholeFile(journal, kMaxJournalBytes);
  if (read_err) return {.error = read_err};
  std::optional<std::vector<std::pair<std::string, off_t>>> sizes = ParseJournal(text);
  if (!sizes) return {.error = not_one};
  return {.value = std::move(*sizes)};
}

void UndoUnfinishedSave(const std::string& data_dir, const std::vector<RepairFile>& files,
                        std::ostream& err) {
  const std::string journal = PathJoin({data_dir, kJournalFile});
  struct stat st;
  if (lstat(journal.c_str(), &st) != 0 && errno == ENOENT) return;  // the usual case
  // A journal that cannot be read as one stays: it may be the damaged record
  // of a save whose rows are in the files, and qe6 cannot tell. The save
  // blocker says what to do about it.
  if (auto [sizes, unread] = ReadJournal(journal); !unread) {
    for (const auto& [name, size] : sizes) {
      const std::string path = PathJoin({data_dir, name});
      // A journal is a file like any other: it is obeyed only where it
      // names a statistics file that begins with its header, and never
      // below that header.
      auto file = files.begin();
      while (file != files.end() && file->name != name) ++file;
      if (file == files.end()) {
        err << "qe6: the journal names " << Printable(path)
            << ", which is no statistics file: left alone\n";
        continue;
      }
      int fd = OpenRegular(path, O_RDWR);
      struct stat st;
      const off_t header =
          fd >= 0 && fstat(fd, &st) == 0 ? HeaderEnd(fd, st.st_size, file->header) : 0;
      if (header < 0 || size < header) {
        err << "qe6: the journal would cut " << Printable(path)
            << (header < 0 ? ", which does not begin with its header row"
                           : " below its header row")
            << ": left alone\n";
        close(fd);
        continue;
      }
      const bool ok = fd >= 0 && CutBack(fd, size);
      if (fd >= 0) close(fd);
      if (!ok) {
        // Keep the journal: the next start tries again.
        err << "qe6: could not undo the unfinished save in " << Printable(path) << ": "
            << std::strerror(errno) << "\n";
        return;
      }
    }
    err << "qe6: undid a save that did not finish (" << Printable(journal) << ")\n";
    if (unlink(journal.c_str()) == 0) (void)SyncDirectory(data_dir);
  }
}

// Where the text after the last line feed of the file open on `fd` (of
// `size` bytes) starts; `size` when there is none, the usual case. -1 when
// the file cannot be read.
off_t LastLineStart(int fd, off_t size) {
  char buf[4096];
  off_t end = size;
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buf));
    const ssize_t n = pread(fd, buf, static_cast<size_t>(end - start), start);
    if (n != end - start) return -1;
    for (ssize_t i = n; i-- > 0;) {
      if (buf[i] == '\n') return start + i + 1;
    }
    end = start;
  }
  return 0;
}

// Where the last record of the file open on `fd` (of `size` bytes) starts,
// reading from `from`, a record's start: past the last line feed outside
// quotes, since a quoted field may hold line feeds. -1 when the file cannot
// be read. Reads the whole file: only for a file that needs a repair.
off_t LastRecordStart(int fd, off_t from, off_t size) {
  char buf[1 << 16];
  bool quoted = false;
  off_t last = from;
  for (off_t at = from; at < size;) {
    const ssize_t n =
        pread(fd, buf, static_cast<size_t>(std::min<off_t>(sizeof buf, size - at)), at);
    if (n <= 0) return -1;
    const char* const end = buf + n;
    for (const char* p = buf; p < end;) {
      // Inside quotes only the closing quote matters; outside, the next line
      // feed and any quote before it.
      const char* stop =
          static_cast<const char*>(memchr(p, quoted ? '"' : '\n', static_cast<size_t>(end - p)));
      const char* quote =
          quoted ? stop
                 : static_cast<const char*>(
                       memchr(p, '"', static_cast<size_t>((stop ? stop : end) - p)));
      if (quote) {
        quoted = !quoted;
        p = quote + 1;
      } else if (stop) {
        last = at + (stop - buf) + 1;
        p = stop + 1;
      } else {
        break;
      }
    }
    at += n;
  }
  return last;
}

// Whether the bytes of the file open on `fd` from `start` to its end read as
// one row that `whole` accepts.
bool IsWholeRow(int fd, off_t start, const std::string& name, const WholeRowCheck& whole) {
  CsvReader reader(fd, 4096, static_cast<uint64_t>(start));
  if (!reader.Next() || !whole(name, reader.fields())) return false;
  return !reader.Next() && !reader.error();
}

// Gives `file` its header back when it is empty, and completes or cuts off
// whatever follows its last line feed.
void RepairEnd(const std::string& data_dir, const RepairFile& file, const WholeRowCheck& whole,
               std::ostream& err) {
  const std::string path = PathJoin({data_dir, file.name});
  int fd = OpenRegular(path, O_RDWR);
  if (fd < 0) return;  // the readers say what is wrong with it
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  if (st.st_size == 0) {
    // Emptied (by hand, say): as a missing file, it gets its header, so that
    // the next row appended is not taken for the header.
    if (WriteAll(fd, file.header) && fsync(fd) == 0) {
      err << "qe6: wrote the header row back into the empty " << Printable(path) << "\n";
    } else {
      err << "qe6: could not write the header row into the empty " << Printable(path) << ": "
          << std::strerror(errno) << "\n";
    }
    close(fd);
    return;
  }
  // Only a file that begins with its header row is the file it is named,
  // and its header is never cut: text without any line feed is that header.
  const off_t header = HeaderEnd(fd, st.st_size, file.header);
  off_t keep = header < 0 ? -1 : LastLineStart(fd, st.st_size);
  // The usual case ends here: the file ends with a line feed.
  if (keep > 0 && keep < st.st_size) keep = LastRecordStart(fd, header, st.st_size);
  if (keep < 0 || keep == st.st_size) {
    close(fd);
    return;
  }
  if (keep == 0 || IsWholeRow(fd, keep, file.name, whole)) {
    if (pwrite(fd, "\n", 1, st.st_size) == 1 && fsync(fd) == 0) {
      err << "qe6: added the missing line feed to the last row of " << path << "\n";
    } else {
      err << "qe6: could not add the missing line feed to the last row of " << path << ": "
          << std::strerror(errno) << "\n";
    }
  } else if (CutBack(fd, keep)) {
    const off_t cut = st.st_size - keep;
    err << "qe6: cut an incomplete last row of " << cut << (cut == 1 ? " byte" : " bytes")
        << " off " << path << "\n";
  } else {
    err << "qe6: could not cut the incomplete last row off " << path << ": "
        << std::strerror(errno) << "\n";
  }
  close(fd);
}

}  // namespace

StatisticsLock::StatisticsLock(const std::string& data_dir, const LockWait& wait) {
  const std::string path = PathJoin({data_dir, kLockFile});
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  // flock needs no write access: a lock file left by a qe6 run as another
  // user (under sudo, say) still serves, read-only.
  if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int refused = errno;
    fd_ = open(path.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0 && errno == ENOENT) errno = refused;  // why it could not be made
  }
  if (fd_ < 0) {
    error_ = ErrnoError("lock", path);
    return;
  }
  std::optional<DateTime> start;
  bool said = false;
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (wait.clock == nullptr || wait.sleeper == nullptr) {
      // Nothing to wait with: block.
      int locked;
      do {
        locked = flock(fd_, LOCK_EX);
      } while (locked != 0 && errno == EINTR);
      if (locked == 0) return;
      break;
    }
    if (!start) start = wait.clock->Now();
    const Duration waited = Sub(wait.clock->Now(), *start);
    if (wait.give_up && waited >= *wait.give_up) {
      gave_up_ = true;
      break;
    }
    if (!said && waited >= kLockSayAfter && wait.err) {
      *wait.err << "qe6: waiting for another qe6 to let go of " << Printable(path)
                << (wait.why.empty() ? "" : ": ") << wait.why << "\n";
      wait.err->flush();
      said = true;
    }
    wait.sleeper->Sleep(kLockPoll);
  }
  error_ = gave_up_ ? Error{"another qe6 held " + path + " for " +
                            DurationText(*wait.give_up)}
                    : ErrnoError("lock", path);
  close(fd_);
  fd_ = -1;
}

StatisticsLock::~StatisticsLock() {
  if (fd_ >= 0) close(fd_);  // lets the lock go
}

void StatisticsRepair(const std::string& data_dir, const std::vector<RepairFile>& files,
                      const WholeRowCheck& whole, std::ostream& err) {
  UndoUnfinishedSave(data_dir, files, err);
  for (const RepairFile& file : files) RepairEnd(data_dir, file, whole, err);
}

MaybeError StatisticsSaveBlocker(const std::string& data_dir) {
  const std::string journal = PathJoin({data_dir, kJournalFile});
  struct stat st;
  if (lstat(journal.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Error{Printable(journal) + " is no regular file: remove it"};
    auto [sizes, unread] = ReadJournal(journal);
    if (unread) {
      return Error{Printable(unread->message) +
                   ": if no qe6 is saving a game, look at it, then move it away or remove it"};
    }
    return Error{"an earlier save that did not finish could not be undone: its journal " +
                 Printable(journal) + " stands in the way, until a start can undo it"};
  }
  if (errno != ENOENT) return ErrnoError("look at", journal);
  if (access(data_dir.c_str(), W_OK) != 0) return ErrnoError("write to", data_dir);
  return std::nullopt;
}

std::optional<StatisticsAppendFailure> StatisticsAppendAll(
    const std::string& data_dir, const std::vector<StatisticsAppend>& parts) {
  // A journal still there is one that the repair could not undo: the rows
  // of its save may still be in the files, and only it says where they
  // begin. It is never replaced, and nothing is saved while it stands.
  const std::string journal_path = PathJoin({data_dir, kJournalFile});
  struct stat journal_st;
  if (lstat(journal_path.c_str(), &journal_st) == 0 || errno != ENOENT) {
    return StatisticsAppendFailure{
        StatisticsAppendFailure::Step::kJournal, 0,
        Error{"an earlier save that did not finish could not be undone: its journal " +
              Printable(journal_path) + " stands in the way"}};
  }
  struct Target {
    int fd = -1;
    off_t size = 0;
  };
  std::vector<Target> targets(parts.size());
  auto close_all = [&] {
    for (Target& t : targets) {
      if (t.fd >= 0) close(t.fd);
      t.fd = -1;
    }
  };
  using Step = StatisticsAppendFailure::Step;
  auto fail = [&](Step step, size_t part, Error error) {
    close_all();
    return StatisticsAppendFailure{step, part, std::move(error)};
  };

  std::string journal = kJournalHead;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].text.empty()) continue;
    const std::string path = PathJoin({data_dir, parts[i].file});
    std::string refusal;
    Target& t = targets[i];
    t.fd = OpenRegular(path, O_WRONLY | O_APPEND, &refusal);
    if (t.fd < 0) {
      return fail(Step::kPart, i,
                  refusal.empty() ? ErrnoError("open", path)
                                  : Error{"open " + path + ": " + refusal});
    }
    struct stat st;
    if (fstat(t.fd, &st) != 0) return fail(Step::kPart, i, ErrnoError("stat", path));
    t.size = st.st_size;
    journal += parts[i].file + " " + std::to_string(t.size) + "\n";
  }
  journal += kJournalEnd;

  // The journal is whole and on disk before the first byte is appended.
  if (MaybeError error = ReplaceFile(journal_path, journal)) {
    unlink(journal_path.c_str());  // it may have been renamed, but not lasted
    return fail(Step::kJournal, 0, *error);
  }

  std::optional<StatisticsAppendFailure> failure;
  for (size_t i = 0; i < parts.size() && !failure; ++i) {
    if (targets[i].fd < 0) continue;
    const std::string path = PathJoin({data_dir, parts[i].file});
    if (!WriteAll(targets[i].fd, parts[i].text)) {
      failure = StatisticsAppendFailure{Step::kPart, i, ErrnoError("write", path)};
    } else if (fsync(targets[i].fd) != 0) {
      failure = StatisticsAppendFailure{Step::kPart, i, ErrnoError("sync", path)};
    }
  }
  // Done only once the journal is gone: if it stayed, the next start would
  // undo a save the player was told of.
  if (!failure && unlink(journal_path.c_str()) == 0 && SyncDirectory(data_dir)) {
    close_all();
    return std::nullopt;
  }
  if (!failure)
    failure = StatisticsAppendFailure{Step::kRemoveJournal, 0, ErrnoError("remove", journal_path)};
  bool undone = true;
  for (const Target& t : targets) {
    if (t.fd >= 0) undone = CutBack(t.fd, t.size) && undone;
  }
  // What could not be cut back now is, from the journal, at the next start.
  if (undone && unlink(journal_path.c_str()) == 0) (void)SyncDirectory(data_dir);
  close_all();
  return failure;
}

}  // namespace qe6

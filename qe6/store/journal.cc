#include "qe6/store/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "qe6/store/file_end.h"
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

// The file sizes a complete journal records; none for anything else, a
// journal cut short among it.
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
    std::string left_alone;  // the paths of the files it was not obeyed in
    int cut_back = 0;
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
        left_alone += (left_alone.empty() ? "" : ", ") + Printable(path);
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
        left_alone += (left_alone.empty() ? "" : ", ") + Printable(path);
        if (fd >= 0) close(fd);
        continue;
      }
      const bool ok = fd >= 0 && CutBack(fd, size);
      if (fd >= 0) close(fd);
      cut_back += ok;
      if (!ok) {
        // Keep the journal: the next start tries again.
        err << "qe6: could not undo the unfinished save in " << Printable(path) << ": "
            << std::strerror(errno) << "\n";
        return;
      }
    }
    if (left_alone.empty()) {
      err << "qe6: undid a save that did not finish (" << Printable(journal) << ")\n";
    } else {
      // The rows it left there cannot be told from the learner's own.
      err << "qe6: a save that did not finish (" << Printable(journal)
          << ") was not undone in " << left_alone << ": look at the end of "
          << (left_alone.find(", ") == std::string::npos ? "that file" : "those files")
          << (cut_back > 0 ? "; its other files were cut back\n" : "\n");
    }
    if (unlink(journal.c_str()) == 0) (void)SyncDirectory(data_dir);
  }
}

}  // namespace

void StatisticsRepair(const std::string& data_dir, const std::vector<RepairFile>& files,
                      const WholeRowCheck& whole, std::ostream& err) {
  UndoUnfinishedSave(data_dir, files, err);
  for (const RepairFile& file : files) RepairFileEnd(data_dir, file, whole, err);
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

namespace {

// Opens `file` for reading and appending, its size in `*size`; an error,
// naming it, for what StatisticsAppendBlocker refuses. -1 without an
// error: it is missing.
Result<int> OpenForAppend(const std::string& data_dir, const RepairFile& file, off_t* size) {
  const std::string path = PathJoin({data_dir, file.name});
  std::string refusal;
  const int fd = OpenRegular(path, O_RDWR | O_APPEND, &refusal);
  if (fd < 0) {
    if (refusal.empty() && errno == ENOENT) return {.value = -1};
    return {.value = -1,
            .error = refusal.empty() ? ErrnoError("open", path)
                                     : Error{"open " + path + ": " + refusal}};
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    MaybeError error = ErrnoError("stat", path);
    close(fd);
    return {.value = -1, .error = error};
  }
  *size = st.st_size;
  if (st.st_size == 0 || HeaderEnd(fd, st.st_size, file.header) >= 0) return {.value = fd};
  // A file that cannot be read says so, rather than passing for another.
  char first;
  const Error error = pread(fd, &first, 1, 0) < 0
                          ? ErrnoError("read", path)
                          : Error{path +
                                  " does not begin with its header row, so qe6 adds no row to"
                                  " it: put the header row back, or move the file away"};
  close(fd);
  return {.value = -1, .error = error};
}

}  // namespace

MaybeError StatisticsAppendBlocker(const std::string& data_dir, const RepairFile& file) {
  off_t size;
  auto [fd, error] = OpenForAppend(data_dir, file, &size);
  if (fd >= 0) close(fd);
  return error;
}

namespace {

using Step = StatisticsAppendFailure::Step;

// The files of a save, open for appending, with their sizes before it.
class AppendTargets {
 public:
  explicit AppendTargets(size_t parts) : targets_(parts) {}
  ~AppendTargets() {
    for (const Target& t : targets_) {
      if (t.fd >= 0) close(t.fd);
    }
  }
  AppendTargets(const AppendTargets&) = delete;
  AppendTargets& operator=(const AppendTargets&) = delete;

  // Opens every part that has text and notes its size; gives the journal
  // that records those sizes.
  Result<std::string, StatisticsAppendFailure> Open(const std::string& data_dir,
                                                    const std::vector<StatisticsAppend>& parts) {
    std::string journal = kJournalHead;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].text.empty()) continue;
      const std::string path = PathJoin({data_dir, parts[i].file});
      Target& t = targets_[i];
      auto [fd, refused] = OpenForAppend(data_dir, {parts[i].file, parts[i].header}, &t.size);
      t.fd = fd;
      if (refused || t.fd < 0) {
        return {.error = StatisticsAppendFailure{
                    Step::kPart, i, refused ? *refused : ErrnoError("open", path)}};
      }
      journal += parts[i].file + " " + std::to_string(t.size) + "\n";
    }
    return {.value = journal + kJournalEnd};
  }

  // Appends each part to its file and synchronises it, up to the first
  // that fails.
  std::optional<StatisticsAppendFailure> Append(const std::string& data_dir,
                                                const std::vector<StatisticsAppend>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (targets_[i].fd < 0) continue;
      const std::string path = PathJoin({data_dir, parts[i].file});
      if (!WriteAll(targets_[i].fd, parts[i].text))
        return StatisticsAppendFailure{Step::kPart, i, ErrnoError("write", path)};
      if (fsync(targets_[i].fd) != 0)
        return StatisticsAppendFailure{Step::kPart, i, ErrnoError("sync", path)};
    }
    return std::nullopt;
  }

  // Cuts every file back to its size before the save; false when one
  // could not be.
  bool Undo() {
    bool undone = true;
    for (const Target& t : targets_) {
      if (t.fd >= 0) undone = CutBack(t.fd, t.size) && undone;
    }
    return undone;
  }

 private:
  struct Target {
    int fd = -1;
    off_t size = 0;
  };
  std::vector<Target> targets_;
};

}  // namespace

std::optional<StatisticsAppendFailure> StatisticsAppendAll(
    const std::string& data_dir, const std::vector<StatisticsAppend>& parts) {
  // A journal still there is one that the repair could not undo: the rows
  // of its save may still be in the files, and only it says where they
  // begin. It is never replaced, and nothing is saved while it stands.
  const std::string journal_path = PathJoin({data_dir, kJournalFile});
  struct stat journal_st;
  if (lstat(journal_path.c_str(), &journal_st) == 0 || errno != ENOENT) {
    return StatisticsAppendFailure{
        Step::kJournal, 0,
        Error{"an earlier save that did not finish could not be undone: its journal " +
              Printable(journal_path) + " stands in the way"}};
  }
  AppendTargets targets(parts.size());
  auto [journal, open_failure] = targets.Open(data_dir, parts);
  if (open_failure) return open_failure;
  // The journal is whole and on disk before the first byte is appended.
  if (MaybeError error = ReplaceFile(journal_path, journal)) {
    unlink(journal_path.c_str());  // it may have been renamed, but not lasted
    return StatisticsAppendFailure{Step::kJournal, 0, *error};
  }
  std::optional<StatisticsAppendFailure> failure = targets.Append(data_dir, parts);
  // Done only once the journal is gone: if it stayed, the next start would
  // undo a save the player was told of.
  if (!failure && unlink(journal_path.c_str()) == 0 && SyncDirectory(data_dir))
    return std::nullopt;
  if (!failure)
    failure = StatisticsAppendFailure{Step::kRemoveJournal, 0, ErrnoError("remove", journal_path)};
  // What could not be cut back now is, from the journal, at the next start.
  if (targets.Undo() && unlink(journal_path.c_str()) == 0) (void)SyncDirectory(data_dir);
  return failure;
}

}  // namespace qe6

// Saving to the statistics files so that a learner's history survives
// anything: several qe6 at once, a full disk, a kill or a power cut in the
// middle of a save.
//
// Every change to the files happens under one exclusive lock ("qe6.lock" in
// the data directory). A save appends to several files all or nothing: the
// files' sizes before it go to a journal ("qe6.journal"), synchronised
// before the first append and removed after the last; a journal found later
// means a save did not finish, and the files are cut back to those sizes.

#ifndef QE6_STORE_JOURNAL_H_
#define QE6_STORE_JOURNAL_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/store/file_end.h"
#include "qe6/store/lock.h"
#include "qe6/text/result.h"

namespace qe6 {

inline constexpr char kJournalFile[] = "qe6.journal";

// What would make every save fail, as far as a start can tell without
// saving: a journal still there (no regular file, one that cannot be read
// as a journal, or one whose undo failed), or a data directory that cannot
// be written. None in a usable directory. Said at every start and before
// every game, so that no game is played only to be refused at its save.
MaybeError StatisticsSaveBlocker(const std::string& data_dir);

// Under the lock: undoes a save that its journal shows did not finish, then
// looks at the end of each of `files`. A file that does not begin with its
// header row is not the file it is named (a symbolic link may lead
// anywhere) and is left alone; an empty one gets its header back. The text
// after the last line feed, when it is a whole row as `whole` judges it (a
// file saved by an editor that adds no final line feed), or the header
// alone, gets its line feed; anything else is an incomplete row, left by a
// full disk or a kill between two writes, and is cut off. A journal is
// obeyed only for these files, and never below a header. Says what it
// changed on `err`; what cannot be repaired is left for the readers to
// report.
void StatisticsRepair(const std::string& data_dir, const std::vector<RepairFile>& files,
                      const WholeRowCheck& whole, std::ostream& err);

// One file's share of a save.
struct StatisticsAppend {
  std::string file;    // a name in the data directory
  std::string text;    // whole rows; empty leaves the file unopened
  std::string header;  // its header row, with its line feed
};

// What would refuse an append to the statistics file `file` in `data_dir`:
// one that cannot be opened for reading and appending (the undo of a save
// reads and cuts it), that is no regular file, or that does not begin with
// its header row (the undo never cuts such a file, so a save cut short
// there could not be undone). A missing or empty file is none: the save
// makes it again, or gives it its header.
MaybeError StatisticsAppendBlocker(const std::string& data_dir, const RepairFile& file);

struct StatisticsAppendFailure {
  enum class Step {
    kJournal,        // the journal could not be written, or stands in the way
    kPart,           // the part `part` could not be opened or appended to
    kRemoveJournal,  // after the last append: the save was undone
  };
  Step step;
  size_t part;  // with kPart
  Error error;
};

// Under the lock: appends every part, each synchronised, or none of them.
// The files must exist; what StatisticsAppendBlocker refuses is refused. Nothing is
// appended while the journal of an earlier save is there (one that
// StatisticsRepair could not undo): it would be replaced, and with it the
// only record of where that save's rows begin.
[[nodiscard]] std::optional<StatisticsAppendFailure> StatisticsAppendAll(
    const std::string& data_dir, const std::vector<StatisticsAppend>& parts);

}  // namespace qe6

#endif  // QE6_STORE_JOURNAL_H_

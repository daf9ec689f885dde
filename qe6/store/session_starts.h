// The start of every session on record in the sessions file, by id: when
// each answer was given, as far as the memory model and the months of the
// overview need to know.

#ifndef QE6_STORE_SESSION_STARTS_H_
#define QE6_STORE_SESSION_STARTS_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

// Held in 8 bytes a session, so that a century of daily play stays a few
// megabytes: the ids of a history rise one at a time, so they are kept as
// spans, and each start as its day and the seconds from that day's UTC
// midnight (a four-digit year keeps both well within 32 bits).
class SessionStarts {
 public:
  // Reads the sessions file at `path` in one pass. The first readable row
  // of an id holds; a row with the wrong number of fields, an id or a start
  // that cannot be read is passed over. A file that cannot be opened or
  // read as CSV is an error, with its message on `err`, and leaves the
  // table empty.
  MaybeError Load(const std::string& path, std::ostream& err);

  // The start of session `id`; none for a session not on record.
  std::optional<SessionStart> Find(int64_t id) const;

  // Takes one row of the sessions file as Load does, for a reader of a
  // part of it; false, with nothing taken, for a row that Load passes
  // over. Finish() once every row is taken.
  bool TakeRow(const std::vector<std::string_view>& row);
  void Finish();

  // The largest id on record; none without any.
  std::optional<int64_t> LargestId() const;

 private:
  struct Packed {
    int32_t day;
    int32_t seconds;  // from the UTC midnight that begins `day`
  };
  struct Span {
    int64_t first;  // ids first to last, whose starts are at times_[at...]
    int64_t last;
    size_t at;
  };

  void Add(int64_t id, const SessionStart& start);
  const Packed* InSpan(int64_t id) const;

  std::vector<Span> spans_;  // rising, apart
  std::vector<Packed> times_;
  // Ids met below the last span and in none, sorted by id once loaded (the
  // first of an id first).
  std::vector<std::pair<int64_t, Packed>> strays_;
};

}  // namespace qe6

#endif  // QE6_STORE_SESSION_STARTS_H_

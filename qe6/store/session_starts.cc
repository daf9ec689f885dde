#include "qe6/store/session_starts.h"

#include <sys/stat.h>

#include <algorithm>

#include "qe6/store/qe6stats.h"
#include "qe6/text/datetime.h"
#include "qe6/text/utf8.h"

namespace qe6 {

namespace {

// No readable row is shorter: it holds two date-times of 25 bytes or more.
constexpr uint64_t kShortestRow = 56;

}  // namespace

MaybeError SessionStarts::Load(const std::string& path, std::ostream& err) {
  // Room for as many sessions as the file can hold: the pages never
  // written to are never taken from the system, and no copy is made on
  // the way up.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
    times_.reserve(static_cast<uint64_t>(st.st_size) / kShortestRow);
  MaybeError error =
      StatisticsForEachRow(path, err, [&](const RowView& row) { (void)TakeRow(row); });
  if (error) {
    *this = SessionStarts();
    return error;
  }
  Finish();
  return std::nullopt;
}

bool SessionStarts::TakeRow(const std::vector<std::string_view>& row) {
  int64_t id;
  if (row.size() != kSessionColumns || !ParseInt64(row[kSessionId], &id)) return false;
  auto [when, bad] = ParseDateTime(row[kSessionStart]);
  if (bad) return false;
  Add(id, {when.Unix, LocalDay(when)});
  return true;
}

void SessionStarts::Finish() {
  std::stable_sort(strays_.begin(), strays_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<int64_t> SessionStarts::LargestId() const {
  // Strays lie below the last span.
  if (spans_.empty()) return std::nullopt;
  return spans_.back().last;
}

std::optional<SessionStart> SessionStarts::Find(int64_t id) const {
  const Packed* p = InSpan(id);
  if (p == nullptr) {
    auto stray = std::lower_bound(strays_.begin(), strays_.end(), id,
                                  [](const auto& s, int64_t i) { return s.first < i; });
    if (stray == strays_.end() || stray->first != id) return std::nullopt;
    p = &stray->second;
  }
  return SessionStart{int64_t{p->day} * kDaySeconds + p->seconds, p->day};
}

void SessionStarts::Add(int64_t id, const SessionStart& start) {
  const Packed packed{static_cast<int32_t>(start.day),
                      static_cast<int32_t>(start.unix - start.day * kDaySeconds)};
  if (spans_.empty() || id > spans_.back().last) {
    if (spans_.empty() || id != spans_.back().last + 1) spans_.push_back({id, id, times_.size()});
    spans_.back().last = id;
    times_.push_back(packed);
  } else if (!InSpan(id)) {  // an id of a span has its start already
    strays_.emplace_back(id, packed);
  }
}

const SessionStarts::Packed* SessionStarts::InSpan(int64_t id) const {
  auto span = std::upper_bound(spans_.begin(), spans_.end(), id,
                               [](int64_t i, const Span& s) { return i < s.first; });
  if (span == spans_.begin() || id > std::prev(span)->last) return nullptr;
  --span;
  return &times_[span->at + static_cast<size_t>(id - span->first)];
}

}  // namespace qe6

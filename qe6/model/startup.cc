#include "qe6/model/startup.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "qe6/model/history_cache.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"

namespace qe6 {
namespace {

// The files of start-up, in the order they are read (and say so when they
// cannot be).
constexpr std::array<int64_t, 3> kLoads = {STATS_LOAD_SESSION, STATS_LOAD_AFTER_IMAGE,
                                           STATS_LOAD_TIME_TRIAL};

std::string PathOf(const ApplicationStateT& state, int64_t load) {
  return PathJoin({state.DataDir, StatisticsFileOf(load)->name});
}

// Keeps the newest `limit` of `starts`.
void KeepNewest(int64_t limit, std::vector<uint64_t>* starts) {
  const size_t keep = static_cast<size_t>(std::max<int64_t>(limit, 0));
  if (starts->size() > keep) starts->erase(starts->begin(), starts->end() - keep);
}

// Reads what was appended to the file of `load` since it ended at `end`,
// the newest rows' starts in `*newest` and the sessions' days in `days`;
// false when it cannot be read as a part of the file that was read whole.
bool ReadAppended(const ApplicationStateT& state, int64_t load, uint64_t end, int64_t limit,
                  DaySummary* days, std::vector<uint64_t>* newest) {
  std::vector<uint64_t> starts = *newest;
  const bool whole = ForEachRowFrom(PathOf(state, load), end, [&](const CsvReader& row) {
    if (days && row.fields_per_row() == kSessionColumns) days->AddStart(row.field(kSessionStart));
    starts.push_back(row.row_offset());
    return true;
  });
  if (!whole) return false;
  KeepNewest(limit, &starts);
  *newest = std::move(starts);
  return true;
}

}  // namespace

Startup LoadStartup(ApplicationStateT& state, int64_t today, int64_t limit, std::ostream& out,
                    std::ostream& err) {
  Startup startup;
  std::array<std::optional<FileStamp>, kLoads.size()> before;
  const int64_t taken = FileClockNow();
  FoldCachePart& cache = startup.cache.emplace(state.FoldCache, state.DataDir, kStartupPart);
  std::optional<CachedStartup> was;
  if (cache.kept()) {
    for (size_t i = 0; i < kLoads.size(); ++i) before[i] = StampOf(PathOf(state, kLoads[i]));
    if (cache.text()) was = ParseCachedStartup(*cache.text());
  }
  CachedStartup now{.days = DaySummary(today), .newest = {}};
  bool changed = !was;
  std::array<bool, kLoads.size()> read{};
  for (size_t i = 0; i < kLoads.size(); ++i) {
    const int64_t load = kLoads[i];
    DaySummary* days = load == STATS_LOAD_SESSION ? &now.days : nullptr;
    bool done = false;
    if (was) {
      const FileStamp* then = nullptr;
      const FileChange change =
          cache.Change(StatisticsFileOf(load)->name, PathOf(state, load), before[i], &then);
      // Rows start within the file as it was.
      if (change != FileChange::kOther &&
          (was->newest[i].empty() || was->newest[i].back() < static_cast<uint64_t>(then->size))) {
        DaySummary summary = was->days;
        summary.CountFrom(today);
        std::vector<uint64_t> newest = was->newest[i];
        done = (change == FileChange::kSame ||
                ReadAppended(state, load, static_cast<uint64_t>(then->size), limit,
                             days ? &summary : nullptr, &newest)) &&
               (!days || summary.StreakOn(today));
        if (done) {
          if (days) *days = std::move(summary);
          now.newest[i] = std::move(newest);
          changed |= change == FileChange::kGrown;
        }
      }
    }
    if (!done) {
      RowObserver observer;
      if (days) observer = DayStreakObserver(days);
      changed = true;
      // A file that cannot be read has said so, and loads nothing.
      if (StatisticsNewestRows(state, load, limit, observer, &now.newest[i], err)) continue;
    }
    read[i] = true;
    if (!now.newest[i].empty()) StatisticsLoadRows(state, load, now.newest[i].front(), limit, out);
  }
  startup.sessions_read = read[0];
  if (startup.sessions_read) startup.streak = *now.days.StreakOn(today);

  if (!cache.kept() || !changed) return startup;
  // Only the files read whole, unchanged while they were read, are kept.
  std::vector<FoldCacheFile> files;
  for (size_t i = 0; i < kLoads.size(); ++i) {
    if (read[i] && before[i] && StampOf(PathOf(state, kLoads[i])) == before[i])
      files.push_back({StatisticsFileOf(kLoads[i])->name, *before[i], taken});
  }
  cache.Write(CachedStartupText(now), std::move(files));
  return startup;
}

}  // namespace qe6

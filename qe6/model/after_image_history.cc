#include "qe6/model/after_image_history.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <sstream>

#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr size_t kTableGames = 20;
constexpr size_t kSparkGames = 60;

}  // namespace

int64_t FinalFlashMs(const AfterImageT& game, int64_t start_ms) {
  int64_t ms;
  if (__builtin_add_overflow(game.delta, start_ms, &ms))
    ms = game.delta < 0 ? std::numeric_limits<int64_t>::min()
                        : std::numeric_limits<int64_t>::max();
  return ms;
}

Result<AfterImageHistory> StatisticsAfterImageHistory(const std::string& data_dir,
                                                      int64_t start_ms, std::ostream& err) {
  Result<AfterImageHistory> result;
  AfterImageHistory& history = result.value;
  // Only the newest games are held, and the two records of all of them.
  std::deque<AfterImageT> last;
  std::optional<AfterImageT> best;
  int64_t shortest = std::numeric_limits<int64_t>::max();
  result.error = StatisticsForEachRow(PathJoin({data_dir, kAfterImageFile}), err,
                                      [&](const RowView& row) {
    AfterImageT game;
    if (row.size() != kAfterImageColumns || !statistics_after_image_from_row(game, row) ||
        game.max <= 0 || game.score < 0 || game.score > game.max)
      return;
    // score / max against the best so far, without rounding.
    if (!best || static_cast<long double>(game.score) * best->max >
                     static_cast<long double>(best->score) * game.max)
      best = game;
    shortest = std::min(shortest, FinalFlashMs(game, start_ms));
    last.push_back(game);
    if (last.size() > kSparkGames) last.pop_front();
  });
  if (result.error || last.empty()) return result;
  history.best = *best;
  history.shortest_ms = shortest;
  for (const AfterImageT& game : last) history.finals.push_back(FinalFlashMs(game, start_ms));

  // When each of the games in the table was played.
  const size_t first = last.size() > kTableGames ? last.size() - kTableGames : 0;
  std::map<int64_t, std::optional<DateTime>> starts;
  for (size_t i = first; i < last.size(); ++i) starts.emplace(last[i].session, std::nullopt);
  std::ostringstream ignored;  // the decoder's messages belong to start-up
  const MaybeError sessions_unread =
      StatisticsForEachRow(PathJoin({data_dir, kSessionsFile}), ignored,
                           [&](const RowView& row) {
    int64_t id;
    if (row.size() != kSessionColumns || !ParseInt64(row[kSessionId], &id)) return;
    auto it = starts.find(id);
    if (it == starts.end()) return;
    SessionT session;
    if (!statistics_session_from_row(session, row, ignored)) return;
    it->second = session.Start;
  });
  history.sessions_unread = sessions_unread;
  for (size_t i = first; i < last.size(); ++i)
    history.newest.push_back({last[i], starts[last[i].session]});
  return result;
}

}  // namespace qe6

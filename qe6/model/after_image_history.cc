#include "qe6/model/after_image_history.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "qe6/model/history_cache.h"
#include "qe6/store/fold_cache.h"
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

namespace {

// What the view keeps of the games file as it passes over it, and of the
// sessions file for the games of its table: enough to go on with rows
// appended to either.
struct AfterImageFold {
  int64_t start_ms = 0;
  std::deque<AfterImageT> last;  // the newest kSparkGames games, oldest first
  std::optional<AfterImageT> best;
  int64_t shortest = std::numeric_limits<int64_t>::max();
  // The start of the session of each game of the table: the last row of
  // the session that reads wins; none for a session not on record.
  std::map<int64_t, std::optional<DateTime>> starts;

  void Take(const RowView& row) {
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
  }

  size_t FirstOfTable() const { return last.size() > kTableGames ? last.size() - kTableGames : 0; }

  // Only the table's sessions are kept; gives those that were not there.
  std::set<int64_t> KeepTableStarts() {
    std::map<int64_t, std::optional<DateTime>> kept;
    std::set<int64_t> missing;
    for (size_t i = FirstOfTable(); i < last.size(); ++i) {
      auto it = starts.find(last[i].session);
      if (it == starts.end()) missing.insert(last[i].session);
      kept[last[i].session] = it == starts.end() ? std::nullopt : it->second;
    }
    starts = std::move(kept);
    return missing;
  }

  // Takes a row of the sessions file for the table's games; the session
  // whose start it gave, if any.
  std::optional<int64_t> TakeSession(const RowView& row, std::ostream& ignored) {
    int64_t id;
    if (row.size() != kSessionColumns || !ParseInt64(row[kSessionId], &id)) return std::nullopt;
    auto it = starts.find(id);
    if (it == starts.end()) return std::nullopt;
    SessionT session;
    if (!statistics_session_from_row(session, row, ignored)) return std::nullopt;
    it->second = session.Start;
    return id;
  }
};

void AppendGame(const AfterImageT& g, std::string* out) {
  *out += std::to_string(g.session) + ' ' + std::to_string(g.score) + ' ' +
          std::to_string(g.max) + ' ' + std::to_string(g.delta) + '\n';
}

bool ReadGame(CacheTextReader* r, AfterImageT* g) {
  return r->Number(&g->session, ' ') && r->Number(&g->score, ' ') && r->Number(&g->max, ' ') &&
         r->Number(&g->delta, '\n') && g->max > 0 && g->score >= 0 && g->score <= g->max;
}

std::string FoldText(const AfterImageFold& fold) {
  std::string text = "start " + std::to_string(fold.start_ms) + "\nshortest " +
                     std::to_string(fold.shortest) + "\nbest " +
                     std::to_string(fold.best ? 1 : 0) + "\n";
  if (fold.best) AppendGame(*fold.best, &text);
  text += "games " + std::to_string(fold.last.size()) + "\n";
  for (const AfterImageT& g : fold.last) AppendGame(g, &text);
  text += "starts " + std::to_string(fold.starts.size()) + "\n";
  for (const auto& [session, start] : fold.starts) {
    text += std::to_string(session) + ' ' + std::to_string(start ? 1 : 0);
    if (start) {
      text += ' ' + std::to_string(start->Unix) + ' ' + std::to_string(start->Nanos) + ' ' +
              std::to_string(start->Offset) + ' ';
      AppendCacheText(start->Zone, '\n', &text);
    } else {
      text += '\n';
    }
  }
  return text;
}

std::optional<AfterImageFold> ParseFold(std::string_view text) {
  CacheTextReader r(text);
  AfterImageFold fold;
  int best = 0;
  size_t games = 0, starts = 0;
  if (!r.Literal("start ") || !r.Number(&fold.start_ms, '\n') || !r.Literal("shortest ") ||
      !r.Number(&fold.shortest, '\n') || !r.Literal("best ") || !r.Number(&best, '\n') ||
      best < 0 || best > 1 || (best == 1 && !ReadGame(&r, &fold.best.emplace())) ||
      !r.Literal("games ") || !r.Number(&games, '\n') || games > kSparkGames ||
      (games > 0) != (best == 1))
    return std::nullopt;
  fold.last.resize(games);
  for (AfterImageT& g : fold.last) {
    if (!ReadGame(&r, &g)) return std::nullopt;
  }
  if (!r.Literal("starts ") || !r.Number(&starts, '\n') || starts > kTableGames)
    return std::nullopt;
  for (size_t i = 0; i < starts; ++i) {
    int64_t session = 0;
    if (!r.Number(&session, ' ')) return std::nullopt;
    std::optional<DateTime>& start = fold.starts[session];
    if (r.Literal("0\n")) continue;  // not on record
    DateTime t;
    if (!r.Literal("1 ") || !r.Number(&t.Unix, ' ') || !r.Number(&t.Nanos, ' ') ||
        t.Nanos < 0 || t.Nanos > 999999999 || !r.Number(&t.Offset, ' ') || !r.Text(&t.Zone, '\n'))
      return std::nullopt;
    start = t;
  }
  if (!r.rest().empty()) return std::nullopt;
  return fold;
}

constexpr char kPart[] = "after image";

}  // namespace

Result<AfterImageHistory> StatisticsAfterImageHistory(const std::string& data_dir, int64_t start_ms,
                                                      std::ostream& err,
                                                      const std::string& cache_path) {
  Result<AfterImageHistory> result;
  AfterImageHistory& history = result.value;
  const std::string games_path = PathJoin({data_dir, kAfterImageFile});
  const std::string sessions_path = PathJoin({data_dir, kSessionsFile});
  const int64_t taken = FileClockNow();
  std::optional<FileStamp> games_now, sessions_now;
  FoldCachePart cache(cache_path, data_dir, kPart);
  std::optional<AfterImageFold> was;
  if (cache.kept()) {
    games_now = StampOf(games_path);
    sessions_now = StampOf(sessions_path);
    if (cache.text()) was = ParseFold(*cache.text());
    if (was && was->start_ms != start_ms) was.reset();
  }
  const FileStamp *games_then = nullptr, *sessions_then = nullptr;
  const FileChange games = was ? cache.Change(kAfterImageFile, games_path, games_now, &games_then)
                               : FileChange::kOther;
  const FileChange sessions =
      was ? cache.Change(kSessionsFile, sessions_path, sessions_now, &sessions_then)
          : FileChange::kOther;
  std::ostringstream ignored;  // the decoder's messages belong to start-up

  // The games: only the newest are held, and the two records of all.
  AfterImageFold fold;
  fold.start_ms = start_ms;
  bool games_known = false;
  if (games == FileChange::kSame) {
    fold = *was;
    games_known = true;
  } else if (games == FileChange::kGrown) {
    AfterImageFold on = *was;
    if (ForEachRowFrom(games_path, static_cast<uint64_t>(games_then->size),
                       [&](const CsvReader& row) { return on.Take(row.fields()), true; })) {
      fold = std::move(on);
      games_known = true;
    }
  }
  if (!games_known) {
    result.error =
        StatisticsForEachRow(games_path, err, [&](const RowView& row) { fold.Take(row); });
    if (result.error) return result;
    fold.starts.clear();
  }
  if (fold.last.empty()) return result;

  // When each of the games in the table was played.
  // A session new to the table has its row in what was appended to the
  // sessions file, or it must be looked for in the whole file.
  std::set<int64_t> missing = fold.KeepTableStarts();
  bool starts_known = games_known && sessions != FileChange::kOther;
  if (starts_known && sessions == FileChange::kGrown) {
    starts_known = ForEachRowFrom(sessions_path, static_cast<uint64_t>(sessions_then->size),
                                  [&](const CsvReader& row) {
                                    if (auto id = fold.TakeSession(row.fields(), ignored))
                                      missing.erase(*id);
                                    return true;
                                  });
  }
  starts_known = starts_known && missing.empty();
  if (!starts_known) {
    // Gone through anew: the tail's rows are taken again in their place.
    for (auto& [session, start] : fold.starts) start.reset();
    history.sessions_unread = StatisticsForEachRow(
        sessions_path, ignored, [&](const RowView& row) { (void)fold.TakeSession(row, ignored); });
  }

  history.best = *fold.best;
  history.shortest_ms = fold.shortest;
  for (const AfterImageT& game : fold.last) history.finals.push_back(FinalFlashMs(game, start_ms));
  for (size_t i = fold.FirstOfTable(); i < fold.last.size(); ++i)
    history.newest.push_back({fold.last[i], fold.starts[fold.last[i].session]});

  // Kept only when both files were read whole and did not change meanwhile.
  if (!cache.kept() || history.sessions_unread || !games_now || !sessions_now ||
      StampOf(games_path) != games_now || StampOf(sessions_path) != sessions_now)
    return result;
  std::string text = FoldText(fold);
  if (was && games == FileChange::kSame && sessions == FileChange::kSame && *cache.text() == text)
    return result;
  cache.Write(std::move(text),
              {{kAfterImageFile, *games_now, taken}, {kSessionsFile, *sessions_now, taken}});
  return result;
}

}  // namespace qe6

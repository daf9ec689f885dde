#include "qe6/screens/after_image.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/table.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr size_t kTableGames = 20;
constexpr size_t kSparkGames = 60;

// The final flash time of a game, held at the limit of its range.
int64_t FinalFlashMs(const AfterImageT& game, int64_t start_ms) {
  int64_t ms;
  if (__builtin_add_overflow(game.delta, start_ms, &ms))
    ms = game.delta < 0 ? std::numeric_limits<int64_t>::min()
                        : std::numeric_limits<int64_t>::max();
  return ms;
}

std::string SignedDurationText(int64_t ms) {
  std::string text = ms > 0 ? "+" : "";
  return text + DurationText(MillisecondsDuration(ms));
}

// One of ▁▂▃▄▅▆▇█ per value, scaled from the smallest to the largest.
std::string Sparkline(const std::vector<int64_t>& values) {
  static const char* const kBars[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const long double span = static_cast<long double>(*hi) - static_cast<long double>(*lo);
  std::string line;
  for (int64_t v : values) {
    const long double share = span == 0 ? 0 : (static_cast<long double>(v) - *lo) / span;
    line += kBars[static_cast<int>(share * 7 + 0.5L)];
  }
  return line;
}

}  // namespace

Duration MillisecondsDuration(int64_t ms) {
  Duration d;
  if (__builtin_mul_overflow(ms, kMillisecond, &d))
    d = ms < 0 ? std::numeric_limits<Duration>::min() : std::numeric_limits<Duration>::max();
  return d;
}

void StatisticsPrintAfterImage(const SessionT& session, const AfterImageT& game,
                               const Deck& asked, int64_t start_ms, std::ostream& out) {
  const std::string& clear = COLOURS.at("CLEAR");
  const int64_t wrong = game.max - game.score;
  std::string text = "Session Stats:\n";
  text += RESULT_FORMAT.at(true) + std::to_string(game.score) + clear + " / " +
          std::to_string(game.max) + "\n";
  text += RESULT_FORMAT.at(false) + std::to_string(wrong) + clear + " / " +
          std::to_string(game.max) + "\n";
  text += "Completion Time: " + DurationText(Sub(session.End, session.Start)) + "\n";
  text += "Flash Time: " + DurationText(MillisecondsDuration(start_ms)) + " at the start, " +
          DurationText(MillisecondsDuration(FinalFlashMs(game, start_ms))) + " at the end\n";
  for (const CardRef& card : asked) {
    auto it = game.Results.find(card.get());
    if (it == game.Results.end()) continue;
    const AfterImageResultT& r = it->second;
    text += "\t" + RESULT_FORMAT.at(r.right) + Printable(card->Character) + " - " +
            Printable(r.input) + " - shown " + DurationText(MillisecondsDuration(r.length)) +
            " - " + DurationText(r.duration) + clear + "\n";
  }
  out << text;
}

void StatisticsDisplayAfterImage(const ApplicationStateT& state, int64_t start_ms,
                                 std::ostream& out, std::ostream& err) {
  // Only the newest games are held, and the two records of all of them.
  std::deque<AfterImageT> last;
  std::optional<AfterImageT> best;
  int64_t shortest = std::numeric_limits<int64_t>::max();
  const MaybeError unread = StatisticsForEachRow(PathJoin({state.DataDir, kAfterImageFile}),
                                                err, [&](const RowView& row) {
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
  if (unread) return;
  if (last.empty()) {
    out << "No statistics to show. You should play after image!\n";
    return;
  }

  // When each of the games in the table was played.
  const size_t first = last.size() > kTableGames ? last.size() - kTableGames : 0;
  std::map<int64_t, std::optional<DateTime>> starts;
  for (size_t i = first; i < last.size(); ++i) starts.emplace(last[i].session, std::nullopt);
  std::ostringstream ignored;  // the decoder's messages belong to start-up
  const MaybeError sessions_unread =
      StatisticsForEachRow(PathJoin({state.DataDir, kSessionsFile}), ignored,
                           [&](const RowView& row) {
    int64_t id;
    if (row.size() != kSessionColumns || !ParseInt64(row[kSessionId], &id)) return;
    auto it = starts.find(id);
    if (it == starts.end()) return;
    SessionT session;
    if (!statistics_session_from_row(session, row, ignored)) return;
    it->second = session.Start;
  });

  TextTable table({"played", "score", "flash change"});
  for (size_t i = first; i < last.size(); ++i) {
    const AfterImageT& game = last[i];
    const std::optional<DateTime>& start = starts[game.session];
    table.AddRow({start ? ShortDateTimeText(*start) : "unknown",
                  std::to_string(game.score) + " / " + std::to_string(game.max),
                  SignedDurationText(game.delta)});
  }
  std::vector<int64_t> finals;
  for (const AfterImageT& game : last) finals.push_back(FinalFlashMs(game, start_ms));
  const long double share = static_cast<long double>(best->score) * 100 / best->max;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.0Lf%%", share);
  out << table.Render();
  if (sessions_unread) {
    out << "Couldn't read " << kSessionsFile << " (" << Printable(sessions_unread->message)
        << "): when each game was played is unknown.\n";
  }
  out << "Your best score is " << RESULT_FORMAT.at(true) << percent
      << COLOURS.at("CLEAR") << " (" << best->score << " / " << best->max << ").\n"
      << "Your shortest flash time is " << DurationText(MillisecondsDuration(shortest))
      << ".\nFlash time of the last "
      << (finals.size() == 1 ? "game: " : std::to_string(finals.size()) + " games, oldest first: ")
      << Sparkline(finals) << "\n";
}

}  // namespace qe6

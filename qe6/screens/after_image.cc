/*
 * Turns after image results into text: the report of one played game and the view of the recorded
 * ones. Millisecond counts pass through MillisecondsDuration before DurationText words them, so an
 * extreme count is held at a limit instead of wrapping. The game's report is gathered in one
 * string and written at the end. The history view stops early when there is no game, and
 * everything after that point relies on there being one.
 */
#include "qe6/screens/after_image.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "qe6/screens/report.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/table.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

// Adds only the plus sign; zero and negative changes go to DurationText as they are.
std::string SignedDurationText(int64_t ms) {
  std::string text = ms > 0 ? "+" : "";
  return text + DurationText(MillisecondsDuration(ms));
}

// One of ▁▂▃▄▅▆▇█ per value, scaled from the smallest to the largest.
std::string Sparkline(const std::vector<int64_t>& values) {
  static const char* const kBars[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  // Subtracted as long double because the difference of two int64_t values can overflow.
  const long double span = static_cast<long double>(*hi) - static_cast<long double>(*lo);
  std::string line;
  for (int64_t v : values) {
    // When all values are equal the span is 0, and each gets the lowest bar instead of a division
    // by zero.
    const long double share = span == 0 ? 0 : (static_cast<long double>(v) - *lo) / span;
    // The half rounds to the nearest of the eight bars: for 10, 20 and 40 the shares 0, 1/3 and 1
    // give the indexes 0, 2 and 7.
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
                               const Deck& asked, int64_t start_ms, std::ostream& out,
                               bool colours) {
  const std::string& clear = COLOURS.at("CLEAR");
  std::string text = "Session Stats:\n";
  text += ResultCounters(game.score, game.max - game.score, game.max, colours);
  text += "Completion Time: " + DurationText(Sub(session.End, session.Start)) + "\n";
  text += "Flash Time: " + DurationText(MillisecondsDuration(start_ms)) + " at the start, " +
          DurationText(MillisecondsDuration(FinalFlashMs(game, start_ms))) + " at the end\n";
  for (const CardRef& card : asked) {
    // Cards without a result are left out; the order is that of `asked`, not of the result map.
    auto it = game.Results.find(card.get());
    if (it == game.Results.end()) continue;
    const AfterImageResultT& r = it->second;
    size_t cut;
    const std::string typed = PrintableCut(r.input, &cut);
    text += "\t" + RESULT_FORMAT.at(r.right) + Printable(card->Character) + " - " + typed +
            CutNote(cut) + " - shown " + DurationText(MillisecondsDuration(r.length)) +
            " - " + DurationText(r.duration) + clear + MissMark(r.right, colours) + "\n";
  }
  out << text;
}

void StatisticsPrintAfterImageHistory(const AfterImageHistory& history, std::ostream& out) {
  if (history.newest.empty()) {
    out << "No statistics to show. You should play after image!\n";
    return;
  }
  TextTable table({"played", "score", "flash change"});
  for (const AfterImageHistory::Game& g : history.newest) {
    table.AddRow({g.start ? ShortDateTimeText(*g.start) : "unknown",
                  std::to_string(g.game.score) + " / " + std::to_string(g.game.max),
                  SignedDurationText(g.game.delta)});
  }
  const AfterImageT& best = history.best;
  // Needs a `best.max` other than 0. The format rounds to a whole percent: 17 of 20 shows 85%, and
  // 199 of 200 shows 100%.
  const long double share = static_cast<long double>(best.score) * 100 / best.max;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.0Lf%%", share);
  out << table.Render();
  if (history.sessions_unread) {
    out << "Couldn't read " << kSessionsFile << " ("
        << Printable(history.sessions_unread->message)
        << "): when each game was played is unknown.\n";
  }
  // Must hold at least one value, as Sparkline reads the smallest and the largest without a check.
  const std::vector<int64_t>& finals = history.finals;
  out << "Your best score is " << RESULT_FORMAT.at(true) << percent << COLOURS.at("CLEAR")
      << " (" << best.score << " / " << best.max << ").\n"
      << "Your shortest flash time is " << DurationText(MillisecondsDuration(history.shortest_ms))
      << ".\nFlash time of the last "
      << (finals.size() == 1 ? "game: " : std::to_string(finals.size()) + " games, oldest first: ")
      << Sparkline(finals) << "\n";
}

}  // namespace qe6

/*
 * Turns a ready-made OverviewData into coloured tables and lines of text. The helpers return
 * strings or TextTables and write nothing; StatisticsPrintOverview calls them in order and does
 * all the output. Whether the data is modelled steers two parts together: DueText gives a reason
 * in place of the due count, and WeakestTable leaves out its recall column.
 */
#include "qe6/screens/overview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "qe6/model/memory.h"
#include "qe6/screens/no_recall.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/datetime.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/table.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr int kBarCells = 20;

// Rounds to a whole percent, so 199 right of 200 prints as 100%. The dash for no answers also
// keeps the division from having a zero divisor.
std::string Accuracy(const AnswerTotals& t) {
  if (t.answers == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", 100.0 * static_cast<double>(t.right) / t.answers);
  return text;
}

std::string AverageText(const AnswerTotals& t) {
  const std::optional<Duration> d = t.AverageRight();
  return d ? DurationText(*d) : "-";
}

// The right and wrong counts in the game's colours; the header in the same
// colours keeps the columns aligned.
std::string Right(const std::string& text) {
  return RESULT_FORMAT.at(true) + text + COLOURS.at("CLEAR");
}
std::string Wrong(const std::string& text) {
  return RESULT_FORMAT.at(false) + text + COLOURS.at("CLEAR");
}

// `month` counts months from January of year 0, so 24305 is 2025 * 12 + 5 and prints as 2025-06.
std::string MonthText(int64_t month) {
  char text[48];
  // Integer division drops the fraction towards zero, so a negative month needs the 11 taken off
  // to round down: month -1 must give year -1 and month 12, where plain division would give year 0
  // and month 0.
  const int64_t year = month >= 0 ? month / 12 : (month - 11) / 12;
  std::snprintf(text, sizeof text, "%04lld-%02d", static_cast<long long>(year),
                static_cast<int>(month - year * 12 + 1));
  return text;
}

// A bar in eighths of a cell, from one cell for the fastest month shown to
// kBarCells for the slowest, so that a change shows at a glance.
std::string Bar(Duration value, Duration fastest, Duration slowest) {
  static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  const long double span = static_cast<long double>(slowest) - fastest;
  // With a single month, or equal averages, there is no span to divide by; the share of 1 then
  // draws a full bar.
  const long double share = span > 0 ? (static_cast<long double>(value) - fastest) / span : 1;
  // The first 8 eighths are the cell that even the fastest month gets; the share is spread over
  // the other 19. Halfway between fastest and slowest gives 8 + 76 = 84 eighths: ten full cells
  // and a half one.
  const int eighths = 8 + static_cast<int>(share * (kBarCells - 1) * 8 + 0.5L);
  std::string bar;
  for (int i = 0; i < eighths / 8; ++i) bar += "█";
  return bar + kEighths[eighths % 8];
}

// The line above "Needs practice": how many of the cards the model knows
// are due now, or else when the first falls due; without the model, why.
std::string DueText(const OverviewData& data) {
  // The answers were read, or there would be no overview.
  if (const std::string why = NoRecallReason(std::nullopt, data.sessions_unread, data.modelled());
      !why.empty())
    return why + ": no recall or months to show.";
  const std::string of = " of the " + std::to_string(data.known) +
                         (data.known == 1 ? " card" : " cards") + " you have answered";
  // `first_due` is read only when nothing is due now.
  if (data.due > 0) return "Due now: " + std::to_string(data.due) + of + ".";
  return "Due now: none" + of + "; the first falls due " +
         DueTimeText(LocalDateTime(data.first_due, 0)) + ".";
}

std::string DueLine(const OverviewData& data) { return WrapWords(DueText(data)) + "\n"; }

std::string RecallText(double recall) { return std::to_string(RecallPercent(recall)) + "%"; }

TextTable SetsTable(const OverviewData& data) {
  TextTable table({"set", "cards", Right("right"), Wrong("wrong"), "accuracy", "avg. right time"});
  for (const OverviewData::SetRow& row : data.sets) {
    const AnswerTotals& t = row.totals;
    table.AddRow({PrintableCell(row.name),
                  std::to_string(row.answered) + " / " + std::to_string(row.cards),
                  Right(std::to_string(t.right)), Wrong(std::to_string(t.answers - t.right)),
                  Accuracy(t), AverageText(t)});
  }
  return table;
}

TextTable WeakestTable(const OverviewData& data) {
  std::vector<std::string> columns = {"character", "set", Right("right"), Wrong("wrong"),
                                      "accuracy", "avg. right time"};
  // The same test guards the recall cell in the loop below; the two must agree, or the rows would
  // not have as many cells as the header.
  if (data.modelled()) columns.push_back("recall");
  TextTable table(columns);
  for (const OverviewData::CardRow& r : data.weakest) {
    const AnswerTotals& t = r.totals;
    std::vector<std::string> row = {PrintableCell(r.card->Character), PrintableCell(r.card->Set),
                                    Right(std::to_string(t.right)),
                                    Wrong(std::to_string(t.answers - t.right)), Accuracy(t),
                                    AverageText(t)};
    if (data.modelled()) row.push_back(RecallText(r.recall));
    table.AddRow(row);
  }
  return table;
}

// Said after what was typed for a card only ever missed in one face other
// than the gothic.
const char* InFace(int64_t face) {
  if (face == kTypefaceMincho) return " (in the mincho face)";
  if (face == kTypefacePen) return " (in the pen hand)";
  return "";
}

TextTable MixedUpTable(const OverviewData& data) {
  TextTable table({"character", "set", "typed", "times", "which is"});
  for (const OverviewData::MixedUpRow& r : data.mixed_up) {
    table.AddRow({PrintableCell(r.card->Character), PrintableCell(r.card->Set),
                  PrintableCell(r.typed) + InFace(r.only_face), std::to_string(r.times),
                  PrintableCell(r.which_is)});
  }
  return table;
}

TextTable MonthsTable(const OverviewData& data) {
  // A first pass finds the range that the bars are scaled to. Months without an average take no
  // part in it. If none has one, these starting values stay as they are, but then no bar should be
  // drawn from them.
  Duration fastest = std::numeric_limits<Duration>::max(), slowest = 0;
  for (const OverviewData::MonthRow& m : data.months) {
    if (auto average = m.tally.totals.AverageRight()) {
      fastest = std::min(fastest, *average);
      slowest = std::max(slowest, *average);
    }
  }
  TextTable table({"month", "games", "accuracy", "avg. right time", ""});
  for (const OverviewData::MonthRow& m : data.months) {
    const AnswerTotals& t = m.tally.totals;
    // Only a month with a right answer gets a bar, since the average is dereferenced here without
    // a further check.
    table.AddRow({MonthText(m.month), std::to_string(m.tally.games), Accuracy(t), AverageText(t),
                  t.right ? Bar(*t.AverageRight(), fastest, slowest) : ""});
  }
  return table;
}

}  // namespace

void StatisticsPrintOverview(const OverviewData& data, std::ostream& out) {
  // Must come first: DueText passes no error for the answers, relying on this return for the case
  // where there are none.
  if (!data.any_answers) {
    out << "No statistics to show. You should play time trial!\n";
    return;
  }
  out << "All sets:\n" << SetsTable(data).Render() << "\n" << DueLine(data) << "Needs practice:\n"
      << WeakestTable(data).Render();
  // The optional parts bring their own leading blank line, so leaving one out leaves no gap
  // behind.
  if (!data.mixed_up.empty()) out << "\nWhat you mix up:\n" << MixedUpTable(data).Render();
  if (!data.months.empty()) out << "\nMonth by month:\n" << MonthsTable(data).Render();
}

}  // namespace qe6

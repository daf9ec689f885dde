/*
 * Lays the kana chart out as lines of terminal text. Render turns each grid into lines of one
 * width, so that StatisticsPrintKanaChart can join two neighbours line by line where they fit, or
 * print one alone. Cards without a place follow their grids as a wrapped list, then come the
 * legend and, if needed, why there is no recall. Widths are counted in terminal cells, and cells
 * are padded before colour codes go round them, since codes take bytes but no room on the screen.
 */
#include "qe6/screens/kana_chart.h"

#include <algorithm>
#include <string>
#include <vector>

#include "qe6/model/memory.h"
#include "qe6/screens/no_recall.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr char kYellow[] = "\033[38;5;220m";
constexpr char kDim[] = "\033[2m";
constexpr size_t kCharacterCells = 4;  // a yoon; longer characters are cut
constexpr size_t kPercentCells = 3;    // 100
constexpr size_t kLabelCells = 3;      // "ka "
constexpr size_t kGap = 3;             // between two grids side by side
// Shown for a card whose recall is not known.
constexpr char kNeverMark[] = "-";

// Measures in terminal cells, not bytes. Text that is already as wide or wider comes back uncut,
// so a caller that needs a fixed width must cut it first.
std::string Pad(std::string text, size_t cells, bool right = false) {
  const size_t width = DisplayWidth(text);
  if (width >= cells) return text;
  const std::string fill(cells - width, ' ');
  return right ? fill + text : text + fill;
}

std::string ColourOf(RecallBand band) {
  switch (band) {
    case RecallBand::kSolid: return COLOURS.at("GREEN");
    case RecallBand::kFair: return kYellow;
    case RecallBand::kLow: return COLOURS.at("RED");
    case RecallBand::kNever: return kDim;
  }
  // A value that none of the cases names gets no colour code.
  return "";
}

// Beside the recall of a card missed last time.
constexpr char kMissedMark[] = "!";

std::string PercentText(const KanaChart::Cell& cell) {
  // A negative recall means not known. It is tested first, so such a card shows the dash even if
  // it was missed; a missed card with a recall of 42 shows "!42".
  if (cell.recall < 0) return kNeverMark;
  std::string text = cell.missed ? kMissedMark : "";
  return text += std::to_string(RecallPercent(cell.recall));
}

// A cell as wide as its column: the character, then the recall on the right.
std::string CellText(const KanaChart::Cell& cell, size_t character_cells) {
  // An empty place is as wide as a filled one, or the cells to its right would shift: with 2
  // character cells, 2 + 1 + 3 = 6 blanks.
  if (!cell.card) return std::string(character_cells + 1 + kPercentCells, ' ');
  return ColourOf(cell.band) +
         Pad(PrintableCell(cell.card->Character, kCharacterCells), character_cells) + " " +
         Pad(PercentText(cell), kPercentCells, /*right=*/true) + COLOURS.at("CLEAR");
}

// A grid as lines of the same width: its set's name, the columns' names,
// then a line per row that holds a card.
struct GridLines {
  std::vector<std::string> lines;
  size_t width = 0;
};

GridLines Render(const KanaChart::Grid& grid) {
  // `columns` and `widths` run in parallel: entry k of both describes the k-th column shown, while
  // `columns[k]` is its index in the chart.
  std::vector<size_t> columns;  // with their cells' character width
  std::vector<size_t> widths;
  for (size_t c = 0; c < kChartColumns.size(); ++c) {
    size_t width = 0;
    for (const auto& row : grid.cells) {
      if (!row[c].card) continue;
      width = std::max(width, DisplayWidth(PrintableCell(row[c].card->Character, kCharacterCells)));
    }
    // A column without a card in this grid is dropped, which makes it more likely that two grids
    // fit side by side.
    if (width == 0) continue;
    columns.push_back(c);
    // At least 2 cells, the room of one full-width kana.
    widths.push_back(std::max<size_t>(width, 2));
  }
  GridLines out;
  if (columns.empty()) {  // no card has a place: they are listed below
    out.lines.push_back(PrintableCell(grid.set));
    out.width = DisplayWidth(out.lines.back());
    return out;
  }
  // Each column below counts a space before it, but the first has none, hence the minus one. Two
  // columns of 2 cells give 2 + 7 + 7 = 16, the same as a printed row: 3 + 6 + 1 + 6.
  out.width = kLabelCells - 1;
  for (size_t w : widths) out.width += 1 + w + 1 + kPercentCells;
  // Cut to the grid's width, since a longer set name would push the grid on the right out of line.
  out.lines.push_back(Pad(PrintableCell(grid.set, out.width), out.width));
  std::string header(kLabelCells, ' ');
  for (size_t k = 0; k < columns.size(); ++k) {
    if (k > 0) header += " ";
    header += Pad(kChartColumns[columns[k]], widths[k] + 1 + kPercentCells);
  }
  out.lines.push_back(Pad(header, out.width));
  for (size_t r = 0; r < kChartRows.size(); ++r) {
    const auto& row = grid.cells[r];
    // Rows without a card are dropped, so two grids side by side can differ in height.
    if (std::none_of(row.begin(), row.end(), [](const auto& cell) { return cell.card; }))
      continue;
    std::string line = Pad(kChartRows[r], kLabelCells);
    for (size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) line += " ";
      line += CellText(row[columns[k]], widths[k]);
    }
    out.lines.push_back(Pad(line, out.width));
  }
  return out;
}

// Drops the padding at the line's end. A filled cell ends in the clear code, so the trimming stops
// there.
void PrintTrimmed(std::string line, std::ostream& out) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out << line << "\n";
}

// The cards of `grid` without a place, as many to a line as fit.
void PrintUnplaced(const KanaChart::Grid& grid, std::ostream& out) {
  if (grid.unplaced.empty()) return;
  std::string line = "Also in ";
  line += PrintableCell(grid.set, kChartWidth / 2);
  line += ":";
  size_t width = DisplayWidth(line);
  for (const KanaChart::Cell& cell : grid.unplaced) {
    const std::string character = PrintableCell(cell.card->Character, kCharacterCells);
    const std::string percent = PercentText(cell);
    // The byte count of `percent` is its width too, as it holds only ASCII: a dash, digits or the
    // missed mark. The colour codes added below are not counted.
    const size_t cells = 1 + DisplayWidth(character) + 1 + percent.size();
    // Checked before the card is added, so a card is never split: at width 76, a yoon with 100
    // needs 1 + 4 + 1 + 3 = 9 cells, and 85 is over 80.
    if (width + cells > kChartWidth) {
      out << line << "\n";
      line.clear();
      width = 0;
    }
    line += " ";
    line += ColourOf(cell.band);
    line += character + " " + percent;
    line += COLOURS.at("CLEAR");
    width += cells;
  }
  out << line << "\n";
}

std::string WhyNoRecall(const KanaChart& chart) {
  // Only when both files could be read does a lack of answers mean that none were given; otherwise
  // the reason below names the trouble.
  if (!chart.answers_unread && !chart.sessions_unread && !chart.any_answers)
    return "No answers yet: play time trial, and the chart fills in.\n";
  const std::string why =
      NoRecallReason(chart.answers_unread, chart.sessions_unread, chart.modelled);
  // An empty reason means there is recall to show, and nothing is printed.
  return why.empty() ? "" : WrapWords(why + ": no recall to show.") + "\n";
}

}  // namespace

void StatisticsPrintKanaChart(const KanaChart& chart, std::ostream& out, bool colours) {
  out << "Your kana chart, recall now in %:\n";
  // Moves on by one grid or by two, depending on whether the next one fits beside this one.
  for (size_t g = 0; g < chart.grids.size();) {
    out << "\n";
    const GridLines left = Render(chart.grids[g]);
    const GridLines right =
        g + 1 < chart.grids.size() ? Render(chart.grids[g + 1]) : GridLines{};
    // Render gives at least one line, so `right` is empty only after the last grid. A right grid
    // that does not fit is rendered again as the left one on the next turn: 44 + 3 + 37 = 84 is
    // too wide, 37 + 3 + 37 = 77 fits.
    if (right.lines.empty() || left.width + kGap + right.width > kChartWidth) {
      for (const std::string& line : left.lines) PrintTrimmed(line, out);
      PrintUnplaced(chart.grids[g], out);
      ++g;
      continue;
    }
    const size_t lines = std::max(left.lines.size(), right.lines.size());
    for (size_t i = 0; i < lines; ++i) {
      // Once the left grid has run out of lines, blanks of its width keep the right one in its
      // column.
      std::string line = i < left.lines.size() ? left.lines[i] : std::string(left.width, ' ');
      line += std::string(kGap, ' ');
      if (i < right.lines.size()) line += right.lines[i];
      PrintTrimmed(line, out);
    }
    // Both lists come after the joined lines because each may use the chart's full width.
    PrintUnplaced(chart.grids[g], out);
    PrintUnplaced(chart.grids[g + 1], out);
    g += 2;
  }
  out << "\n";
  if (colours) {
    // `colours` changes only the legend; the cells above carry their codes either way. Percents
    // are whole, so yellow ends one below the solid limit.
    out << ColourOf(RecallBand::kSolid) << "green" << COLOURS.at("CLEAR") << ": "
        << kSolidPercent << " or more, " << ColourOf(RecallBand::kFair) << "yellow"
        << COLOURS.at("CLEAR") << ": " << kFairPercent << " to " << kSolidPercent - 1 << ", "
        << ColourOf(RecallBand::kLow) << "red" << COLOURS.at("CLEAR") << ": below "
        << kFairPercent << ", " << ColourOf(RecallBand::kNever) << kNeverMark
        << COLOURS.at("CLEAR") << ": never answered.\n";
  } else {
    out << kSolidPercent << " or more: known; below " << kSolidPercent << ": due; below "
        << kFairPercent << ": slipping; " << kNeverMark << ": never answered.\n";
  }
  if (chart.any_missed) {
    out << (colours ? ColourOf(RecallBand::kLow) : "") << kMissedMark << (colours ? COLOURS.at("CLEAR") : "")
        << ": missed last time, so due now whatever its recall.\n";
  }
  out << WhyNoRecall(chart);
}

}  // namespace qe6

/*
 * Draws four text pictures from a ready-made ProgressData: a calendar of answers, weekly accuracy,
 * the cards falling due and the kana known. StatisticsPrintProgress decides what can be drawn and
 * prints a notice in place of the rest. The Print functions lean on those checks, as they take
 * first elements and maxima without testing for empty data. PrintColumns draws the charts of both
 * accuracy and known kana, each scaled to a top value that its caller picks.
 */
#include "qe6/screens/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

// Indexed by band: 0 for a day without answers, 1 to 4 for rising counts.
const char* const kShades[] = {"·", "░", "▒", "▓", "█"};
// Indexed by how many eighths of a cell are filled, 0 to 8, the range that PrintColumns clamps to.
const char* const kEighths[] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};


// Monday 0 to Sunday 6.
size_t WeekdayOf(int64_t day) { return static_cast<size_t>(day - FirstDayOfWeek(WeekOfDay(day))); }

int MonthOf(int64_t day, int* day_of_month) {
  int64_t year;
  int month;
  LocalDate(DateTimeOfDay(day), &year, &month, day_of_month);
  return month;
}

// Rounds down, so 2 right of 3 is 66%, and 100% appears only when every answer was right.
std::string Percent(const AnswerTotals& t) {
  return std::to_string(t.answers > 0 ? t.right * 100 / t.answers : 0) + "%";
}

// A column chart `rows` high of `values` scaled to `top`, each column a
// block of eighths and a space, each row led by its label (of `label`
// columns) and an axis.
void PrintColumns(const std::vector<int64_t>& values, int64_t top, int rows,
                  const std::vector<std::string>& labels, std::ostream& out) {
  for (int row = 0; row < rows; ++row) {
    // `labels` needs at least `rows` entries, the top row's first.
    std::string line = labels[static_cast<size_t>(row)];
    line += row == 0 || row == rows - 1 ? " ┤" : " │";
    for (int64_t value : values) {
      // The column's height in eighths of a row, rounded to the nearest. A value of 500 with a top
      // of 1000 over 8 rows gives 32 eighths, which is four full rows.
      const int64_t height = top > 0 ? (value * rows * 8 + top / 2) / top : 0;
      // Takes off the eighths that belong to the rows below this one. With a height of 32 in 8
      // rows, row 4 has 32 - 24 = 8 and is full, while row 3 has 0 and stays blank.
      const int64_t level = std::clamp<int64_t>(height - (rows - 1 - row) * 8, 0, 8);
      line += kEighths[level];
      line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
}

void PrintCalendar(const ProgressData& data, std::ostream& out) {
  out << "A year of practice";
  if (data.undated_games == 1) out << ". 1 game has no date and is not drawn.";
  if (data.undated_games > 1)
    out << ". " << data.undated_games << " games have no date and are not drawn.";
  out << "\n";
  // A month's name above the week that holds its first day, where it fits.
  std::string months(4 + ProgressData::kCalendarWeeks, ' ');
  // The first four columns stand above the weekday names; each week after them is one column wide.
  size_t free_from = 4;
  for (int64_t w = 0; w < ProgressData::kCalendarWeeks; ++w) {
    for (int64_t d = 0; d < 7; ++d) {
      int day_of_month;
      const int month = MonthOf(data.first_day + w * 7 + d, &day_of_month);
      const size_t at = static_cast<size_t>(4 + w);
      if (day_of_month != 1 || at < free_from || at + 3 > months.size()) continue;
      months.replace(at, 3, kMonths[month - 1]);
      // Three letters and a space, so that two names never touch.
      free_from = at + 4;
    }
  }
  while (!months.empty() && months.back() == ' ') months.pop_back();
  out << months << "\n";
  for (int64_t d = 0; d < 7; ++d) {
    std::string line = std::string(kWeekdays[d]) + " ";
    for (int64_t w = 0; w < ProgressData::kCalendarWeeks; ++w) {
      // Days are stored week after week but drawn weekday by weekday, hence the index w * 7 + d.
      // `first_day` has to be a Monday for the row names to be right.
      const int64_t day = data.first_day + w * 7 + d;
      const int64_t answers = data.day_answers[static_cast<size_t>(w * 7 + d)];
      // Tested first, so today's mark replaces its shade; the legend gives today's count instead.
      if (day == data.today) {
        line += "◆";
      } else if (day > data.today && answers == 0) {
        line += " ";
      } else {
        int band = 0;
        if (answers > 0) {
          // Each limit is the highest count of its band. With limits 5, 10 and 20, 12 answers pass
          // the first two and stop at band 3.
          band = 1;
          while (band < 4 && answers > data.limits[static_cast<size_t>(band - 1)]) ++band;
        }
        line += kShades[band];
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  // The legend: each band that holds a count, and today.
  std::string legend = "    · none";
  int64_t low = 1;
  for (int band = 1; band <= 4; ++band) {
    const int64_t high = band < 4 ? data.limits[static_cast<size_t>(band - 1)] : data.most;
    // Equal limits leave a band that no count can reach, and it is skipped. Limits 1, 1 and 3 with
    // a most of 9 list 1, 2-3 and 4-9, in the shades of bands 1, 3 and 4.
    if (high >= low) {
      // Appended a piece at a time: GCC 12 warns of "-" + a temporary.
      legend.append("  ").append(kShades[band]).append(" ").append(std::to_string(low));
      if (high > low) legend.append("-").append(std::to_string(high));
    }
    low = std::max(low, high + 1);
  }
  const int64_t today_index = data.today - data.first_day;
  legend += " answers a day; ◆ today (" +
            std::to_string(data.day_answers[static_cast<size_t>(today_index)]) + ")";
  out << legend << "\n";
}

void PrintAccuracy(const ProgressData& data, std::ostream& out) {
  out << "Right answers by week, the last " << data.weeks.size() << " weeks with answers\n";
  // Shares are in thousandths, finer than the printed percents, to match the top of 1000 given to
  // PrintColumns.
  std::vector<int64_t> shares;
  for (const auto& week : data.weeks)
    shares.push_back(week.totals.answers > 0 ? week.totals.right * 1000 / week.totals.answers : 0);
  PrintColumns(shares, 1000, 8, {"100%", "    ", "    ", "    ", " 50%", "    ", "    ", "  0%"},
               out);
  // The best and the worst share; of equals, the later week.
  const ProgressData::Week *best = &data.weeks.front(), *worst = &data.weeks.front();
  for (const auto& week : data.weeks) {
    const auto share = [](const ProgressData::Week* w) {
      // Compares the full fractions, not the rounded percents: 2 of 3 beats 66 of 100, though both
      // print as 66%.
      return static_cast<long double>(w->totals.right) / w->totals.answers;
    };
    if (share(&week) >= share(best)) best = &week;
    if (share(&week) <= share(worst)) worst = &week;
  }
  // "of 1 answers" would read oddly; weeks are named by their Monday.
  auto words = [](const ProgressData::Week* w, const char* noun) {
    return Percent(w->totals) + " of " + std::to_string(w->totals.answers) + noun + " (" +
           DayText(FirstDayOfWeek(w->week)) + ")";
  };
  out << WrapWords("Best week: " + words(best, best->totals.answers == 1 ? " answer" : " answers") +
                   "; worst: " + words(worst, "") + ".")
      << "\n";
}

void PrintDue(const ProgressData& data, std::ostream& out) {
  out << "What falls due in the next 14 days, of the " << data.modelled
      << (data.modelled == 1 ? " card" : " cards") << " you have answered\n";
  // At least 1, so that a fortnight with nothing due does not divide by zero.
  const int64_t top = std::max<int64_t>(1, *std::max_element(data.due.begin(), data.due.end()));
  constexpr int64_t kBar = 25;
  auto cell = [&](size_t day) {
    // Counts on from today's weekday and wraps after Sunday: if today is Thursday (3), day 5 is (3
    // + 5) % 7 = 1, Tuesday.
    std::string label = day == 0 ? "Today" : kWeekdays[(WeekdayOf(data.today) + day) % 7];
    label.resize(6, ' ');
    const int64_t n = data.due[day];
    // Any count above zero gets at least one block: 1 card against a top of 100 would otherwise
    // round to none.
    const int64_t width = n > 0 ? std::max<int64_t>(1, (n * kBar + top / 2) / top) : 0;
    for (int64_t i = 0; i < width; ++i) label += "█";
    return label + (width > 0 ? " " : "") + std::to_string(n);
  };
  for (size_t day = 0; day < 7; ++day) {
    std::string left = cell(day);
    // Pads by display width, as a block takes several bytes but one column. The min keeps the
    // unsigned subtraction from wrapping round when the left cell is wider than 40.
    left += std::string(40 - std::min<size_t>(40, DisplayWidth(left)), ' ');
    out << left << cell(day + 7) << "\n";
  }
}

void PrintKnown(const ProgressData& data, std::ostream& out) {
  out << "Kana you know (recall of 90% or more) at the end of each of the last "
      << data.known.size() << " weeks\n";
  const int64_t top = std::max<int64_t>(1, *std::max_element(data.known.begin(), data.known.end()));
  char label[24];
  // Padded to four columns like the other labels, so that the axis stays straight.
  std::snprintf(label, sizeof label, "%4lld", static_cast<long long>(top));
  PrintColumns(data.known, top, 6, {label, "    ", "    ", "    ", "    ", "   0"}, out);
  const int64_t now = data.known.back();
  // The last entry is now, so the fifth from the end is four weeks earlier; `known` must hold at
  // least five weeks.
  const int64_t before = data.known[data.known.size() - 5];
  std::string words = "You know " + std::to_string(now) + " kana, ";
  if (now == before) {
    words += "as many as four weeks ago.";
  } else {
    words += std::to_string(now > before ? now - before : before - now) +
             (now > before ? " more" : " fewer") + " than four weeks ago.";
  }
  out << words << "\n";
}

}  // namespace

void StatisticsPrintProgress(const ProgressData& data, std::ostream& out) {
  if (data.sessions_unread) {
    // Every part needs the sessions' dates.
    for (const char* part : {"A year of practice", "Right answers by week", "What falls due",
                             "Kana you know"})
      out << WrapWords(std::string(part) + ": not shown (the sessions file: " +
                       Printable(data.sessions_unread->message) + ").")
          << "\n";
    return;
  }
  if (data.any_answers) {
    PrintCalendar(data, out);
  } else {
    out << "A year of practice: no answers yet.\n";
  }
  out << "\n";
  if (!data.weeks.empty()) {
    PrintAccuracy(data, out);
  } else {
    out << "Right answers by week: no answers yet.\n";
  }
  out << "\n";
  // Guards both parts below, as each describes cards that the model knows.
  if (data.modelled > 0) {
    PrintDue(data, out);
    out << "\n";
    PrintKnown(data, out);
  } else {
    out << "What falls due: no card has been answered yet.\n\n"
        << "Kana you know: no card has been answered yet.\n";
  }
}

}  // namespace qe6

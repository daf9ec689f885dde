/*
 * Prints a table of per-card totals and the report of one played game. Both reports sort pointers
 * to the values in the caller's map, which must therefore stay unchanged during the call, and then
 * read the two extremes from the front and back of the sorted list. The report of a game is
 * gathered in one string and written at the end.
 */
#include "qe6/screens/report.h"

#include <algorithm>

#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/table.h"
#include "qe6/text/utf8.h"

namespace qe6 {

void StatisticsDisplayTimeTrialTotals(const CardMap<TimeTrialTotalT>& totals,
                                      std::ostream& out) {
  // Returning here also guarantees that front() and back() below have an element to refer to.
  if (totals.empty()) {
    out << "No statistics to show. You should play time trial!\n";
    return;
  }
  std::vector<const TimeTrialTotalT*> sorted;
  for (const auto& [key, total] : totals) sorted.push_back(&total);
  // Shortest average first. Cards with equal averages come in no fixed order, as std::sort does
  // not keep the order of equals.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return a->avg < b->avg; });
  const auto& c = COLOURS;
  TextTable table({"character", "avg. time", "best time", "worst time"},
                  TextTable::Measure::kCodePoints);
  for (const TimeTrialTotalT* t : sorted) {
    table.AddRow({c.at("RED_BOLD") + "**" + c.at("SAKURA_BOLD") + " " +
                      Printable(t->character->Character) + " " + c.at("RED_BOLD") + "**" + c.at("CLEAR"),
                  c.at("BLUE") + "avg. time:" + c.at("WHITE") + " " + DurationText(t->avg) +
                      c.at("CLEAR"),
                  c.at("GREEN") + "best time:" + c.at("WHITE") + " " + DurationText(t->best) +
                      c.at("CLEAR"),
                  c.at("RED_BOLD") + "worst time:" + c.at("WHITE") + " " +
                      DurationText(t->worst) + c.at("CLEAR")});
  }
  out << table.Render() << "Your best character is "
      << Printable(sorted.front()->character->Character)
      << " with at an average of " << DurationText(sorted.front()->avg) << ".\n"
      << "Your worst character is " << Printable(sorted.back()->character->Character)
      << " with an average of " << DurationText(sorted.back()->avg) << ".\n";
}

std::string ResultCounters(int64_t right, int64_t wrong, int64_t total, bool colours) {
  const std::string of = " / " + std::to_string(total) + "\n";
  if (!colours)
    return "right: " + std::to_string(right) + of + "wrong: " + std::to_string(wrong) + of;
  const std::string& clear = COLOURS.at("CLEAR");
  // The colour is cleared before the total, so only the count itself is coloured.
  return RESULT_FORMAT.at(true) + std::to_string(right) + clear + of + RESULT_FORMAT.at(false) +
         std::to_string(wrong) + clear + of;
}

std::string MissMark(bool right, bool colours) { return right || colours ? "" : " (wrong)"; }

void StatisticsPrintTimeTrial(const SessionT& session, const TimeTrialT& game,
                              std::ostream& out, bool colours) {
  std::string text = "Session Stats:\n";
  text += ResultCounters(game.Success, game.Failure, game.Total, colours);
  text += "Completion Time: " + DurationText(Sub(session.End, session.Start)) + "\n";
  std::vector<const TimeTrialResultT*> results;
  for (const auto& [card, result] : game.Results) results.push_back(&result);
  // Right and wrong answers are sorted together by time, so the fastest or slowest character named
  // below may be one that was missed.
  std::sort(results.begin(), results.end(),
            [](const auto* a, const auto* b) { return a->Duration < b->Duration; });
  for (const TimeTrialResultT* r : results) {
    // No reset at the end: the colour stays in force after the line.
    size_t cut;
    // A statement of its own because it sets `cut`, which CutNote reads below; within one chain of
    // + the order of the two calls would not be fixed.
    const std::string typed = PrintableCut(r->Input, &cut);
    text += "\t" + RESULT_FORMAT.at(r->Result) + Printable(r->Character->Character) +
            " - " + typed + CutNote(cut) + " - " + DurationText(r->Duration) +
            MissMark(r->Result, colours) + "\n";
  }
  // A game may have no results, and then there is no front or back to name. With a single result,
  // both sentences name the same character.
  if (!results.empty()) {
    text += "The fastest character for you to recognise was " +
            Printable(results.front()->Character->Character) + " at " +
            DurationText(results.front()->Duration) + ".\n";
    text += "The slowest character for you to recognise was " +
            Printable(results.back()->Character->Character) + " at " +
            DurationText(results.back()->Duration) + ".\n";
  }
  out << text;
}

}  // namespace qe6

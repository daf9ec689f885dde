#include "qe6/screens/overview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <system_error>
#include <tuple>

#include "qe6/model/confusions.h"
#include "qe6/model/fold.h"
#include "qe6/model/weakness.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/datetime.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/table.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr size_t kWeakest = 10;
constexpr size_t kMixedUp = 10;
constexpr size_t kMonths = 12;
constexpr int kBarCells = 20;

struct Totals {
  int64_t answers = 0;
  int64_t right = 0;
  uint64_t right_sum = 0;

  void Add(int64_t more_answers, int64_t more_right, uint64_t more_sum) {
    answers += more_answers;
    right += more_right;
    right_sum += more_sum;
  }
  // The average right time, to the millisecond (finer is noise here); none
  // without a right answer.
  std::optional<Duration> AverageRight() const {
    if (right == 0) return std::nullopt;
    const uint64_t average = right_sum / static_cast<uint64_t>(right);
    return static_cast<Duration>((average + kMillisecond / 2) / kMillisecond * kMillisecond);
  }
};

std::string Accuracy(int64_t right, int64_t answers) {
  if (answers == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", 100.0 * static_cast<double>(right) / answers);
  return text;
}

std::string AverageText(const std::optional<Duration>& d) { return d ? DurationText(*d) : "-"; }

// The right and wrong counts in the game's colours; the header in the same
// colours keeps the columns aligned.
std::string Right(const std::string& text) {
  return RESULT_FORMAT.at(true) + text + COLOURS.at("CLEAR");
}
std::string Wrong(const std::string& text) {
  return RESULT_FORMAT.at(false) + text + COLOURS.at("CLEAR");
}

// A month as a count of months since year 0, from a date as days since
// 1970-01-01.
int64_t MonthOfDay(int64_t day) {
  DateTime t;
  t.Unix = day * 86400;
  int64_t year;
  int month, day_of_month;
  LocalDate(t, &year, &month, &day_of_month);
  return year * 12 + month - 1;
}

std::string MonthText(int64_t month) {
  char text[48];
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
  const long double share = span > 0 ? (static_cast<long double>(value) - fastest) / span : 1;
  const int eighths = 8 + static_cast<int>(share * (kBarCells - 1) * 8 + 0.5L);
  std::string bar;
  for (int i = 0; i < eighths / 8; ++i) bar += "█";
  return bar + kEighths[eighths % 8];
}

// The games, answers and times of each month, in the zone of each
// session's start; a session not on record counts nowhere.
class SessionMonths : public SessionSink {
 public:
  explicit SessionMonths(const SessionStarts& starts) : starts_(&starts) {}

  void Restart() override { totals_.clear(); }
  void Session(int64_t session, const SessionTallyT& tally) override {
    const std::optional<SessionStart> start = starts_->Find(session);
    if (!start) return;
    Month& month = totals_[MonthOfDay(start->day)];
    ++month.games;
    month.totals.Add(tally.answers, tally.right, tally.right_sum);
  }

  struct Month {
    int64_t games = 0;
    Totals totals;
  };
  const std::map<int64_t, Month>& totals() const { return totals_; }

 private:
  const SessionStarts* starts_;
  std::map<int64_t, Month> totals_;
};

// The ten pairs of a card of `deck` and a text typed for it that come up
// most: more times first, then the one typed more recently, then in set and
// card order. Each with the characters the typed text is the romaji of.
TextTable MixedUp(const Deck& deck, std::vector<Confusion> pairs) {
  std::map<std::pair<std::string_view, int64_t>, size_t> place;
  for (size_t i = 0; i < deck.size(); ++i)
    place.emplace(std::pair<std::string_view, int64_t>(deck[i]->Set, deck[i]->Id), i);
  struct Listed {
    size_t card;
    Confusion pair;
  };
  std::vector<Listed> listed;
  for (Confusion& pair : pairs) {
    auto it = place.find({pair.set, pair.id});
    if (it != place.end()) listed.push_back({it->second, std::move(pair)});
  }
  const size_t shown = std::min(listed.size(), kMixedUp);
  std::partial_sort(listed.begin(), listed.begin() + shown, listed.end(),
                    [](const Listed& a, const Listed& b) {
                      return std::tie(b.pair.times, b.pair.last_row, a.card, a.pair.typed) <
                             std::tie(a.pair.times, a.pair.last_row, b.card, b.pair.typed);
                    });
  const RomajiIndex index(deck);
  TextTable table({"character", "set", "typed", "times", "which is"});
  for (size_t i = 0; i < shown; ++i) {
    const FlashCardT& card = *deck[listed[i].card];
    const Confusion& pair = listed[i].pair;
    table.AddRow({PrintableCell(card.Character), PrintableCell(card.Set),
                  PrintableCell(pair.typed), std::to_string(pair.times),
                  PrintableCell(index.CharactersText(pair.typed, &card))});
  }
  return table;
}

// A card is due for review once its recall falls below this.
constexpr double kDue = 0.9;

// The line above "Needs practice": how many of the cards the model knows
// (`recall` not negative) are due now, or else when the first falls due:
// S days after its last review, where its recall reaches 90%.
std::string DueLine(const std::vector<CardRecordT>& records, const std::vector<double>& recall) {
  int64_t known = 0, due = 0;
  double first = 0;  // seconds since 1970
  for (size_t i = 0; i < records.size(); ++i) {
    if (recall[i] < 0) continue;
    const double falls_due =
        static_cast<double>(records[i].last_review.unix) + records[i].memory.stability * 86400;
    if (known++ == 0 || falls_due < first) first = falls_due;
    if (recall[i] < kDue) ++due;
  }
  const std::string of = " of the " + std::to_string(known) +
                         (known == 1 ? " card" : " cards") + " you have answered";
  if (due > 0) return "Due now: " + std::to_string(due) + of + ".\n";
  return "Due now: none" + of + "; the first falls due on " +
         DateText(LocalDateTime(static_cast<int64_t>(std::floor(first)), 0)) + ".\n";
}

// The recall in whole percent, rounded down: a due card never shows 90%.
std::string RecallText(double recall) {
  return std::to_string(static_cast<int>(std::floor(recall * 100))) + "%";
}

}  // namespace

MaybeError StatisticsDisplayOverview(const ApplicationStateT& state, const Deck& deck,
                                     const DateTime& now, std::ostream& out, std::ostream& err) {
  // The mistakes file is counted on a thread of its own while the answers
  // are folded; its messages wait their turn, after those of the others.
  std::ostringstream confusion_messages;
  auto count = [&] { return StatisticsConfusions(state, confusion_messages); };
  std::future<Result<std::vector<Confusion>>> counting;
  try {
    counting = std::async(std::launch::async, count);
  } catch (const std::system_error&) {
    // No thread to be had (a process limit, a tight address space): the
    // count waits for the fold, on this thread.
    counting = std::async(std::launch::deferred, count);
  }
  // Without the sessions the overview goes on, and one line says why.
  std::ostringstream session_messages;
  SessionStarts starts;
  const MaybeError unread =
      starts.Load(PathJoin({state.DataDir, kSessionsFile}), session_messages);
  SessionMonths months(starts);
  auto folded = StatisticsCardRecords(state, deck, err, &months, unread ? nullptr : &starts);
  if (folded.error) return folded.error;  // the future waits for the count as it goes
  auto confusions = counting.get();
  err << confusion_messages.str();
  if (confusions.error) return confusions.error;
  const std::vector<CardRecordT>& records = folded.value;
  const int64_t all = std::accumulate(records.begin(), records.end(), int64_t{0},
                                      [](int64_t n, const CardRecordT& r) { return n + r.answers; });
  if (all == 0) {
    out << "No statistics to show. You should play time trial!\n";
    return std::nullopt;
  }

  struct SetRow {
    int64_t cards = 0;
    int64_t answered = 0;
    Totals totals;
  };
  std::map<std::string, SetRow> sets;
  for (size_t i = 0; i < deck.size(); ++i) {
    SetRow& row = sets[deck[i]->Set];
    ++row.cards;
    if (records[i].answers > 0) ++row.answered;
    row.totals.Add(records[i].answers, records[i].right, records[i].right_sum);
  }
  TextTable by_set({"set", "cards", Right("right"), Wrong("wrong"), "accuracy", "avg. right time"});
  for (const auto& [name, row] : sets) {
    const Totals& t = row.totals;
    by_set.AddRow({PrintableCell(name), std::to_string(row.answered) + " / " + std::to_string(row.cards),
                   Right(std::to_string(t.right)), Wrong(std::to_string(t.answers - t.right)),
                   Accuracy(t.right, t.answers), AverageText(t.AverageRight())});
  }

  // The recall now of each card the memory model has a review of; -1 for
  // the others, which it does not list.
  std::vector<double> recall(deck.size(), -1);
  bool modelled = false;
  for (size_t i = 0; i < deck.size(); ++i) {
    if (!records[i].memory.reviewed()) continue;
    recall[i] = StatisticsRecall(records[i], now);
    modelled = true;
  }
  std::string due;
  if (unread) {
    due = std::string("Couldn't read ") + kSessionsFile + " (" + Printable(unread->message) +
          "): no recall or months to show.\n";
  } else if (!modelled) {
    due = std::string("None of your answers' sessions is in ") + kSessionsFile +
          ": no recall or months to show.\n";
  } else {
    due = DueLine(records, recall);
  }
  std::vector<size_t> answered;
  for (size_t i = 0; i < deck.size(); ++i) {
    if (modelled ? recall[i] >= 0 : records[i].answers > 0) answered.push_back(i);
  }
  std::stable_sort(answered.begin(), answered.end(), [&](size_t a, size_t b) {
    if (recall[a] != recall[b]) return recall[a] < recall[b];
    return StatisticsWeaker(records[a], records[b]);
  });
  answered.resize(std::min(answered.size(), kWeakest));
  std::vector<std::string> columns = {"character", "set", Right("right"), Wrong("wrong"),
                                      "accuracy", "avg. right time"};
  if (modelled) columns.push_back("recall");
  TextTable weakest(columns);
  for (size_t i : answered) {
    const CardRecordT& r = records[i];
    Totals t;
    t.Add(r.answers, r.right, r.right_sum);
    std::vector<std::string> row = {PrintableCell(deck[i]->Character),
                                    PrintableCell(deck[i]->Set),
                                    Right(std::to_string(r.right)),
                                    Wrong(std::to_string(r.answers - r.right)),
                                    Accuracy(r.right, r.answers), AverageText(t.AverageRight())};
    if (modelled) row.push_back(RecallText(recall[i]));
    weakest.AddRow(row);
  }

  const TextTable mixed_up = MixedUp(deck, std::move(confusions.value));

  const auto& by_month = months.totals();
  auto first = by_month.begin();
  std::advance(first, by_month.size() > kMonths ? by_month.size() - kMonths : 0);
  Duration fastest = std::numeric_limits<Duration>::max(), slowest = 0;
  for (auto it = first; it != by_month.end(); ++it) {
    if (auto average = it->second.totals.AverageRight()) {
      fastest = std::min(fastest, *average);
      slowest = std::max(slowest, *average);
    }
  }
  TextTable progress({"month", "games", "accuracy", "avg. right time", ""});
  for (auto it = first; it != by_month.end(); ++it) {
    const Totals& t = it->second.totals;
    progress.AddRow({MonthText(it->first), std::to_string(it->second.games),
                     Accuracy(t.right, t.answers), AverageText(t.AverageRight()),
                     t.right ? Bar(*t.AverageRight(), fastest, slowest) : ""});
  }

  out << "All sets:\n" << by_set.Render() << "\n" << due << "Needs practice:\n"
      << weakest.Render();
  if (mixed_up.rows() > 0) out << "\nWhat you mix up:\n" << mixed_up.Render();
  if (!by_month.empty()) out << "\nMonth by month:\n" << progress.Render();
  return std::nullopt;
}

}  // namespace qe6

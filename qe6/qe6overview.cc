#include "qe6/qe6overview.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <tuple>

#include "qe6/qe6colours_unix.h"
#include "qe6/qe6mistakes.h"
#include "qe6/qe6path.h"
#include "qe6/qe6stats.h"
#include "qe6/qe6table.h"
#include "qe6/qe6fold.h"
#include "qe6/qe6text.h"
#include "qe6/qe6weakness.h"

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

// A month as a count of months since year 0, from a moment in its own zone.
int64_t MonthOf(const DateTime& t) {
  int64_t year;
  int month, day;
  LocalDate(t, &year, &month, &day);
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

// The month of every session on record, by id, from the sessions file
// (the first row of an id holds). A history's ids rise row by row, one at a
// time, and a month's sessions follow one another, so the months are kept
// as spans of ids that share one: the table grows with the months, not with
// the sessions. An id met below the last span, in no span, is kept on its
// own.
class SessionMonths : public SessionSink {
 public:
  MaybeError Load(const std::string& path, std::ostream& err) {
    MaybeError error = StatisticsForEachRow(path, err, [&](const RowView& row) {
      int64_t id;
      if (row.size() != kSessionColumns || !ParseInt64(row[kSessionId], &id)) return;
      auto [when, bad] = ParseDateTime(row[kSessionStart]);
      if (!bad) Add(id, MonthOf(when));
    });
    std::stable_sort(strays_.begin(), strays_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return error;
  }

  // The month of session `id`; none for a session not on record.
  std::optional<int64_t> MonthOfSession(int64_t id) const {
    if (auto month = SpanMonth(id)) return month;
    auto stray = std::lower_bound(strays_.begin(), strays_.end(), id,
                                  [](const auto& m, int64_t i) { return m.first < i; });
    if (stray != strays_.end() && stray->first == id) return stray->second;
    return std::nullopt;
  }

  void Restart() override { totals_.clear(); }
  void Session(int64_t session, const SessionTallyT& tally) override {
    const std::optional<int64_t> month_id = MonthOfSession(session);
    if (!month_id) return;
    Month& month = totals_[*month_id];
    ++month.games;
    month.totals.Add(tally.answers, tally.right, tally.right_sum);
  }

  struct Month {
    int64_t games = 0;
    Totals totals;
  };
  const std::map<int64_t, Month>& totals() const { return totals_; }

 private:
  struct Span {
    int64_t first;  // ids first to last
    int64_t last;
    int64_t month;
  };

  std::optional<int64_t> SpanMonth(int64_t id) const {
    auto span = std::upper_bound(spans_.begin(), spans_.end(), id,
                                 [](int64_t i, const Span& s) { return i < s.first; });
    if (span == spans_.begin() || id > std::prev(span)->last) return std::nullopt;
    return std::prev(span)->month;
  }

  void Add(int64_t id, int64_t month) {
    if (spans_.empty() || id > spans_.back().last) {
      if (!spans_.empty() && id == spans_.back().last + 1 && month == spans_.back().month) {
        spans_.back().last = id;
      } else {
        spans_.push_back({id, id, month});
      }
    } else if (!SpanMonth(id)) {  // an id of a span has its month already
      strays_.emplace_back(id, month);
    }
  }

  std::vector<Span> spans_;                           // rising, apart
  std::vector<std::pair<int64_t, int64_t>> strays_;   // id and month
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
    table.AddRow({Printable(card.Character), Printable(card.Set), Printable(pair.typed),
                  std::to_string(pair.times), index.CharactersText(pair.typed, &card)});
  }
  return table;
}

}  // namespace

MaybeError StatisticsDisplayOverview(const ApplicationStateT& state, const Deck& deck,
                                     std::ostream& out, std::ostream& err) {
  // The mistakes file is counted on a thread of its own while the answers
  // are folded; its messages wait their turn, after those of the others.
  std::ostringstream confusion_messages;
  std::future<Result<std::vector<Confusion>>> counting = std::async(
      std::launch::async, [&] { return StatisticsConfusions(state, confusion_messages); });
  SessionMonths months;
  if (MaybeError error = months.Load(PathJoin({state.DataDir, kSessionsFile}), err))
    return error;  // the future waits for the count as it goes
  auto folded = StatisticsCardRecords(state, deck, err, &months);
  if (folded.error) return folded.error;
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
    by_set.AddRow({Printable(name), std::to_string(row.answered) + " / " + std::to_string(row.cards),
                   Right(std::to_string(t.right)), Wrong(std::to_string(t.answers - t.right)),
                   Accuracy(t.right, t.answers), AverageText(t.AverageRight())});
  }

  std::vector<size_t> answered;
  for (size_t i = 0; i < deck.size(); ++i) {
    if (records[i].answers > 0) answered.push_back(i);
  }
  std::stable_sort(answered.begin(), answered.end(), [&](size_t a, size_t b) {
    return StatisticsWeaker(records[a], records[b]);
  });
  answered.resize(std::min(answered.size(), kWeakest));
  TextTable weakest({"character", "set", Right("right"), Wrong("wrong"), "accuracy",
                     "avg. right time"});
  for (size_t i : answered) {
    const CardRecordT& r = records[i];
    Totals t;
    t.Add(r.answers, r.right, r.right_sum);
    weakest.AddRow({Printable(deck[i]->Character), Printable(deck[i]->Set),
                    Right(std::to_string(r.right)), Wrong(std::to_string(r.answers - r.right)),
                    Accuracy(r.right, r.answers), AverageText(t.AverageRight())});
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

  out << "All sets:\n" << by_set.Render() << "\nNeeds practice:\n" << weakest.Render();
  if (mixed_up.rows() > 0) out << "\nWhat you mix up:\n" << mixed_up.Render();
  if (!by_month.empty()) out << "\nMonth by month:\n" << progress.Render();
  return std::nullopt;
}

}  // namespace qe6

/*
 * Writes the cached history and the start-up summary as lines of text and reads them back,
 * refusing text that breaks a rule. The Append and Read functions mirror each other field by
 * field, so a change to one needs the same change in the other. Counts come ahead of the rows they
 * announce, and the readers hold them to a bound before using them. A parse yields a value only
 * when its checks pass and no text is left over.
 */
#include "qe6/model/history_cache.h"

#include <cmath>
#include <memory>

#include "qe6/store/fold_cache.h"

namespace qe6 {
namespace {

// Each number is followed by a space, and the last space becomes the line's end: 3, 1, 0 gives "3
// 1 0" and a newline. At least one number is needed, since with none the last character already in
// the text would be overwritten.
template <typename... Numbers>
void AppendNumbers(std::string* out, Numbers... numbers) {
  ((*out += std::to_string(numbers), *out += ' '), ...);
  out->back() = '\n';
}

std::string Hex(uint64_t value) {
  // A 64-bit value takes at most 16 hex digits, and the 17th character holds the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

void AppendFold(const CachedFold& fold, std::string* out) {
  *out += "fold ";
  AppendNumbers(out, fold.cards.size(), int{fold.memory}, int{fold.months});
  for (size_t i = 0; i < fold.cards.size(); ++i) {
    const CardRecordT& r = fold.records[i];
    AppendCacheText(fold.cards[i].first, ' ', out);
    *out += std::to_string(fold.cards[i].second) + ' ';
    AppendNumbers(out, r.answers, r.right, r.right_sum, r.best, r.worst);
    // The card's line isn't finished yet, so the newline just written turns back into a separator.
    // The two doubles follow as the hex of their bits, so that nothing is lost to rounding.
    out->back() = ' ';
    *out += Hex(BitsOfDouble(r.memory.difficulty)) + ' ' + Hex(BitsOfDouble(r.memory.stability)) + ' ';
    AppendNumbers(out, r.last_review.unix, r.last_review.day, int{r.missed_last}, r.right_day,
                  int{r.right_on_two_days});
  }
  *out += "months ";
  AppendNumbers(out, fold.months_tally.size());
  for (const auto& [month, tally] : fold.months_tally)
    AppendNumbers(out, month, tally.games, tally.totals.answers, tally.totals.right,
                  tally.totals.right_sum);
  *out += "progress ";
  // This line is written even without progress: ReadFold expects it, and then accepts only zero
  // counts.
  AppendNumbers(out, int{fold.progress}, fold.days.size(), fold.weeks.size(),
                fold.undated_games, fold.known_weeks.week, fold.known_weeks.known.size());
  for (const auto& [day, t] : fold.days) AppendNumbers(out, day, t.answers, t.right, t.right_sum);
  for (const auto& [week, t] : fold.weeks)
    AppendNumbers(out, week, t.answers, t.right, t.right_sum);
  for (const auto& [week, known] : fold.known_weeks.known) AppendNumbers(out, week, known);
}

// A memory model's state as a fold leaves it: never reviewed, or a
// difficulty in [1, 10] and a stability above 0, both numbers.
bool PlausibleMemory(const MemoryState& m) {
  // Both exactly 0 marks a card never reviewed. A difficulty of 0 with a stability of 5 falls
  // through and fails the range test.
  if (m.difficulty == 0 && m.stability == 0) return true;
  return std::isfinite(m.difficulty) && std::isfinite(m.stability) && m.difficulty >= 1 &&
         m.difficulty <= 10 && m.stability > 0 && m.stability < 1e9;
}

// Fills the fold as it reads and stops at the first value that doesn't fit, which leaves the fold
// half filled; the caller drops it then.
bool ReadFold(CacheTextReader* r, CachedFold* fold) {
  size_t cards = 0;
  int memory = 0, months = 0;
  // Each card takes more than a byte: a count past the text is a lie.
  if (!r->Literal("fold ") || !r->Number(&cards, ' ') || cards > r->rest().size() ||
      !r->Number(&memory, ' ') || !r->Number(&months, '\n') || memory < 0 || memory > 1 ||
      months < 0 || months > 1)
    return false;
  fold->memory = memory == 1;
  fold->months = months == 1;
  fold->cards.reserve(cards);
  fold->records.reserve(cards);
  for (size_t i = 0; i < cards; ++i) {
    std::string set;
    int64_t id = 0;
    CardRecordT c;
    uint64_t difficulty = 0, stability = 0;
    int missed = 0, two_days = 0;
    if (!r->Text(&set, ' ') || !r->Number(&id, ' ') || !r->Number(&c.answers, ' ') ||
        !r->Number(&c.right, ' ') || !r->Number(&c.right_sum, ' ') || !r->Number(&c.best, ' ') ||
        !r->Number(&c.worst, ' ') || !r->Number(&difficulty, ' ', 16) ||
        !r->Number(&stability, ' ', 16) || !r->Number(&c.last_review.unix, ' ') ||
        !r->Number(&c.last_review.day, ' ') || !r->Number(&missed, ' ') ||
        !r->Number(&c.right_day, ' ') || !r->Number(&two_days, '\n'))
      return false;
    c.memory = {DoubleOfBits(difficulty), DoubleOfBits(stability)};
    c.missed_last = missed == 1;
    c.right_on_two_days = two_days == 1;
    // Contradictions are refused as well as bad ranges: more right answers than answers (3 of 2),
    // a worst below the best, right on two days with no right day, or a reviewed memory in a fold
    // kept without the memory model. One such card fails the whole read.
    if (c.answers < 0 || c.right < 0 || c.right > c.answers || c.best < 0 || c.worst < c.best ||
        missed < 0 || missed > 1 || two_days < 0 || two_days > 1 ||
        (two_days == 1 && c.right_day == CardRecordT::kNoRightDay) ||
        !PlausibleMemory(c.memory) ||
        (!fold->memory && c.memory.reviewed()))
      return false;
    fold->cards.emplace_back(std::move(set), id);
    fold->records.push_back(c);
  }
  AverageRightTimes(&fold->records);
  size_t month_count = 0;
  if (!r->Literal("months ") || !r->Number(&month_count, '\n') || month_count > r->rest().size() ||
      (month_count > 0 && !fold->months))
    return false;
  for (size_t i = 0; i < month_count; ++i) {
    int64_t month = 0;
    MonthTally t;
    // emplace fails on a month already present, so a repeated month makes the read fail instead of
    // one tally hiding the other.
    if (!r->Number(&month, ' ') || !r->Number(&t.games, ' ') ||
        !r->Number(&t.totals.answers, ' ') || !r->Number(&t.totals.right, ' ') ||
        !r->Number(&t.totals.right_sum, '\n') || t.games < 0 || t.totals.answers < 0 ||
        t.totals.right < 0 || t.totals.right > t.totals.answers ||
        !fold->months_tally.emplace(month, t).second)
      return false;
  }
  int progress = 0;
  size_t days = 0, answer_weeks = 0, weeks = 0;
  KnownByWeek& known = fold->known_weeks;
  // The day and known-week counts may be one above their constants, the answer weeks may not.
  // Without progress the counts of rows and of undated games must be 0, and progress without the
  // memory model is refused.
  if (!r->Literal("progress ") || !r->Number(&progress, ' ') || progress < 0 || progress > 1 ||
      !r->Number(&days, ' ') || days > static_cast<size_t>(kProgressDays) + 1 ||
      !r->Number(&answer_weeks, ' ') || answer_weeks > kProgressWeeks ||
      !r->Number(&fold->undated_games, ' ') || fold->undated_games < 0 ||
      !r->Number(&known.week, ' ') || !r->Number(&weeks, '\n') ||
      weeks > static_cast<size_t>(kKnownWeeks) + 1 ||
      (progress == 0 && (days > 0 || answer_weeks > 0 || weeks > 0 || fold->undated_games > 0)) ||
      (progress == 1 && !fold->memory))
    return false;
  fold->progress = progress == 1;
  for (auto [n, tallies] : {std::pair{days, &fold->days}, std::pair{answer_weeks, &fold->weeks}}) {
    for (size_t i = 0; i < n; ++i) {
      int64_t key = 0;
      AnswerTotals t;
      if (!r->Number(&key, ' ') || !r->Number(&t.answers, ' ') || !r->Number(&t.right, ' ') ||
          !r->Number(&t.right_sum, '\n') || t.answers < 0 || t.right < 0 ||
          t.right > t.answers || !tallies->emplace(key, t).second)
        return false;
    }
  }
  for (size_t i = 0; i < weeks; ++i) {
    int64_t week = 0, count = 0;
    // Only weeks before known.week may be listed: with known.week at 100, a row for 99 is kept and
    // one for 100 fails the read.
    if (!r->Number(&week, ' ') || !r->Number(&count, '\n') || count < 0 || week >= known.week ||
        !known.known.emplace(week, count).second)
      return false;
  }
  return true;
}

}  // namespace

namespace {

void AppendStartup(CachedStartup& startup, std::string* out) {
  DaySummary& days = startup.days;
  *out += "days ";
  AppendNumbers(out, days.count_from(), days.Spans().size(), days.games().size());
  for (const auto& [first, last] : days.Spans()) AppendNumbers(out, first, last);
  for (const auto& [day, games] : days.games()) AppendNumbers(out, day, games);
  // The three lists go out in array order under the same label, so their position alone tells the
  // files apart.
  for (const std::vector<uint64_t>& newest : startup.newest) {
    *out += "newest ";
    AppendNumbers(out, newest.size());
    for (uint64_t start : newest) AppendNumbers(out, start);
  }
}

bool ReadStartup(CacheTextReader* r, CachedStartup* startup) {
  int64_t count_from = 0;
  size_t spans = 0, games = 0;
  // The counts are held to the length of the remaining text before anything is sized from them, so
  // a damaged count can't ask for a huge allocation.
  if (!r->Literal("days ") || !r->Number(&count_from, ' ') || !r->Number(&spans, ' ') ||
      !r->Number(&games, '\n') || spans > r->rest().size() || games > r->rest().size())
    return false;
  std::vector<DaySummary::Span> span_list(spans);
  for (auto& [first, last] : span_list) {
    if (!r->Number(&first, ' ') || !r->Number(&last, '\n')) return false;
  }
  std::map<int64_t, int64_t> game_map;
  for (size_t i = 0; i < games; ++i) {
    int64_t day = 0, count = 0;
    if (!r->Number(&day, ' ') || !r->Number(&count, '\n') || !game_map.emplace(day, count).second)
      return false;
  }
  startup->days = DaySummary(count_from);
  if (!startup->days.Restore(std::move(span_list), std::move(game_map))) return false;
  for (std::vector<uint64_t>& newest : startup->newest) {
    size_t n = 0;
    if (!r->Literal("newest ") || !r->Number(&n, '\n') || n > r->rest().size()) return false;
    newest.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // Rows start one after the other.
      if (!r->Number(&newest[i], '\n') || (i > 0 && newest[i] <= newest[i - 1])) return false;
    }
  }
  return true;
}

}  // namespace

// Order counts, since the records go by place: the same cards in another order aren't this fold.
// An empty deck matches a fold without cards.
bool CachedFold::Of(const Deck& deck) const {
  if (deck.size() != cards.size()) return false;
  for (size_t i = 0; i < deck.size(); ++i) {
    if (deck[i]->Id != cards[i].second || deck[i]->Set != cards[i].first) return false;
  }
  return true;
}

// The cards keep the fold's order, so Of holds for the result and each record still belongs to the
// card at its place.
Deck CachedFold::KeysDeck() const {
  Deck deck;
  deck.reserve(cards.size());
  for (const auto& [set, id] : cards) {
    auto card = std::make_shared<FlashCardT>();
    card->Set = set;
    card->Id = id;
    deck.push_back(std::move(card));
  }
  return deck;
}

std::string CachedHistoryText(const CachedHistory& history) {
  std::string text = "floor ";
  AppendNumbers(&text, history.floor);
  text += "folds ";
  AppendNumbers(&text, history.folds.size());
  for (const CachedFold& fold : history.folds) AppendFold(fold, &text);
  text += "confusions ";
  // The flag is written apart from the pair count, because a known count with no mistakes differs
  // from an unknown one.
  AppendNumbers(&text, int{history.has_confusions}, history.mistake_rows,
                history.confusions.size());
  for (const Confusion& c : history.confusions) {
    AppendCacheText(c.set, ' ', &text);
    text += std::to_string(c.id) + ' ';
    AppendCacheText(c.typed, ' ', &text);
    AppendNumbers(&text, c.times, c.last_row, c.faces);
  }
  return text;
}

std::optional<CachedHistory> ParseCachedHistory(std::string_view text) {
  CacheTextReader r(text);
  CachedHistory history;
  size_t folds = 0;
  if (!r.Literal("floor ") || !r.Number(&history.floor, '\n') || !r.Literal("folds ") ||
      !r.Number(&folds, '\n') || folds > kCachedFolds)
    return std::nullopt;
  history.folds.resize(folds);
  for (CachedFold& fold : history.folds) {
    if (!ReadFold(&r, &fold)) return std::nullopt;
  }
  int has = 0;
  size_t pairs = 0;
  if (!r.Literal("confusions ") || !r.Number(&has, ' ') || has < 0 || has > 1 ||
      !r.Number(&history.mistake_rows, ' ') || !r.Number(&pairs, '\n') || pairs > r.rest().size() ||
      (has == 0 && pairs > 0))
    return std::nullopt;
  history.has_confusions = has == 1;
  history.confusions.resize(pairs);
  for (Confusion& c : history.confusions) {
    // A pair must have been typed at least once, its last row must lie within the rows counted
    // (with 5 rows, at most 4), and its faces must have a bit set, with none at kTypefaceMixed or
    // above.
    if (!r.Text(&c.set, ' ') || !r.Number(&c.id, ' ') || !r.Text(&c.typed, ' ') ||
        !r.Number(&c.times, ' ') || !r.Number(&c.last_row, ' ') ||
        !r.Number(&c.faces, '\n') || c.times <= 0 || c.last_row >= history.mistake_rows ||
        c.faces == 0 || c.faces >= 1u << kTypefaceMixed)
      return std::nullopt;
  }
  // Text left after the last pair can't have come from CachedHistoryText, so the whole history is
  // refused.
  if (!r.rest().empty()) return std::nullopt;
  return history;
}

std::string CachedStartupText(CachedStartup& startup) {
  std::string text;
  AppendStartup(startup, &text);
  return text;
}

std::optional<CachedStartup> ParseCachedStartup(std::string_view text) {
  CacheTextReader r(text);
  CachedStartup startup;
  if (!ReadStartup(&r, &startup) || !r.rest().empty()) return std::nullopt;
  return startup;
}

}  // namespace qe6

// What a fold of the answers file holds of the sessions it reads: the
// deck's cards by set and id, the latest answers of a session, and the
// reviews that a part of the file keeps for the memory model until it is
// joined. Only the fold uses them.

#ifndef QE6_MODEL_FOLD_SESSIONS_H_
#define QE6_MODEL_FOLD_SESSIONS_H_

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qe6/model/fold_sinks.h"
#include "qe6/model/memory.h"
#include "qe6/store/qe6types.h"
#include "qe6/store/session_starts.h"

namespace qe6 {
namespace fold {

// The cards of a deck by set name and id, each with its place in the deck.
// Ids are positions in a set file, so a vector indexed by id holds them;
// decks hold few sets, so the names are searched in turn.
class CardLookup {
 public:
  explicit CardLookup(const Deck& deck) {
    for (size_t i = 0; i < deck.size(); ++i) {
      const FlashCardT& card = *deck[i];
      auto it = std::find_if(sets_.begin(), sets_.end(),
                             [&](const auto& s) { return s.first == card.Set; });
      if (it == sets_.end()) it = sets_.insert(sets_.end(), {card.Set, {}});
      if (card.Id < 0) continue;
      auto& ids = it->second;
      if (static_cast<size_t>(card.Id) >= ids.size()) ids.resize(card.Id + 1, kNone);
      ids[card.Id] = i;
    }
  }
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The places in the deck of the cards of `set`, by id (kNone where the
  // deck has no such card); null for a set the deck does not hold.
  const std::vector<size_t>* CardsOf(std::string_view set) const {
    for (const auto& [name, ids] : sets_) {
      // Names of one length mostly differ at once.
      if (name.size() == set.size() && (set.empty() || name[0] == set[0]) && name == set)
        return &ids;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::vector<size_t>>> sets_;
};

// Adds a right answer to a card's record (its average is worked out once
// the fold is done).
inline void AddRight(CardRecordT* r, Duration d) {
  if (r->right == 0) r->best = r->worst = d;
  ++r->right;
  if (r->worst < d) r->worst = d;
  if (d < r->best) r->best = d;
  r->right_sum += static_cast<uint64_t>(d);
}

// Adds the record of other answers of the same card: sums, counts and
// extremes do not depend on the order the answers are taken in.
inline void AddRecord(CardRecordT* r, const CardRecordT& o) {
  if (o.right > 0 && (r->right == 0 || o.best < r->best)) r->best = o.best;
  if (o.right > 0 && (r->right == 0 || r->worst < o.worst)) r->worst = o.worst;
  r->right_sum += o.right_sum;
  r->right += o.right;
  r->answers += o.answers;
}

// The latest answer of one session to each card, by place in the deck.
class SessionAnswers {
 public:
  explicit SessionAnswers(size_t cards) : answers_(cards) {}

  void Set(size_t card, bool right, Duration duration) {
    Answer& a = answers_[card];
    if (!a.present) touched_.push_back(card);
    a = {true, right, duration};
  }

  // Takes the answers of `later`, which come after this one's in the file.
  void Overlay(const SessionAnswers& later) {
    for (size_t card : later.touched_) {
      const Answer& a = later.answers_[card];
      Set(card, a.right, a.duration);
    }
  }

  bool empty() const { return touched_.empty(); }

  // Calls f(card, right) for each answer, in no particular order.
  template <typename F>
  void ForEach(F f) const {
    for (size_t card : touched_) f(card, answers_[card].right);
  }

  // Adds the answers of `session` to `totals` (and its tally to `sink`)
  // and forgets them all.
  void FoldInto(int64_t session, std::vector<CardRecordT>* totals, SessionSink* sink) {
    SessionTallyT tally;
    for (size_t card : touched_) {
      Answer& a = answers_[card];
      ++(*totals)[card].answers;
      ++tally.answers;
      if (a.right) {
        ++tally.right;
        tally.right_sum += static_cast<uint64_t>(a.duration);
        AddRight(&(*totals)[card], a.duration);
      }
      a = Answer();
    }
    if (sink && tally.answers > 0) sink->Session(session, tally);
    touched_.clear();
  }

 private:
  struct Answer {
    bool present = false;
    bool right = false;
    Duration duration = 0;
  };
  std::vector<Answer> answers_;
  std::vector<size_t> touched_;
};

// Sessions held whole, a later answer replacing an earlier, by id.
using HeldSessions = std::map<int64_t, SessionAnswers>;

// Takes one review into a card's memory model.
inline void Remember(CardRecordT* r, const SessionStart& start, bool right) {
  r->memory = MemoryNextState(r->memory, start.day - r->last_review.day,
                              right ? kMemoryGood : kMemoryAgain);
  r->last_review = start;
  r->missed_last = !right;
  if (!right) return;
  if (r->right_day == CardRecordT::kNoRightDay) {
    r->right_day = start.day;
  } else if (r->right_day != start.day) {
    r->right_on_two_days = true;
  }
}

// Each part held keeps totals for every card of the deck: a deck larger
// than this is read in one part, within the memory a history may take.
constexpr size_t kMaxPartedCards = 8192;

// The reviews of the sessions a stretch of the file folded after its first
// run: not knowing the cards' memory at its start, it cannot take them into
// the model itself, so they are taken in file order when it is joined.
// Two bytes a review: a part holds a few megabytes of the file.
struct ReviewLog {
  static_assert(kMaxPartedCards <= 1 << 15, "a card's place and its grade fit 16 bits");

  void Add(const SessionStart& start, const SessionAnswers& answers) {
    starts.push_back(start);
    answers.ForEach([&](size_t card, bool right) {
      reviews.push_back(static_cast<uint16_t>(card << 1 | (right ? 1 : 0)));
    });
    ends.push_back(static_cast<uint32_t>(reviews.size()));
  }

  void TakeInto(std::vector<CardRecordT>* totals, ReviewObserver* observer) const {
    size_t i = 0;
    for (size_t s = 0; s < starts.size(); ++s) {
      if (observer) observer->Before(starts[s], *totals);
      for (; i < ends[s]; ++i) Remember(&(*totals)[reviews[i] >> 1], starts[s], reviews[i] & 1);
    }
  }

  std::vector<SessionStart> starts;
  std::vector<uint32_t> ends;     // of each session's reviews
  std::vector<uint16_t> reviews;  // place in the deck << 1 | right
};

}  // namespace fold
}  // namespace qe6

#endif  // QE6_MODEL_FOLD_SESSIONS_H_

// The records that every part of qe6 shares: cards, sets, sessions, games,
// answers, settings and the one application state. The names of the
// program's first records (FlashCardT, SessionT, ApplicationStateT, their
// fields in capitals) are kept as they were first given; later ones follow
// the style of the rest of the code.

#ifndef QE6_STORE_QE6TYPES_H_
#define QE6_STORE_QE6TYPES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qe6/text/datetime.h"

namespace qe6 {

// The art store of one card: size to drawing (or the bare character when no
// drawing could be read). Absent until the first art load.
struct DisplayCardT {
  std::optional<std::map<int64_t, std::string>> AvailableArt;
};

// One card, identified across runs by (Set, Id).
struct FlashCardT {
  int64_t Id = 0;  // position in its set's list, from 0
  std::string Character;
  std::string Family;
  bool Advanced = false;
  std::vector<std::string> Valid;  // accepted romaji; the first names the art
  std::string Set;
  DisplayCardT DisplayArt;
};

// Cards are shared by the deck and the answers that refer to them; a card
// lives as long as anything holds it, so its address is never reused while
// it serves as a key.
using CardRef = std::shared_ptr<FlashCardT>;
using Deck = std::vector<CardRef>;

// One discovered card set.
struct SetMetadata {
  std::string Name;
  std::string File;
  bool Enabled = false;
};

struct SessionT {
  std::string Vers;
  int64_t Id = 0;
  int64_t Lang = 0;
  int64_t Taip = 0;
  int64_t Game = 0;
  DateTime Start;
  DateTime End;
};

struct TimeTrialResultT {
  CardRef Character;
  std::string Input;  // as typed, also when wrong
  bool Result = false;
  ::qe6::Duration Duration = 0;
  int64_t Face = 0;  // the face it was drawn in (qe6sets.h)
};

// Maps keyed by a card compare identity, not content.
template <typename V>
using CardMap = std::unordered_map<const FlashCardT*, V>;

struct TimeTrialT {
  int64_t Session = 0;
  int64_t Success = 0;
  int64_t Failure = 0;
  int64_t Total = 0;
  CardMap<TimeTrialResultT> Results;
};

struct TimeTrialTotalT {
  CardRef character;
  Duration avg = 0;
  Duration best = 0;
  Duration worst = 0;
  int64_t count = 0;
};

struct AfterImageResultT {
  int64_t length = 0;  // how long the card was shown, in milliseconds
  uint64_t mask = 0;   // bit i: byte i of the input matched the first romaji
  std::string input;   // as typed, also when wrong
  ::qe6::Duration duration = 0;
  bool right = false;
  int64_t face = 0;  // the face it was drawn in (qe6sets.h)
};

struct AfterImageT {
  int64_t session = 0;
  int64_t score = 0;
  int64_t max = 0;
  int64_t delta = 0;
  CardMap<AfterImageResultT> Results;
};

struct ApplicationSettingsT {
  bool Advanced = false;
  bool InfiniPractice = false;
  bool WeightWorst = false;
  int64_t AsciiArt = 0;  // 0: show the character; else the art of that size
  std::optional<std::vector<std::string>> EnabledSets;  // in enabling order
  // The card families switched off: their cards are left out of every game.
  std::vector<std::string> DisabledFamilies;
  // The face the drawings are in (qe6sets.h): gothic, mincho, pen, or mixed.
  int64_t Typeface = 0;
};

struct ApplicationStateT {
  int64_t Lang = 0;
  int64_t Game = 0;
  std::string DataDir;
  // The file that keeps the fold of the history (qe6/store/fold_cache.h);
  // empty: none is kept.
  std::string FoldCache;
  // Where the card sets are read from: empty for <DataDir>/sets, else the
  // bundled sets found under the system's data directories, read-only.
  std::string SetsDir;
  ApplicationSettingsT Settings;
  // settings.json could not be read whole: it is kept as settings.json.bad
  // before a save first replaces it, so that nothing of it is lost.
  bool SettingsFileDamaged = false;
  // The largest session id in the rows of the sessions file, which the
  // first save reads whole, and how far it was read: later saves read only
  // what was appended since.
  int64_t NewestSessionId = -1;
  uint64_t SessionsReadTo = 0;
  SessionT Session;
  AfterImageT AfterImage;
  TimeTrialT TimeTrial;
  std::map<int64_t, SessionT> StatisticsSessions;
  std::map<int64_t, AfterImageT> StatisticsAfterImage;
  std::map<int64_t, TimeTrialT> StatisticsTimeTrial;
  // The per-card totals of the last opened set statistics view. The answers
  // file is folded into these as it is read, one session at a time, so the
  // view never holds the whole history in memory.
  CardMap<TimeTrialTotalT> StatisticsTimeTrialTotals;
};

// A session's start: the moment, and its date in the zone it was recorded
// in.
struct SessionStart {
  int64_t unix = 0;  // whole seconds since 1970-01-01 UTC
  int64_t day = 0;   // the local date, as days since 1970-01-01
};

// The memory model's state of a card (qe6/model/memory.h): its difficulty
// D in [1, 10] and its stability S in days.
struct MemoryState {
  double difficulty = 0;
  double stability = 0;  // days; 0 with difficulty 0: never reviewed
  bool reviewed() const { return stability > 0; }
};

// What the history says of one card: its recorded answers (a later answer
// of a session to the card replacing an earlier one), the right ones among
// them, and their average, shortest and longest times (0 when none was
// right).
struct CardRecordT {
  int64_t answers = 0;
  int64_t right = 0;
  Duration avg_right = 0;
  uint64_t right_sum = 0;  // of the right answers' durations; wraps like it
  Duration best = 0;
  Duration worst = 0;
  // The memory model's state of the card after its last review, and that
  // review's session start. A review is an answer of a session on record
  // in the sessions file, taken in session order; none (memory not
  // reviewed()) when the model was not asked for, or the card has none.
  MemoryState memory;
  SessionStart last_review;
  // Whether that review was a wrong answer: the card is relearnt, and due
  // at once, whatever the model says of its recall, until answered right.
  bool missed_last = false;
  // The local day of one review answered right (kNoRightDay: none), and
  // whether another was answered right on a different day: a card is
  // known across a night's sleep once it has been.
  static constexpr int64_t kNoRightDay = INT64_MIN;
  int64_t right_day = kNoRightDay;
  bool right_on_two_days = false;
};

}  // namespace qe6

#endif  // QE6_STORE_QE6TYPES_H_

// Which cards each game deals, worked out here alone: the switched-on cards
// of the time trial and after image (weight-worst's draw of them), what is
// due for the review, the look-alikes of the drill, and every card of every
// set found, for the statistics, the path and the lookup of a miss's
// romaji. A deal that has nothing to deal says why on the world's streams.

#ifndef GAME_GAMES_DEAL_H_
#define GAME_GAMES_DEAL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/world/world.h"
#include "qe6/model/confusions.h"
#include "qe6/model/history.h"
#include "qe6/model/kana_path.h"
#include "qe6/store/look_alikes.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6game {

// The most due cards of the rows learnt that a lesson mixes in.
inline constexpr size_t kLessonDue = 10;

// A lesson's drill: the new cards of its row, and the due ones of the rows
// before that it mixes in.
struct LessonDeck {
  qe6::Deck fresh, due;
};

class CardDealer {
 public:
  // `found`: every set discovered; `for_play`: those of "play a game!" by
  // their menu ids, each switched on or off. All are read at each deal, as
  // they are then.
  CardDealer(const qe6::ApplicationStateT& state, const World& world,
             const std::vector<std::unique_ptr<qe6::SetMetadata>>& found,
             const std::map<int64_t, qe6::SetMetadata*>& for_play)
      : state_(state), world_(world), found_(found), for_play_(for_play) {}

  // The cards the games play: the enabled sets' cards without the families
  // that are off. None, having said why, when there is no card to play.
  std::optional<qe6::Deck> SwitchedOnDeck() const;
  // The deck of one game: the switched-on cards, with weight-worst the
  // weighted draw of them (then `*drawn`).
  std::optional<qe6::Deck> GameDeck(bool* drawn) const;
  // The switched-on cards that are due, the least known first when there
  // are many; none, having said when the next falls due, when none is.
  std::optional<qe6::Deck> DueDeck() const;
  // The cards mixed up most and their look-alikes; none, having said why,
  // when there is nothing to drill.
  std::optional<qe6::Deck> LookAlikeDrillDeck() const;

  // Every set found, whether it is switched on for play or not.
  std::vector<const qe6::SetMetadata*> FoundSets() const;
  // The cards of `sets`, advanced ones only when `advanced`; an error when a
  // set file cannot be read.
  qe6::Result<qe6::Deck> CardsOf(const std::vector<const qe6::SetMetadata*>& sets,
                                 bool advanced) const;
  // The cards of `sets` for a statistics view, the advanced ones as
  // `advanced` says (by default as the settings do); none, having said
  // why, when a set file cannot be read.
  std::optional<qe6::Deck> StatisticsDeck(const std::vector<const qe6::SetMetadata*>& sets,
                                          std::optional<bool> advanced = std::nullopt) const;
  // Every card of every set found, for telling which characters a wrong
  // answer is the romaji of; none when a set file cannot be read, which
  // one line on standard error says.
  qe6::RomajiIndex EveryCardByRomaji() const;

  // The history of `deck` with the memory model; none when the sessions or
  // the answers cannot be read, which one line on standard error says:
  // "Couldn't read your sessions <purpose> (why)<instead>."
  std::optional<qe6::HistoryModel> ModelledHistory(const qe6::Deck& deck, const char* purpose,
                                                   const char* instead) const;
  // The look-alike table: the learner's own, else the one that came with
  // qe6; an error when neither can be read. `*file`: the one read.
  qe6::Result<qe6::LookAlikeGroups> LookAlikeTable(std::string* file) const;

  // The path of new kana resolved against every card of every set: the
  // learner's own path file or the one that came with qe6, then each set
  // file's own. None when a set or path file cannot be read, which is said
  // on `err` (null: nothing is said).
  std::optional<qe6::KanaPath> KanaPathNow(std::ostream* err) const;
  // Where the learner stands on `path` now, with its cards' records; none
  // when the history cannot be read, as ModelledHistory says for `purpose`.
  std::optional<std::pair<qe6::PathStanding, std::vector<qe6::CardRecordT>>> StandingOn(
      const qe6::KanaPath& path, const char* purpose) const;
  // The due cards of the rows learnt, as the review of what is due takes
  // them; none, having said why, when none is.
  std::optional<qe6::Deck> PathReviewDeck() const;
  // The lesson of the row after the rows introduced.
  LessonDeck LessonDeckOf(const qe6::KanaPath& path, const qe6::PathStanding& standing) const;
  // A sum of the stamps of the files the path is made from.
  uint64_t PathInputs() const;

 private:
  // Where the data that came with qe6 is installed; "" for nowhere.
  std::string InstalledData() const;

  const qe6::ApplicationStateT& state_;
  const World& world_;
  const std::vector<std::unique_ptr<qe6::SetMetadata>>& found_;
  const std::map<int64_t, qe6::SetMetadata*>& for_play_;
};

}  // namespace qe6game

#endif  // GAME_GAMES_DEAL_H_

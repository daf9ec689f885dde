/*
 * Deals the decks for games, reviews, drills, lessons and statistics from the sets found and the
 * player's saved history. Decks for play start from for_play_, while the look-alike drill, the
 * romaji index and the kana path read the cards of every found set through CardsOf. History is
 * then loaded for exactly that deck, and its records, recalls and due places refer to cards by
 * their position in it, so a deck must not be reordered between loading and use. A dealer that
 * returns nullopt has normally told the player why on one of the world's streams.
 */
#include "game/games/deal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>

#include "game/games/deck.h"
#include "qe6/model/due.h"
#include "qe6/model/look_alike_deck.h"
#include "qe6/model/memory.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/kana_path.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/utf8.h"

namespace qe6game {

std::optional<qe6::Deck> CardDealer::SwitchedOnDeck() const {
  auto [deck, err] = create_phonetic_set(state_.Settings, for_play_);
  if (err) {
    say_set_file_error(*err, *world_.err);
    return std::nullopt;
  }
  // Done before the test for an empty deck, so a player whose chosen cards all belong to disabled
  // families is told that nothing is selected.
  drop_disabled_families(state_.Settings, &deck);
  if (deck.empty()) {
    *world_.err << "You have not selected any sets!\n" << kHowToBegin;
    return std::nullopt;
  }
  return deck;
}

std::optional<qe6::Deck> CardDealer::GameDeck(bool* drawn) const {
  *drawn = false;
  std::optional<qe6::Deck> deck = SwitchedOnDeck();
  // Without weight-worst the whole deck is returned and drawn stays false, as it does when there
  // is no deck.
  if (!deck || !state_.Settings.WeightWorst) return deck;
  std::optional<qe6::HistoryModel> history =
      ModelledHistory(*deck, "for weight-worst", ": every card comes once");
  // Unreadable history does not stop the game: the full deck is dealt, as the message just printed
  // promises.
  if (!history) return deck;
  *drawn = true;
  // Weights come from the records and are matched to the deck by position.
  return weighted_draw(*deck, weight_worst_weights(history->records, world_.clock->Now()),
                       weight_worst_size(deck->size()), *world_.random);
}

// Gives the history only when both sessions and answers could be read, and otherwise prints one
// line. The purpose fits into the middle of that line and instead ends it, saying what happens
// now, or is empty when nothing does.
std::optional<qe6::HistoryModel> CardDealer::ModelledHistory(const qe6::Deck& deck,
                                                             const char* purpose,
                                                             const char* instead) const {
  std::ostringstream messages;  // the passes' own lines would say too much
  auto [history, err] = qe6::LoadHistory(state_.DataDir, deck, {.only_with_memory = true},
                                         messages, state_.FoldCache);
  if (!history.sessions_unread && !err) return history;
  // An unread sessions file is named ahead of any other error, and the wording below makes the
  // same choice.
  const qe6::Error& why = history.sessions_unread ? *history.sessions_unread : *err;
  *world_.err << "Couldn't read your " << (history.sessions_unread ? "sessions" : "answers")
              << " " << purpose << " (" << qe6::Printable(why.message) << ")" << instead
              << ".\n";
  return std::nullopt;
}

// The pointers are borrowed from found_ and hold only as long as it keeps those sets.
std::vector<const qe6::SetMetadata*> CardDealer::FoundSets() const {
  std::vector<const qe6::SetMetadata*> all;
  for (const auto& set : found_) all.push_back(set.get());
  return all;
}

qe6::Result<qe6::Deck> CardDealer::CardsOf(const std::vector<const qe6::SetMetadata*>& sets,
                                           bool advanced) const {
  // Copies switched on for this deck alone: the player's choice for play
  // stays as it is.
  std::vector<qe6::SetMetadata> on;
  for (const qe6::SetMetadata* set : sets) {
    on.push_back(*set);
    on.back().Enabled = true;
  }
  // The addresses are taken only once the vector is full, since a push_back may move its elements.
  // Keys are positions in the list, so the cards do not depend on the sets' own ids.
  std::map<int64_t, qe6::SetMetadata*> table;
  for (size_t i = 0; i < on.size(); ++i) table[static_cast<int64_t>(i)] = &on[i];
  // A copy again, so asking for advanced cards here leaves the player's setting alone.
  qe6::ApplicationSettingsT settings = state_.Settings;
  settings.Advanced = advanced;
  return create_phonetic_set(settings, table);
}

std::optional<qe6::Deck> CardDealer::StatisticsDeck(
    const std::vector<const qe6::SetMetadata*>& sets, std::optional<bool> advanced) const {
  // With no choice given, the player's own setting decides on advanced cards.
  auto [deck, err] = CardsOf(sets, advanced.value_or(state_.Settings.Advanced));
  if (err) {
    // The stray quote is part of the message as players know it.
    *world_.err << "Couldn't create set for statistics!'\n";
    return std::nullopt;
  }
  return deck;
}

// Never fails: when the sets cannot be read, an empty index lets the game go on with plainer
// verdicts. Advanced cards are included whatever the setting, since a wrong answer may be the
// romaji of one.
qe6::RomajiIndex CardDealer::EveryCardByRomaji() const {
  auto [cards, err] = CardsOf(FoundSets(), /*advanced=*/true);
  if (!err) return qe6::RomajiIndex(std::move(cards));
  *world_.err << "Couldn't read the sets to tell whose romaji a miss is ("
              << qe6::Printable(err->message) << "): a miss says only what was typed.\n";
  return qe6::RomajiIndex();
}

std::optional<qe6::Deck> CardDealer::DueDeck() const {
  std::optional<qe6::Deck> deck = SwitchedOnDeck();
  if (!deck) return std::nullopt;
  std::optional<qe6::HistoryModel> history = ModelledHistory(*deck, "to tell what is due", "");
  if (!history) return std::nullopt;
  // Records and recalls come from the same history, in the same order, so the places in due can
  // index the deck.
  const qe6::DueCards due =
      qe6::DueCardsOf(history->records, qe6::RecallsNow(history->records, world_.clock->Now()));
  if (due.due.empty()) {
    // With no known card there is no next due time to tell, so due.first is looked at only in the
    // other branch.
    if (due.known == 0) {
      *world_.out << "Nothing is due: you have not answered any of the cards you play yet.\n";
    } else {
      const qe6::FlashCardT& next = *(*deck)[due.first];
      *world_.out << qe6::WrapWords("Nothing is due now; the next card falls due " +
                                    qe6::DueTimeText(qe6::LocalDateTime(due.first_due, 0)) +
                                    ": " + qe6::Printable(next.Character) + " of " +
                                    qe6::PrintableCell(next.Set) + ".")
                  << "\n";
    }
    return std::nullopt;
  }
  qe6::Deck review;
  // The review follows the order ReviewPlaces returns, not the order of the deck.
  for (size_t place : qe6::ReviewPlaces(due.due)) review.push_back((*deck)[place]);
  return review;
}

// Sets file even when reading fails, so that the caller can name it; it is empty when no table was
// found.
qe6::Result<qe6::LookAlikeGroups> CardDealer::LookAlikeTable(std::string* file) const {
  *file = qe6::DataFileToRead(state_.DataDir,
                              world_.installed_data ? world_.installed_data() : "",
                              qe6::kLookAlikesFile);
  if (file->empty()) return {.error = qe6::Error{"no look-alike table came with qe6"}};
  return qe6::ReadLookAlikes(*file);
}

std::optional<qe6::Deck> CardDealer::LookAlikeDrillDeck() const {
  // Cards of sets switched off are loaded as well, so mix-ups with them can be drilled. Only the
  // setting for advanced cards limits them.
  auto [cards, cards_err] = CardsOf(FoundSets(), state_.Settings.Advanced);
  if (cards_err) {
    say_set_file_error(*cards_err, *world_.err);
    return std::nullopt;
  }
  std::ostringstream messages;
  auto [history, err] = qe6::LoadHistory(state_.DataDir, cards, {.confusions = true}, messages,
                                         state_.FoldCache);
  // Tested before err, because an unread mistakes file costs only the mix-ups, while any other
  // error ends the drill.
  if (history.confusions_unread) {
    // The answers were read: the drill goes by the weakest cards.
    *world_.err << "qe6: couldn't read "
                << qe6::Printable(qe6::PathJoin({state_.DataDir, qe6::kMistakesFile})) << " ("
                << qe6::Printable(history.confusions_unread->message)
                << "): the drill goes by your weakest cards.\n";
  } else if (err) {
    *world_.err << "Couldn't read your answers for the drill (" << qe6::Printable(err->message)
                << ").\n";
    return std::nullopt;
  }
  if (history.sessions_unread) {
    // No recall: without mix-ups the weakest cards are taken in set order.
    *world_.err << "Couldn't read your sessions for the drill ("
                << qe6::Printable(history.sessions_unread->message)
                << "): without mix-ups, its cards come in set order.\n";
  }
  // Without a table the mix-ups alone make the drill.
  std::string table;
  const qe6::Result<qe6::LookAlikeGroups> groups = LookAlikeTable(&table);
  if (groups.error) {
    *world_.err << "qe6: couldn't read the look-alike table ("
                << qe6::Printable(groups.error->message)
                << "): the drill goes by your mix-ups alone.\n";
  }
  // For a learner who has mixed nothing up yet: the cards among them that a
  // game deals, those of the sets switched on, without the families off.
  const std::set<std::string> on_sets = enabled_set_names(for_play_);
  qe6::Deck on;
  std::copy_if(cards.begin(), cards.end(), std::back_inserter(on),
               [&](const qe6::CardRef& card) { return on_sets.count(card->Set) > 0; });
  drop_disabled_families(state_.Settings, &on);
  // Cards are matched by address: on was copied from cards, and both refer to the same card
  // objects.
  std::set<const qe6::FlashCardT*> dealt;
  for (const qe6::CardRef& card : on) dealt.insert(card.get());
  std::vector<bool> switched_on;
  // One flag for each entry of cards, in the same order; skipping one would shift all the flags
  // after it.
  for (const qe6::CardRef& card : cards) switched_on.push_back(dealt.count(card.get()) > 0);

  const qe6::LookAlikeDeck drill =
      qe6::LookAlikeDeckOf(cards, qe6::RecallsNow(history.records, world_.clock->Now()),
                           history.confusions, groups.value, switched_on);
  // Nothing switched on is a complaint only when the drill is empty too; a drill made from mix-ups
  // is dealt even then.
  if (drill.cards.empty() && on.empty()) {
    *world_.err << "You have not selected any sets!\n" << kHowToBegin;
    return std::nullopt;
  }
  if (drill.cards.empty()) {
    // The failed table is tested first, since its groups tell nothing when it was not read. After
    // that come a table without groups and, last, groups that match none of the player's cards.
    std::string why = "Nothing to drill yet: you have mixed nothing up, and ";
    if (groups.error) {
      why += "there is no look-alike table to go by";
    } else if (groups.value.empty()) {
      why += qe6::Printable(table) + " holds no group of look-alikes";
    } else {
      why += "no card of the sets you play has a look-alike";
    }
    *world_.out << qe6::WrapWords(why + ".") << "\n";
    return std::nullopt;
  }
  return drill.cards;
}

namespace {

// The path beside a set file: mine.json has mine.path.
std::string SetPathFile(std::string set_file) {
  // The length must exceed 5, so a file called just ".json" keeps its name. A name with another
  // ending is kept whole and the extension is added after it.
  if (set_file.size() > 5 && set_file.compare(set_file.size() - 5, 5, ".json") == 0)
    set_file.resize(set_file.size() - 5);
  return set_file + qe6::kSetPathExtension;
}

// True only when the system says there is no such entry. A file that exists but cannot be reached
// is not missing, so reading it goes ahead and the error is reported. With lstat a link counts as
// present even if its target is gone.
bool Missing(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string CardDealer::InstalledData() const {
  return world_.installed_data ? world_.installed_data() : "";
}

// Collects rows from the main path file first, then from those beside the set files, and joins
// them with the cards of all found sets. A null err makes failures silent; the result is nullopt
// either way.
std::optional<qe6::KanaPath> CardDealer::KanaPathNow(std::ostream* err) const {
  auto [cards, cards_err] = CardsOf(FoundSets(), /*advanced=*/true);
  if (cards_err) {
    if (err) say_set_file_error(*cards_err, *err);
    return std::nullopt;
  }
  std::set<std::string> sets;
  for (const qe6::CardRef& card : cards) sets.insert(card->Set);
  std::vector<qe6::PathRowText> rows;
  // Takes the rows of the path file `file`; false, having said why, when it
  // cannot be read. The path that came with qe6 names sets a learner may
  // not play: their rows are passed over in silence.
  const auto take = [&](const std::string& file, bool bundled) {
    auto [read, read_err] = qe6::ReadKanaPath(file);
    if (read_err) {
      if (err) {
        *err << "qe6: couldn't read the path of new kana (" << qe6::Printable(read_err->message)
             << "): \"learn new kana ->\" cannot be used until it is mended.\n";
      }
      return false;
    }
    for (qe6::PathRowText& row : read) {
      // Only bundled rows are filtered by set; a learner's own rows are all handed to KanaPathOf,
      // whatever set they name.
      if (!bundled || sets.count(row.set)) rows.push_back(std::move(row));
    }
    return true;
  };
  const std::string file = qe6::DataFileToRead(state_.DataDir, InstalledData(),
                                               qe6::kKanaPathFile);
  // Any file other than the one in the data directory counts as bundled. The flag is also true for
  // an empty name, but then nothing is read.
  const bool bundled = file != qe6::PathJoin({state_.DataDir, qe6::kKanaPathFile});
  // The learner's own path must be read; the bundled one may be missing.
  if (!file.empty() && !(bundled && Missing(file)) && !take(file, bundled)) return std::nullopt;
  // Then the path beside each set file of the learner's own, if it has one.
  std::set<std::string> files;
  for (const qe6::SetMetadata* set : FoundSets()) {
    // Several sets may live in one file; the path beside it is taken once, or its rows would come
    // twice.
    if (!files.insert(set->File).second) continue;
    const std::string file = SetPathFile(set->File);
    if (!Missing(file) && !take(file, /*bundled=*/false)) return std::nullopt;
  }
  return qe6::KanaPathOf(rows, cards);
}

// Returns the records along with the standing, so a caller needing both does not load the history
// again.
std::optional<std::pair<qe6::PathStanding, std::vector<qe6::CardRecordT>>> CardDealer::StandingOn(
    const qe6::KanaPath& path, const char* purpose) const {
  std::optional<qe6::HistoryModel> history = ModelledHistory(path.deck, purpose, "");
  if (!history) return std::nullopt;
  // Must come before the records are moved out in the return below.
  qe6::PathStanding standing = qe6::PathStandingOf(
      path, history->records, qe6::RecallsNow(history->records, world_.clock->Now()));
  return std::pair(std::move(standing), std::move(history->records));
}

std::optional<qe6::Deck> CardDealer::PathReviewDeck() const {
  std::optional<qe6::KanaPath> now = KanaPathNow(world_.err);
  if (!now) return std::nullopt;
  const auto stood = StandingOn(*now, "to tell what is due");
  if (!stood) return std::nullopt;
  const qe6::PathStanding& due = stood->first;
  if (due.due.empty()) {
    *world_.out << "Nothing is due among the rows you have learnt.\n";
    return std::nullopt;
  }
  qe6::Deck deck;
  // The places belong to now->deck, the deck the history was loaded for, and mean nothing in
  // another.
  for (size_t place : qe6::ReviewPlaces(due.due)) deck.push_back(now->deck[place]);
  return deck;
}

// Needs a row left to learn: standing.introduced must be a valid index into path.rows. With three
// rows introduced, rows[3], the fourth, gives the fresh cards.
LessonDeck CardDealer::LessonDeckOf(const qe6::KanaPath& path,
                                    const qe6::PathStanding& standing) const {
  LessonDeck lesson;
  for (size_t place : path.rows[standing.introduced]) lesson.fresh.push_back(path.deck[place]);
  // Takes at most kLessonDue cards from the front of the due list, in its order.
  for (size_t i = 0; i < standing.due.size() && i < kLessonDue; ++i)
    lesson.due.push_back(path.deck[standing.due[i].place]);
  return lesson;
}

// Boils the state of the path's input files down to one number, without parsing them. Two calls
// agree when the names, their order and the stamps are the same.
uint64_t CardDealer::PathInputs() const {
  // Each file the path is made from, or its absence: the learner's path,
  // the bundled one, each set file and the path beside it.
  std::string stamps;
  const auto add = [&](const std::string& file) {
    stamps += file;
    // A file without a stamp adds only its name, so its appearing or vanishing changes the text.
    if (const std::optional<qe6::FileStamp> s = qe6::StampOf(file)) {
      for (int64_t field : {static_cast<int64_t>(s->device), static_cast<int64_t>(s->inode),
                            s->size, s->modified_ns, s->changed_ns,
                            static_cast<int64_t>(s->tail_hash)}) {
        // The space keeps neighbouring fields apart: 1 and 23 must not read like 12 and 3.
        stamps += ' ';
        stamps += std::to_string(field);
      }
    }
    stamps += '\n';
  };
  add(qe6::PathJoin({state_.DataDir, qe6::kKanaPathFile}));
  if (const std::string installed = InstalledData(); !installed.empty())
    add(qe6::PathJoin({installed, qe6::kKanaPathFile}));
  for (const qe6::SetMetadata* set : FoundSets()) {
    add(set->File);
    // Added even when no such file exists, so that a path file created later is noticed.
    add(SetPathFile(set->File));
  }
  return qe6::Fnv1a64(stamps);
}

}  // namespace qe6game

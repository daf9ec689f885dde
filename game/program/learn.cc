// "learn new kana": the path a beginner learns the kana by, a row at a
// time; its menu, its lessons and the line it adds at start-up.

#include <ostream>
#include <sstream>

#include "game/games/play.h"
#include "game/program/qe6game.h"
#include "qe6/model/due.h"
#include "qe6/model/memory.h"
#include "qe6/model/path_line.h"
#include "qe6/store/fold_cache.h"
#include "qe6/screens/kana_path.h"
#include "qe6/store/path.h"
#include "qe6/text/utf8.h"

namespace qe6game {
namespace {

// The ids of the entries of the menu of "learn new kana" and of a lesson,
// beside "back to main".
constexpr int64_t kLearnRow = 0;
constexpr int64_t kReviewRows = 2;
constexpr int64_t kStartDrill = 0;

}  // namespace

Exit Program::LearnNewKana(int64_t* next_menu) {
  for (;;) {
    const std::optional<qe6::KanaPath> path = dealer.KanaPathNow(world.err);
    if (!path) return std::nullopt;
    if (!path_told) {
      for (const std::string& line : qe6::PathUnknownLines(*path)) *world.err << line << "\n";
      path_told = true;
    }
    std::ostream& out = *world.out;
    if (path->rows.empty()) {
      out << qe6::PathWhereText(*path, {}) << "\n";
      return std::nullopt;
    }
    const qe6::PathLineStamps stamps = qe6::StampPathLine(state.DataDir);
    std::optional<std::pair<qe6::PathStanding, std::vector<qe6::CardRecordT>>> stood =
        dealer.StandingOn(*path, "to tell where you stand on the path");
    if (!stood) return std::nullopt;
    const qe6::PathStanding& standing = stood->first;
    // What start-up says from now on.
    qe6::CachePathLine(state.FoldCache, state.DataDir, dealer.PathInputs(), stamps,
                       qe6::PathLineOf(*path, standing, stood->second));
    out << qe6::PathWhereText(*path, standing) << "\n";
    if (const std::string rule = qe6::PathRuleText(*path, standing); !rule.empty())
      out << rule << "\n";

    const bool complete = standing.complete(*path);
    std::string next = "learn the next row anyway ->";
    if (!complete && standing.open) {
      const qe6::FlashCardT& first = *path->deck[path->rows[standing.introduced].front()];
      next = "learn row " + qe6::Printable(first.Character) + " ->";
    }
    orrel::OptionMenu learn = MenuEntry(kLearnRow, next);
    orrel::OptionMenu review = MenuEntry(kReviewRows, "review what is due ->");
    std::vector<orrel::OptionMenu*> entries;
    if (!complete) entries.push_back(&learn);
    entries.push_back(&review);
    entries.push_back(&menus.ACTN_BACK_TO_MAIN);
    const std::optional<int64_t> chosen = choose_entry("learn new kana", entries, terminal);
    if (!chosen) return EndOfInput();
    if (*chosen == kLearnRow) {
      if (Exit status = PlayLesson(*path, standing)) return status;
      continue;  // back here, after a lesson saved with infini-practice on or none played
    }
    if (*chosen != kReviewRows) return std::nullopt;
    if (standing.due.empty()) {
      out << (standing.introduced == 0 ? "Nothing is due: you have not learnt a row yet.\n"
                                       : "Nothing is due among the rows you have learnt.\n");
      continue;
    }
    // The review of the rows learnt, as the review of what is due plays.
    return PlayGame(APP_GAME_TIME_TRIAL, next_menu, [this] { return dealer.PathReviewDeck(); });
  }
}

Exit Program::PlayLesson(const qe6::KanaPath& path, const qe6::PathStanding& standing) {
  std::ostream& out = *world.out;
  std::vector<const qe6::FlashCardT*> met;
  for (size_t r = 0; r < standing.introduced; ++r) {
    for (size_t place : path.rows[r]) met.push_back(path.deck[place].get());
  }
  // A table that cannot be read leaves the hints out: the lesson goes on.
  std::string table;
  const qe6::Result<qe6::LookAlikeGroups> groups = dealer.LookAlikeTable(&table);
  clear_screen(world);
  out << "New kana, row " << standing.introduced + 1 << " of " << path.rows.size() << ":\n";
  const LessonDeck lesson = dealer.LessonDeckOf(path, standing);
  for (const qe6::CardRef& card : lesson.fresh) {
    int64_t face = card_face(state.Settings, *world.random);
    out << card_text(state, *card, world.TerminalRows(), &face);
    // "shi (or si)", "ji (or di, zi)"
    std::string romaji;
    for (size_t i = 0; i < card->Valid.size(); ++i) {
      if (i > 0) romaji += i == 1 ? " (or " : ", ";
      romaji += qe6::Printable(card->Valid[i]);
    }
    if (card->Valid.size() > 1) romaji += ")";
    out << "\tromaji: " << romaji << "\n";
    for (const std::string& line :
         qe6::LookAlikeHintLines(qe6::LookAlikeHintsFor(*card, met, groups.value)))
      out << line << "\n";
    met.push_back(card.get());
  }
  orrel::OptionMenu start = MenuEntry(kStartDrill, "start the drill ->");
  const std::optional<int64_t> chosen =
      choose_entry("lesson", {&start, &menus.ACTN_BACK_TO_MAIN}, terminal);
  if (!chosen) return EndOfInput();
  if (*chosen != kStartDrill) return std::nullopt;
  const Round round = PlayRound(APP_GAME_TIME_TRIAL, nullptr, &lesson);
  // With infini-practice a saved lesson leads back to the path's menu.
  if (round.saved && state.Settings.InfiniPractice) return std::nullopt;
  return round.status;
}

void Program::SayPathAtStartUp(const qe6::FoldCachePart& reading) {
  if (!reading.kept()) return;
  qe6::CachedPathLine cached = qe6::CachedPathLineOf(reading, state.DataDir);
  if (!cached.kept) return;  // the path was never opened here
  const uint64_t inputs = dealer.PathInputs();
  if (!cached.line || cached.inputs != inputs) {
    // Made anew from the cache's fold of the path's cards and what was
    // appended since; left out when the cache has no such fold.
    const qe6::PathLineStamps stamps = qe6::StampPathLine(state.DataDir);
    const std::optional<qe6::KanaPath> path = dealer.KanaPathNow(nullptr);
    if (!path) return;
    std::ostringstream quiet;
    auto [history, err] = qe6::LoadHistory(state.DataDir, path->deck,
                                            {.only_with_memory = true, .cache_only = true},
                                            quiet, state.FoldCache);
    if (err || history.sessions_unread) return;
    const qe6::PathStanding standing = qe6::PathStandingOf(
        *path, history.records, qe6::RecallsNow(history.records, world.clock->Now()));
    cached.line = qe6::PathLineOf(*path, standing, history.records);
    qe6::CachePathLine(state.FoldCache, state.DataDir, inputs, stamps, *cached.line);
  }
  *world.out << qe6::PathStartupText(*cached.line, world.clock->Now()) << "\n";
}

}  // namespace qe6game

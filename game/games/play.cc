#include "game/games/play.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <utility>

#include "qe6/screens/miss_line.h"
#include "qe6/screens/report.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"

namespace qe6game {

using qe6::COLOURS;
using qe6::RESULT_FORMAT;

void clear_screen(std::ostream& out) { out << "\033[H\033[2J"; }

void clear_screen(const World& world) {
  if (world.clears_screen) {
    clear_screen(*world.out);
  } else {
    *world.out << "\n";
  }
}

namespace {

// A uniform shuffle in place (Fisher-Yates).
void shuffle_deck(qe6::Deck& deck, Random& random) {
  for (size_t i = deck.size(); i-- > 1;) std::swap(deck[i], deck[random.Uniform(i + 1)]);
}

// Writes before + k + " seconds...\r" for k = 5 down to 1, a second apart;
// the last one says "second", with a blank where the "." of the longer line
// before it stood. What was typed meanwhile is dropped at its end.
void count_down(const char* before, const World& world) {
  for (int k = 5; k >= 1; --k) {
    *world.out << before << k << (k == 1 ? " second... \r" : " seconds...\r");
    world.out->flush();  // the line must show before we sleep
    world.sleeper->Sleep(qe6::kSecond);
  }
  world.DiscardTypedAhead();
}

// The screen before the first card: the counters at zero and the countdown,
// then a cleared screen.
void start_screen(int64_t size, const World& world) {
  std::ostream& out = *world.out;
  clear_screen(world);
  out << "\n" << (world.colours ? "0 / " + std::to_string(size) + "\n0 / " +
                                        std::to_string(size) + "\n"
                                  : qe6::ResultCounters(0, 0, size, false));
  count_down(" Starting in ", world);
  clear_screen(world);
  out << "\n";
}

}  // namespace

int64_t begin_game(qe6::ApplicationStateT& state, qe6::Deck& deck, const World& world,
                   bool shuffle) {
  if (shuffle) shuffle_deck(deck, *world.random);
  const int64_t size = static_cast<int64_t>(deck.size());
  start_screen(size, world);
  state.Session.Start = world.clock->Now();
  return size;
}

namespace {

// The sizes of the drawings of `set_dir` (its directories named by a
// number) below `below`, largest first.
std::vector<int64_t> SmallerArtSizes(const std::string& set_dir, int64_t below) {
  std::vector<int64_t> sizes;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(set_dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    int64_t size;
    if (qe6::ParseInt64(it->path().filename().string(), &size) && size > 0 && size < below)
      sizes.push_back(size);
  }
  std::sort(sizes.rbegin(), sizes.rend());
  return sizes;
}

}  // namespace

int64_t card_face(const qe6::ApplicationSettingsT& settings, Random& random) {
  if (settings.AsciiArt == 0) return qe6::kTypefaceGothic;
  if (settings.Typeface == qe6::kTypefaceMixed)
    return static_cast<int64_t>(random.Uniform(qe6::kTypefaceMixed));
  return settings.Typeface;
}

namespace {

// The sizes of drawing card_text tries, largest first: the chosen one, or
// on a terminal of `rows` rows too short for it the smaller ones of
// `art_dir` that fit.
std::vector<int64_t> SizesToTry(const std::string& art_dir, int64_t chosen, int rows) {
  if (rows <= 0 || chosen <= rows - kRowsBesideArt) return {chosen};
  // The top of the drawing would scroll away: a smaller one, if it fits.
  std::vector<int64_t> sizes;
  for (int64_t size : SmallerArtSizes(art_dir, chosen)) {
    if (size <= rows - kRowsBesideArt) sizes.push_back(size);
  }
  return sizes;
}

std::string ArtText(const std::string& art) {
  std::string text = "\n";
  text += qe6::PrintableLines(art);
  return text += "\n";
}

}  // namespace

std::string card_text(const qe6::ApplicationStateT& state, qe6::FlashCardT& card, int rows,
                      int64_t* face) {
  const std::string character = "\t** " + qe6::Printable(card.Character) + " **\n";
  if (state.Settings.AsciiArt == 0) return character;
  const int64_t chosen = state.Settings.AsciiArt;
  const std::string sets_dir = qe6::SetsDirectoryOf(state.DataDir, state.SetsDir);
  // A face other than gothic without its drawing falls back to the gothic
  // one.
  if (qe6::IsFaceBesideGothic(*face)) {
    const std::string art_dir =
        qe6::FaceArtDirectory(sets_dir, card.Set, qe6::kTypefaceNames[*face]);
    for (int64_t size : SizesToTry(art_dir, chosen, rows)) {
      if (!qe6::SetsLoadArtFromString(card, art_dir, size))
        return ArtText(card.DisplayArt.AvailableArt->at(size));
    }
  }
  *face = qe6::kTypefaceGothic;
  const std::string art_dir = qe6::PathJoin({sets_dir, card.Set});
  const std::vector<int64_t> sizes = SizesToTry(art_dir, chosen, rows);
  for (int64_t size : sizes) {
    const bool found = !qe6::SetsLoadArtFromString(card, art_dir, size);
    if (!found && size != chosen) continue;
    // The chosen size falls back to the character, as it always has.
    std::string art;
    if (const auto& store = card.DisplayArt.AvailableArt) {
      auto it = store->find(size);
      if (it != store->end()) art = it->second;
    }
    return ArtText(art);
  }
  return character;
}

AnswerPrompt::AnswerPrompt(orrel::Terminal* terminal)
    : prompt{.Id = 0, .Title = "", .Text = "", .Strip = true, .Retry = false,
             .RegexMatch = "", .WordLimit = 1},
      handler(orrel::NewInputHandler(terminal)) {
  (void)handler->RegisterMenu(&prompt);  // a fresh handler: cannot conflict
}

std::optional<CardAnswer> ask_card(AnswerPrompt& answer, const qe6::FlashCardT& card, bool last,
                                   const World& world) {
  answer.prompt.RegexMatch = qe6::AnswerPattern(card);
  auto [input, err] = answer.handler->ExecuteMenu(0, qe6::PS1);
  if (err && err->Code == orrel::END_OF_INPUT) return std::nullopt;
  if (last && world.signals) world.signals->Hold();
  return CardAnswer{answer.handler->LastLine(), !err};
}

void record_answer(qe6::TimeTrialT& trial, const qe6::CardRef& card, qe6::Duration took,
                   const CardAnswer& given, int64_t face) {
  qe6::TimeTrialResultT& result = trial.Results[card.get()];
  result.Character = card;
  result.Duration = took;
  result.Result = given.right;
  result.Input = given.typed;
  result.Face = face;
  ++(given.right ? trial.Success : trial.Failure);
}

void show_verdict(const CardAnswer& answer, const qe6::FlashCardT& card,
                  const qe6::RomajiIndex& index, const World& world) {
  std::ostream& out = *world.out;
  const std::string& clear = COLOURS.at("CLEAR");
  clear_screen(world);
  if (answer.right) {
    out << "\t" << RESULT_FORMAT.at(true) << "はい!" << clear << "\n";
    return;
  }
  out << "\t" << RESULT_FORMAT.at(false) << "いいえ..." << clear
      << "\nValid romaji for ** " << qe6::Printable(card.Character) << " ** :\n";
  for (const std::string& romaji : card.Valid) out << "\t" << qe6::Printable(romaji) << "\n";
  out << qe6::MissLine(answer.typed, card, index) << "\n";
  count_down(" Try another one in ", world);
  clear_screen(world);
  out << "\n";
}

}  // namespace qe6game

#include "game/time_trial.h"

#include <ostream>
#include <utility>

#include "qe6/qe6colours_unix.h"
#include "qe6/qe6path.h"
#include "qe6/qe6sets.h"
#include "qe6/qe6text.h"

namespace qe6game {

using qe6::COLOURS;
using qe6::RESULT_FORMAT;

namespace {

// Writes before + k + after for k = 5 down to 1, a second apart.
void CountDown(const char* before, const char* after, const World& world) {
  for (int k = 5; k >= 1; --k) {
    *world.out << before << k << after;
    world.out->flush();  // the line must show before we sleep
    world.sleeper->Sleep(qe6::kSecond);
  }
}

}  // namespace

std::string answer_pattern(const qe6::FlashCardT& card) {
  std::string pattern = "^(";
  for (const std::string& romaji : card.Valid) pattern += romaji + "|";
  if (pattern.back() == '|') pattern.pop_back();
  return pattern + ")+$";
}

bool game_time_trial(qe6::ApplicationStateT& state, qe6::Deck& set,
                     const World& world, orrel::Terminal& terminal, bool shuffle) {
  std::ostream& out = *world.out;
  qe6::TimeTrialT& trial = state.TimeTrial;
  // A second game in one run reports and saves only its own answers.
  trial.Success = trial.Failure = trial.Total = 0;
  trial.Results.clear();

  auto handler = orrel::NewInputHandler(&terminal);
  orrel::InputMenu prompt{.Id = 0, .Title = "", .Text = "", .Strip = true,
                          .Retry = false, .RegexMatch = "", .WordLimit = 1};
  (void)handler->RegisterMenu(&prompt);  // a fresh handler: cannot conflict
  trial.Session = state.Session.Id;

  for (size_t i = set.size(); shuffle && i-- > 1;) {
    std::swap(set[i], set[world.random->Uniform(i + 1)]);
  }
  const int64_t size = static_cast<int64_t>(set.size());
  clear_screen(out);
  out << "\n0 / " << size << "\n0 / " << size << "\n";
  CountDown(" Starting in ", " seconds...\r", world);
  clear_screen(out);
  out << "\n";
  trial.Total = size;
  state.Session.Start = world.clock->Now();

  const std::string& clear = COLOURS.at("CLEAR");
  for (const qe6::CardRef& card : set) {
    qe6::TimeTrialResultT result;
    const qe6::DateTime start = world.clock->Now();
    prompt.Title = RESULT_FORMAT.at(true) + std::to_string(trial.Success) + clear +
                   " / " + std::to_string(size) + "\n" + RESULT_FORMAT.at(false) +
                   std::to_string(trial.Failure) + clear + " / " +
                   std::to_string(size) + "\n";
    if (state.Settings.AsciiArt == 0) {
      prompt.Text = "\t** " + qe6::Printable(card->Character) + " **\n";
    } else {
      const int64_t art_size = state.Settings.AsciiArt;
      const std::string art_dir = qe6::PathJoin({state.DataDir, "sets", card->Set});
      (void)qe6::SetsLoadArtFromString(*card, art_dir, art_size);  // falls back
      std::string art;
      if (const auto& store = card->DisplayArt.AvailableArt) {
        auto it = store->find(art_size);
        if (it != store->end()) art = it->second;
      }
      prompt.Text = "\n" + qe6::Printable(art) + "\n";
    }
    prompt.RegexMatch = answer_pattern(*card);

    auto [answer, err] = handler->ExecuteMenu(0, qe6::PS1);
    if (err && err->Code == orrel::END_OF_INPUT) return false;
    // The game is complete: from here until it is saved, closing the
    // window must not lose it.
    if (world.signals && &card == &set.back()) world.signals->Hold();
    result.Character = card;
    result.Duration = qe6::Sub(world.clock->Now(), start);
    result.Result = !err;
    result.Input = answer;
    trial.Results[card.get()] = result;
    clear_screen(out);
    if (result.Result) {
      out << "\t" << RESULT_FORMAT.at(true) << "はい!" << clear << "\n";
      ++trial.Success;
      continue;
    }
    out << "\t" << RESULT_FORMAT.at(false) << "いいえ..." << clear
        << "\nValid romaji for ** " << qe6::Printable(card->Character) << " ** :\n";
    for (const std::string& romaji : card->Valid)
      out << "\t" << qe6::Printable(romaji) << "\n";
    CountDown(" Try another one in ", " seconds...\r", world);
    clear_screen(out);
    out << "\n";
    ++trial.Failure;
  }
  state.Session.End = world.clock->Now();
  return true;
}

}  // namespace qe6game

#include "game/deck.h"

#include <set>
#include <string>

#include "qe6/qe6sets.h"

namespace qe6game {

qe6::Result<qe6::Deck> create_phonetic_set(
    const qe6::ApplicationSettingsT& settings,
    const std::map<int64_t, qe6::SetMetadata*>& target_sets) {
  std::set<std::string> files;
  std::set<std::string> wanted;
  for (const auto& [id, set] : target_sets) {
    if (!set->Enabled) continue;
    files.insert(set->File);
    wanted.insert(set->Name);
  }
  qe6::Deck deck;
  for (const std::string& file : files) {
    auto [sets, err] = qe6::SetsLoadFromJSON(file);
    if (err) return {.error = err};
    // Names and files are matched separately: a wanted name takes its set
    // from every file that is read.
    for (auto& [name, cards] : sets) {
      if (!wanted.count(name)) continue;
      for (qe6::CardRef& card : cards) {
        if (card->Advanced && !settings.Advanced) continue;
        deck.push_back(std::move(card));
      }
    }
  }
  return {.value = std::move(deck)};
}

}  // namespace qe6game

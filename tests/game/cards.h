// Cards made up for tests of decks and families.

#ifndef TESTS_GAME_CARDS_H_
#define TESTS_GAME_CARDS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "qe6/qe6types.h"

namespace qe6game {

// Card `id` of `set` in `family`, shown as its set's name and its id.
inline qe6::CardRef Card(int64_t id, const std::string& set, const std::string& family) {
  auto card = std::make_shared<qe6::FlashCardT>();
  card->Id = id;
  card->Set = set;
  card->Family = family;
  card->Character = set + std::to_string(id);
  return card;
}

}  // namespace qe6game

#endif  // TESTS_GAME_CARDS_H_

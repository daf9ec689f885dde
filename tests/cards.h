// Cards made up for the tests.

#ifndef TESTS_CARDS_H_
#define TESTS_CARDS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qe6/store/qe6types.h"

namespace qe6 {

// Card `id` of `set`, shown as `character`, accepting `valid`, in `family`.
inline CardRef Card(const std::string& set, int64_t id, const std::string& character,
                    std::vector<std::string> valid = {}, const std::string& family = "") {
  auto card = std::make_shared<FlashCardT>();
  card->Set = set;
  card->Id = id;
  card->Character = character;
  card->Valid = std::move(valid);
  card->Family = family;
  return card;
}

}  // namespace qe6

#endif  // TESTS_CARDS_H_

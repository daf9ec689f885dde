// Cards made up for the tests of the core.

#ifndef TESTS_QE6_CARDS_H_
#define TESTS_QE6_CARDS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qe6/qe6types.h"

namespace qe6 {

// Card `id` of `set`, shown as `character`, accepting `valid`.
inline CardRef Card(const std::string& set, int64_t id, const std::string& character,
                    std::vector<std::string> valid = {}) {
  auto card = std::make_shared<FlashCardT>();
  card->Set = set;
  card->Id = id;
  card->Character = character;
  card->Valid = std::move(valid);
  return card;
}

}  // namespace qe6

#endif  // TESTS_QE6_CARDS_H_

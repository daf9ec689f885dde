// The deck of a drill of look-alikes: the cards a learner mixes up, each
// with the kana that look like it, so that ツ is asked beside シ.

#ifndef QE6_MODEL_LOOK_ALIKE_DECK_H_
#define QE6_MODEL_LOOK_ALIKE_DECK_H_

#include <vector>

#include "qe6/model/confusions.h"
#include "qe6/store/look_alikes.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

// How many of the mix-ups that come up most a drill takes; and without
// any, how many of the weakest cards.
inline constexpr size_t kDrillMixUps = 10;
inline constexpr size_t kDrillWeakest = 5;

struct LookAlikeDeck {
  Deck cards;  // each card once, not yet shuffled
  bool from_mix_ups = false;
};

// The drill over `cards` (every card of the discovered sets, with their
// `recall` now by place, -1 when not known): the cards of the kDrillMixUps pairs of `pairs` that
// come up most, the card shown and every card that takes the text typed (as
// the overview lists them); with no pair, the kDrillWeakest cards that
// `switched_on` (by place) and that have a look-alike, the lowest recall
// first, then in deck order. Each with the cards whose character is
// in a group of `groups` with its own.
LookAlikeDeck LookAlikeDeckOf(const Deck& cards, const std::vector<double>& recall,
                              const std::vector<Confusion>& pairs,
                              const LookAlikeGroups& groups,
                              const std::vector<bool>& switched_on);

}  // namespace qe6

#endif  // QE6_MODEL_LOOK_ALIKE_DECK_H_

// The real world's random source.

#include <random>

#include "game/qe6game.h"

namespace qe6game {

struct SystemRandom::Impl {
  std::mt19937_64 engine;
};

SystemRandom::SystemRandom() : impl_(std::make_unique<Impl>()) {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  impl_->engine.seed(seed);
}

SystemRandom::~SystemRandom() = default;

uint64_t SystemRandom::Uniform(uint64_t n) {
  // The distribution includes its upper bound, hence n - 1: Uniform(6) gives 0 to 5. With n = 0
  // the subtraction would wrap to the largest 64-bit value.
  return std::uniform_int_distribution<uint64_t>(0, n - 1)(impl_->engine);
}

}  // namespace qe6game

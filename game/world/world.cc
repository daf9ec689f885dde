// The real world's random source and signals.

#include <signal.h>

#include <random>

#include "game/world/world.h"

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
  return std::uniform_int_distribution<uint64_t>(0, n - 1)(impl_->engine);
}

namespace {

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void SystemSignals::Hold() {
  const sigset_t set = EndingSignals();
  (void)sigprocmask(SIG_BLOCK, &set, nullptr);
}

void SystemSignals::Release() {
  // A pending one is delivered here and, with its default action, ends the
  // program with its status.
  const sigset_t set = EndingSignals();
  (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace qe6game

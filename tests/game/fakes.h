// A fake world for driving the program in tests: scripted input, captured
// output, a clock that moves only when told, a sleeper that only counts.

#ifndef TESTS_GAME_FAKES_H_
#define TESTS_GAME_FAKES_H_

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/world.h"
#include "qe6/text/datetime.h"

namespace qe6game {

// Every reading is `step` after the one before; sleeping moves it too.
class FakeClock : public qe6::Clock {
 public:
  qe6::DateTime Now() override {
    qe6::DateTime t = qe6::LocalDateTime(1772384820 + mono_ / qe6::kSecond,
                                         static_cast<int32_t>(mono_ % qe6::kSecond));
    t.Monotonic = mono_;
    mono_ += step;
    return t;
  }
  qe6::Duration step = 250 * qe6::kMillisecond;
  int64_t mono_ = 0;
};

class FakeSleeper : public qe6::Sleeper {
 public:
  explicit FakeSleeper(FakeClock* clock) : clock_(clock) {}
  void Sleep(qe6::Duration d) override {
    ++sleeps;
    slept.push_back(d);
    clock_->mono_ += d;
  }
  int sleeps = 0;
  std::vector<qe6::Duration> slept;

 private:
  FakeClock* clock_;
};

// Hands out the given numbers in turn (each taken modulo n), then zeros.
class FakeRandom : public Random {
 public:
  uint64_t Uniform(uint64_t n) override {
    if (picks.empty()) return 0;
    uint64_t v = picks.front() % n;
    picks.pop_front();
    return v;
  }
  std::deque<uint64_t> picks;
};

struct FakeWorld {
  explicit FakeWorld(const std::string& input) : in(input), sleeper(&clock) {
    world.in = &in;
    world.out = &out;
    world.err = &err;
    world.clock = &clock;
    world.sleeper = &sleeper;
    world.random = &random;
  }
  std::istringstream in;
  std::ostringstream out, err;
  FakeClock clock;
  FakeSleeper sleeper;
  FakeRandom random;
  World world;
};

}  // namespace qe6game

#endif  // TESTS_GAME_FAKES_H_

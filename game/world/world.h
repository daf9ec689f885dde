// Everything of the outside world the program touches, as parameters: the
// terminal's streams, the clock, the sleeper, the random source, the
// signals and the terminal's size. main wires in the real ones; tests give
// their own.

#ifndef GAME_WORLD_WORLD_H_
#define GAME_WORLD_WORLD_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "qe6/store/lock.h"
#include "qe6/text/datetime.h"

namespace qe6game {

// A uniform random source. Tests give a fixed one.
class Random {
 public:
  virtual ~Random() = default;
  // A number in [0, n); n > 0.
  virtual uint64_t Uniform(uint64_t n) = 0;
};

// Seeded differently on every run.
class SystemRandom : public Random {
 public:
  SystemRandom();
  ~SystemRandom() override;
  uint64_t Uniform(uint64_t n) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The signals that end the program (SIGINT, SIGTERM, SIGHUP), held while a
// finished game is saved so that closing the window cannot lose it.
class Signals {
 public:
  virtual ~Signals() = default;
  virtual void Hold() = 0;
  // Lets held signals go: one that arrived meanwhile ends the program now.
  virtual void Release() = 0;
};

class SystemSignals : public Signals {
 public:
  void Hold() override;
  void Release() override;
};

// Signals held from the first Hold until the end of its scope, whichever
// way the scope is left: a round holds them from its last answer (the game
// calls Hold) until its save has ended. Release waits for the scope.
class ScopedSignalHold : public Signals {
 public:
  explicit ScopedSignalHold(Signals* signals) : signals_(signals) {}
  ~ScopedSignalHold() override {
    if (held_) signals_->Release();
  }
  ScopedSignalHold(const ScopedSignalHold&) = delete;
  ScopedSignalHold& operator=(const ScopedSignalHold&) = delete;

  void Hold() override {
    if (signals_ && !held_) signals_->Hold();
    held_ = signals_ != nullptr;
  }
  void Release() override {}

 private:
  Signals* signals_;
  bool held_ = false;
};

// Everything of the outside world the program touches.
struct World {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  qe6::Clock* clock = nullptr;
  qe6::Sleeper* sleeper = nullptr;
  Random* random = nullptr;
  Signals* signals = nullptr;  // none: signals are never held
  // The rows of the terminal the output goes to; 0 when it is no terminal
  // or does not say. None: 0.
  std::function<int()> terminal_rows;

  int TerminalRows() const { return terminal_rows ? terminal_rows() : 0; }
  // Drops what was typed and not yet read: on a terminal, lines typed
  // during a pause must not answer the card that follows it. None (a pipe,
  // a test): the input is read as it comes.
  std::function<void()> discard_typed_ahead;

  void DiscardTypedAhead() const {
    if (discard_typed_ahead) discard_typed_ahead();
  }
  // Whether the output shows colours. Without, right and wrong are told
  // apart by words and marks as well.
  bool colours = true;
  // Whether the output clears its screen between cards: a terminal that is
  // not dumb, or where CLICOLOR_FORCE asks for a terminal's sequences.
  bool clears_screen = true;
  std::optional<std::string> home;  // HOME; absent when unset
  std::optional<std::string> xdg_data_home;  // XDG_DATA_HOME; absent when unset
  std::optional<std::string> xdg_cache_home;  // XDG_CACHE_HOME; absent when unset
  // XDG_DATA_DIRS ("" when unset): where bundled sets are looked for when
  // the data directory has none. Absent: nowhere.
  std::optional<std::string> xdg_data_dirs;
  // The directory the data that came with qe6 is installed in (the
  // look-alike table, the kana path), for a data directory without its
  // own; asked only when a file of it is needed. None or "": nowhere.
  std::function<std::string()> installed_data;
};

// How the program waits for the lock of the statistics files while another
// qe6 holds it: said after a second, given up after half a minute (a save
// waits on regardless).
inline qe6::LockWait LockWaitOf(const World& world) {
  qe6::LockWait wait;
  wait.clock = world.clock;
  wait.sleeper = world.sleeper;
  wait.err = world.err;
  wait.give_up = 30 * qe6::kSecond;
  return wait;
}

}  // namespace qe6game

#endif  // GAME_WORLD_WORLD_H_

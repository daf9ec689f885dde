// The lock of the statistics files: every change to the data directory
// (a save, a repair, a settings change) happens under one exclusive lock,
// "qe6.lock" in the data directory, so that several qe6 at once never mix
// their writes.

#ifndef QE6_STORE_LOCK_H_
#define QE6_STORE_LOCK_H_

#include <optional>
#include <ostream>
#include <string>

#include "qe6/text/datetime.h"
#include "qe6/text/result.h"

namespace qe6 {

inline constexpr char kLockFile[] = "qe6.lock";

// How to wait for the lock while another qe6 holds it (a save under way, or
// a qe6 stopped half-way through one). After a second the wait is said once
// on `err`, with `why`; after `give_up`, when there is one, the lock is
// given up. Without a clock and a sleeper it waits in silence, for ever.
struct LockWait {
  Clock* clock = nullptr;
  Sleeper* sleeper = nullptr;
  std::ostream* err = nullptr;
  std::string why;  // what waits: "this game is saved as soon as it does"
  std::optional<Duration> give_up;
};

inline constexpr Duration kLockPoll = 50 * kMillisecond;
inline constexpr Duration kLockSayAfter = kSecond;

// Holds the lock of the statistics files in `data_dir` from construction
// to destruction. held() is false when the lock file could not be opened or
// locked, as in a read-only directory, or the wait was given up: nothing
// may be changed then, and error() says why. A lock file that may only be
// read (made by a qe6 run as another user) still locks.
class StatisticsLock {
 public:
  StatisticsLock(const std::string& data_dir, const LockWait& wait);
  ~StatisticsLock();
  StatisticsLock(const StatisticsLock&) = delete;
  StatisticsLock& operator=(const StatisticsLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const MaybeError& error() const { return error_; }
  // Whether the wait was given up (the lock file itself was fine).
  bool gave_up() const { return gave_up_; }

 private:
  int fd_ = -1;
  MaybeError error_;
  bool gave_up_ = false;
};

}  // namespace qe6

#endif  // QE6_STORE_LOCK_H_

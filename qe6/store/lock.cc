#include "qe6/store/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "qe6/store/path.h"
#include "qe6/text/utf8.h"

namespace qe6 {

StatisticsLock::StatisticsLock(const std::string& data_dir, const LockWait& wait) {
  const std::string path = PathJoin({data_dir, kLockFile});
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  // flock needs no write access: a lock file left by a qe6 run as another
  // user (under sudo, say) still serves, read-only.
  if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int refused = errno;
    fd_ = open(path.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0 && errno == ENOENT) errno = refused;  // why it could not be made
  }
  if (fd_ < 0) {
    error_ = ErrnoError("lock", path);
    return;
  }
  std::optional<DateTime> start;
  bool said = false;
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (wait.clock == nullptr || wait.sleeper == nullptr) {
      // Nothing to wait with: block.
      int locked;
      do {
        locked = flock(fd_, LOCK_EX);
      } while (locked != 0 && errno == EINTR);
      if (locked == 0) return;
      break;
    }
    if (!start) start = wait.clock->Now();
    const Duration waited = Sub(wait.clock->Now(), *start);
    if (wait.give_up && waited >= *wait.give_up) {
      gave_up_ = true;
      break;
    }
    if (!said && waited >= kLockSayAfter && wait.err) {
      *wait.err << "qe6: waiting for another qe6 to let go of " << Printable(path)
                << (wait.why.empty() ? "" : ": ") << wait.why << "\n";
      wait.err->flush();
      said = true;
    }
    wait.sleeper->Sleep(kLockPoll);
  }
  error_ = gave_up_ ? Error{"another qe6 held " + path + " for " +
                            DurationText(*wait.give_up)}
                    : ErrnoError("lock", path);
  close(fd_);
  fd_ = -1;
}

StatisticsLock::~StatisticsLock() {
  if (fd_ >= 0) close(fd_);  // lets the lock go
}

}  // namespace qe6

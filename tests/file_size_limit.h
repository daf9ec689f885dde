// A cap on the size of the files this process, and what it starts, may
// write: a write past it fails as on a full disk or over a quota.

#ifndef TESTS_FILE_SIZE_LIMIT_H_
#define TESTS_FILE_SIZE_LIMIT_H_

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
 public:
  // With `ignore_signal`, SIGXFSZ is ignored in this process, as qe6 does,
  // so that the write fails instead of ending the test. Leave it off where
  // the cap is for a program this process starts: that program must ignore
  // the signal itself.
  FileSizeLimit(rlim_t bytes, bool ignore_signal) {
    if (ignore_signal) signal(SIGXFSZ, SIG_IGN);
    set_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    set_ = set_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (set_) setrlimit(RLIMIT_FSIZE, &old_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool set() const { return set_; }

 private:
  rlimit old_;
  bool set_ = false;
};

#endif  // TESTS_FILE_SIZE_LIMIT_H_

// Preloaded into the qe6 that the end-to-end tests run (never into qe6
// itself): every sleep returns at once, so that the tests do not wait out
// the real countdowns of the games. The program is otherwise untouched.

#include <time.h>

extern "C" int nanosleep(const struct timespec*, struct timespec* remaining) {
  if (remaining) remaining->tv_sec = remaining->tv_nsec = 0;
  return 0;
}

extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*,
                               struct timespec* remaining) {
  if (remaining) remaining->tv_sec = remaining->tv_nsec = 0;
  return 0;
}

// The built program on a pseudo-terminal of a given size, as a learner's
// terminal runs it: what it shows, read as it comes, and keys typed.

#ifndef TESTS_E2E_PTY_H_
#define TESTS_E2E_PTY_H_

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

class Pty {
 public:
  // `fast`: the sleep shim is preloaded, so that the countdowns take no time.
  // `extra`: one more variable of the environment ("NO_COLOR=1").
  explicit Pty(const std::string& home, unsigned short rows = 40, bool fast = false,
               const std::string& term = "xterm-256color", std::string extra = "",
               unsigned short columns = 100) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      std::string home_var = "HOME=" + home;
      char tz[] = "TZ=UTC";
      std::string term_var = "TERM=" + term;
      std::string preload = std::string("LD_PRELOAD=") + QE6_FAST_SLEEP;
      char link_order[] = "ASAN_OPTIONS=verify_asan_link_order=0";
      std::vector<char*> envp = {home_var.data(), tz, term_var.data(), link_order};
      if (fast) envp.push_back(preload.data());
      if (!extra.empty()) envp.push_back(extra.data());
      envp.push_back(nullptr);
      char binary[] = QE6_BINARY;
      char* argv[] = {binary, nullptr};
      execve(binary, argv, envp.data());
      _exit(127);
    }
  }
  ~Pty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until the screen text after `from` matches `pattern`; returns the
  // match (empty on a timeout of 20 s).
  std::smatch WaitFor(const std::regex& pattern, size_t* from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::smatch m;
    for (;;) {
      tail_ = screen_.substr(*from);
      if (std::regex_search(tail_, m, pattern)) {
        *from += m.position(0) + m.length(0);
        return m;
      }
      if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return std::smatch();
    }
  }

  void Type(const std::string& keys) {
    // Enter on a terminal sends a carriage return; the line discipline
    // turns it into the line feed qe6 reads.
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int Wait() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      ReadSome();
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& screen() const { return screen_; }

 private:
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return true;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    screen_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string screen_;
  std::string tail_;
};

}  // namespace e2e

#endif  // TESTS_E2E_PTY_H_

// Runs the built qe6 binary as a player would: a temporary HOME, piped
// input, and stdout, stderr and the exit status captured exactly.

#ifndef TESTS_E2E_HARNESS_H_
#define TESTS_E2E_HARNESS_H_

#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// A temporary home directory with .local/share (unless told otherwise),
// removed with everything in it at the end of the test.
class TempHome {
 public:
  explicit TempHome(bool make_share = true);
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  // ~/.local/share/qe6
  std::string data_dir() const { return path_ + "/.local/share/qe6"; }

  // Writes `content` to `relative` under the home, making directories.
  void Write(const std::string& relative, const std::string& content) const;
  // The file's content, or "<missing>".
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// Runs qe6 with the environment HOME=<home> (none when `home` is null),
// TZ=UTC and `extra_env`, feeding `input` on stdin.
RunResult RunQe6(const char* home, const std::string& input,
           const std::vector<std::string>& extra_env = {});

// One step of a scripted run: wait until stdout holds `wait_for` (as many
// times as `count` says), run `action`, then send `input`.
struct Step {
  std::string wait_for;
  int count = 1;
  std::function<void()> action;
  std::string input;
};

// Runs qe6 like RunQe6, with stdin a pipe fed step by step; stdin is closed
// after the last step. A step that waits more than 20 s gives up the run.
RunResult RunQe6Scripted(const char* home, const std::vector<Step>& steps);

// The text every start prints before the data directory is looked at.
std::string Welcome();

}  // namespace e2e

#endif  // TESTS_E2E_HARNESS_H_

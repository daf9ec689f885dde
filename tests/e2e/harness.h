// Runs the built qe6 binary as a player would: a temporary HOME, piped
// input, and stdout, stderr and the exit status captured exactly.

#ifndef TESTS_E2E_HARNESS_H_
#define TESTS_E2E_HARNESS_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace e2e {

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// A temporary home directory with .local/share (unless told otherwise),
// removed with everything in it at the end of the test; Write and Read take
// paths relative to it.
class TempHome : public ScratchDir {
 public:
  explicit TempHome(bool make_share = true);
  ~TempHome();

  // ~/.local/share/qe6
  std::string data_dir() const { return path() + "/.local/share/qe6"; }
  bool Exists(const std::string& relative) const;
};

// How to start the program: its environment before HOME=<home> and TZ=UTC
// (the first setting of a name wins), a command to run it under (such as
// strace and its arguments), its arguments, and the binary.
struct Invocation {
  std::vector<std::string> env;
  std::vector<std::string> wrapper;
  std::vector<std::string> args;
  std::string binary = QE6_BINARY;
  // Off, every sleep of qe6 returns at once (a preloaded shim): the games'
  // countdowns take no time. On for a test that acts during a pause.
  bool real_sleeps = false;
};

// Runs qe6 as `how` says with HOME=<home> (none when `home` is null),
// feeding `input` on stdin.
RunResult RunQe6(const char* home, const std::string& input, const Invocation& how = {});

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
RunResult RunQe6Scripted(const char* home, const std::vector<Step>& steps,
                         const Invocation& how = {});

// The process id of the qe6 that RunQe6Scripted is running, for a step's
// action (to send it a signal, say).
pid_t ScriptedPid();

// The text every start prints before the data directory is looked at.
std::string Welcome();

}  // namespace e2e

#endif  // TESTS_E2E_HARNESS_H_

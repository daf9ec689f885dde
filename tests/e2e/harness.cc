#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qe6/text/qe6colours_unix.h"

namespace e2e {

namespace fs = std::filesystem;

TempHome::TempHome(bool make_share) : ScratchDir("qe6-e2e") {
  if (make_share) fs::create_directories(path() + "/.local/share");
}

TempHome::~TempHome() {
  std::error_code ec;
  // Undo what tests did to provoke failures, so everything can go.
  for (auto it = fs::recursive_directory_iterator(path(), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

bool TempHome::Exists(const std::string& relative) const {
  std::error_code ec;
  return fs::exists(fs::path(path()) / relative, ec);
}

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + what.size()))
    ++n;
  return n;
}

// Spawns qe6 with stdin from `in_fd` and the output into files under `io`.
pid_t Spawn(const char* home, int in_fd, const std::string& io, const Invocation& how) {
  // The first of two settings of a name wins: the test's own come first.
  std::vector<std::string> env = how.env;
  // No bundled sets of an installed qe6 stand in for a test's own.
  // No bundled sets of an installed qe6 stand in for a test's own, and the
  // colours of the screens are compared through the pipe unless a test says
  // otherwise.
  env.insert(env.end(),
             {"TZ=UTC", "LC_ALL=C", "XDG_DATA_DIRS=/nonexistent", "CLICOLOR_FORCE=1"});
  if (home) env.push_back(std::string("HOME=") + home);
  if (!how.real_sleeps) env.push_back(std::string("LD_PRELOAD=") + QE6_FAST_SLEEP);
  // Sanitizer settings travel with the test run; the shim comes before the
  // sanitizer's runtime, which is to let it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                (asan && *asan ? ":" : "") + "verify_asan_link_order=0");
  if (const char* v = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + v);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (io + "/out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (io + "/err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = how.wrapper;
  args.push_back(how.binary);
  args.insert(args.end(), how.args.begin(), how.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

RunResult Finish(pid_t pid, const std::string& io) {
  RunResult run;
  if (pid > 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  run.out = ReadFile(io + "/out");
  run.err = ReadFile(io + "/err");
  std::error_code ec;
  fs::remove_all(io, ec);
  return run;
}

std::string MakeIoDir() {
  std::string tmpl = (fs::temp_directory_path() / "qe6-io-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

}  // namespace

namespace {
pid_t scripted_pid = -1;
}  // namespace

pid_t ScriptedPid() { return scripted_pid; }

RunResult RunQe6Scripted(const char* home, const std::vector<Step>& steps,
                         const Invocation& how) {
  const std::string io = MakeIoDir();
  int fds[2];
  // Close-on-exec: qe6 must hold only the read end, or it never sees the end.
  if (pipe2(fds, O_CLOEXEC) != 0) return RunResult();
  pid_t pid = Spawn(home, fds[0], io, how);
  scripted_pid = pid;
  close(fds[0]);
  for (const Step& step : steps) {
    if (!step.wait_for.empty()) {
      bool seen = false;
      for (int i = 0; i < 2000 && !seen; ++i) {
        seen = Count(ReadFile(io + "/out"), step.wait_for) >= static_cast<size_t>(step.count);
        if (!seen) usleep(10000);
      }
      if (!seen) break;
    }
    if (step.action) step.action();
    if (!step.input.empty() &&
        write(fds[1], step.input.data(), step.input.size()) < 0)
      break;
  }
  close(fds[1]);
  return Finish(pid, io);
}

RunResult RunQe6(const char* home, const std::string& input, const Invocation& how) {
  const std::string io = MakeIoDir();
  {
    std::ofstream f(io + "/in", std::ios::binary);
    f << input;
  }
  int in_fd = open((io + "/in").c_str(), O_RDONLY);
  pid_t pid = Spawn(home, in_fd, io, how);
  close(in_fd);
  return Finish(pid, io);
}

std::string Welcome() {
  return "Welcome to\n" + qe6::ASCII + "\n\nversion 0.0.1 by the qe6 developers.\n";
}

}  // namespace e2e

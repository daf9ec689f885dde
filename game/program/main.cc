// Entry point: reads the command line and wires the real terminal, clock,
// sleeper, random source and signals.

#include <malloc.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "game/program/command_line.h"
#include "game/program/qe6game.h"
#include "game/menus/set_menus.h"
#include "qe6/store/path.h"
#include "qe6/text/qe6colours_unix.h"

namespace {

// The card sets installed with qe6: those a start plays, found through
// XDG_DATA_DIRS (`xdg_data_dirs`); else share/qe6/sets beside the bin
// directory of the running program, so that an unpacked package works
// wherever it lies; else where the build was configured to install them;
// else, for a program run from its build tree before it is installed, the
// sets of the source tree it was built from.
std::string BundledSetsDir(const char* xdg_data_dirs) {
  namespace fs = std::filesystem;
  const std::string found =
      qe6game::bundled_sets_dir(qe6::SystemDataDirectories(xdg_data_dirs ? xdg_data_dirs : ""));
  if (!found.empty()) return found;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path dir = exe.parent_path().parent_path() / "share" / "qe6" / "sets";
    if (fs::is_directory(dir, ec)) return dir.string();
  }
  if (!fs::is_directory(QE6_INSTALLED_SETS, ec) && fs::is_directory(QE6_SOURCE_SETS, ec))
    return QE6_SOURCE_SETS;
  return QE6_INSTALLED_SETS;
}

// A terminal's sequences (the screen cleared between cards) where they can
// show: wherever CLICOLOR_FORCE asks for them (set, not empty, not "0");
// else only on a terminal that is not "dumb".
bool TerminalSequencesShown() {
  if (const char* force = std::getenv("CLICOLOR_FORCE");
      force && *force && std::string_view(force) != "0")
    return true;
  if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb")
    return false;
  return isatty(STDOUT_FILENO);
}

// Whether NO_COLOR (set and not empty) asks for no colours, wherever else
// a terminal's sequences are shown.
bool NoColorAsked() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color && *no_color;
}

}  // namespace

int main(int argc, char** argv) {
  // The statistics readers' 128 KiB buffers come and go file after file;
  // kept on the heap instead of mapped afresh each time, their pages are
  // faulted in once, which on a virtual machine is a good part of start-up.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
  std::optional<std::string> home, xdg_data_home;
  if (const char* h = std::getenv("HOME")) home = h;
  if (const char* x = std::getenv("XDG_DATA_HOME")) xdg_data_home = x;
  std::optional<std::string> xdg_cache_home;
  if (const char* x = std::getenv("XDG_CACHE_HOME")) xdg_cache_home = x;
  const char* xdg_data_dirs = std::getenv("XDG_DATA_DIRS");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Past a file-size limit a write fails like any other, and the save
  // undoes itself (or --install-sets stops), instead of the program dying
  // between two writes.
  signal(SIGXFSZ, SIG_IGN);
  const std::optional<qe6game::Command> command =
      qe6game::parse_command_line(args, std::cerr);
  if (!command) return qe6game::EXIT_ERR_USAGE;
  switch (*command) {
    case qe6game::Command::kHelp:
      std::cout << qe6game::usage_text();
      return 0;
    case qe6game::Command::kVersion:
      std::cout << "qe6 " << qe6::QE_6_VERSION << "\n";
      return 0;
    case qe6game::Command::kInstallSets:
      return qe6game::install_sets(BundledSetsDir(xdg_data_dirs),
                                   qe6::DataDirectory(home, xdg_data_home),
                                   std::cout, std::cerr);
    case qe6game::Command::kPlay:
      break;
  }

  // Without colours, the same screens through a filter that drops them.
  const bool sequences = TerminalSequencesShown();
  const bool colours = sequences && !NoColorAsked();
  std::streambuf* const terminal_out = std::cout.rdbuf();
  std::optional<qe6::ColourFilter> colourless;
  if (!colours) {
    colourless.emplace(terminal_out);
    std::cout.rdbuf(&*colourless);
  }
  qe6::SystemClock clock;
  qe6::SystemSleeper sleeper;
  qe6game::SystemRandom random;
  qe6game::SystemSignals signals;
  qe6game::World world;
  world.in = &std::cin;
  world.out = &std::cout;
  world.err = &std::cerr;
  world.clock = &clock;
  world.sleeper = &sleeper;
  world.random = &random;
  world.signals = &signals;
  world.colours = colours;
  world.clears_screen = sequences;
  world.home = home;
  world.xdg_data_home = xdg_data_home;
  world.xdg_cache_home = xdg_cache_home;
  world.xdg_data_dirs = xdg_data_dirs ? xdg_data_dirs : "";
  // Installed beside the sets.
  world.installed_data = [xdg_data_dirs] {
    return std::filesystem::path(BundledSetsDir(xdg_data_dirs)).parent_path().string();
  };
  world.terminal_rows = [] {
    winsize size{};
    if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return static_cast<int>(size.ws_row);
  };
  if (isatty(STDIN_FILENO)) world.discard_typed_ahead = [] { tcflush(STDIN_FILENO, TCIFLUSH); };
  qe6game::Program program(world);
  const int status = program.Run();
  std::cout.flush();
  std::cout.rdbuf(terminal_out);  // the filter ends before cout does
  return status;
}

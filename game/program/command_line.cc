/*
 * Turns the program's arguments into one command, holds the help text, and copies the bundled card
 * sets into the player's data directory. Parsing only picks a command and touches no files, so the
 * caller prints the help or starts the copy itself. The copy walks the bundled tree and hands over
 * one file at a time, keeping the same relative layout under sets/. It stops at the first failure,
 * and a name already in place counts as kept, so a second run carries on where a stopped one
 * ended.
 */
#include "game/program/command_line.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "game/world/exit_codes.h"
#include "qe6/store/path.h"
#include "qe6/text/utf8.h"

namespace qe6game {

namespace fs = std::filesystem;

namespace {

struct Option {
  const char* name;
  Command command;
};

// Names are matched whole and by case. A new option also has to be written into the usage line of
// the parse error and into the help text, which do not read this table.
constexpr Option kOptions[] = {
    {"-h", Command::kHelp},
    {"--help", Command::kHelp},
    {"--version", Command::kVersion},
    {"--install-sets", Command::kInstallSets},
};

}  // namespace

std::optional<Command> parse_command_line(const std::vector<std::string>& args,
                                          std::ostream& err) {
  if (args.empty()) return Command::kPlay;
  // An option counts only when it stands alone, so "--help --version" skips the table and is
  // refused.
  if (args.size() == 1) {
    for (const Option& option : kOptions) {
      if (args[0] == option.name) return option.command;
    }
  }
  // With two or more arguments the second is blamed, whatever the first was: "--help x" reports
  // 'x'. The list is not empty here, so args[1] exists whenever the size is not 1.
  const std::string& bad = args.size() == 1 ? args[0] : args[1];
  err << "qe6: " << (args.size() == 1 ? "unknown option" : "unexpected argument") << " '"
      << bad << "'; usage: qe6 [-h | --help | --version | --install-sets]\n";
  return std::nullopt;
}

std::string usage_text() {
  return "Usage: qe6 [-h | --help | --version | --install-sets]\n"
         "\n"
         "qe6 is a terminal drill for learning to read the Japanese kana. It shows\n"
         "one kana at a time, you type its romaji, and every answer is checked,\n"
         "timed and kept for your statistics. Without an option it starts the game.\n"
         "\n"
         "Your data lives in $XDG_DATA_HOME/qe6, or in ~/.local/share/qe6 when\n"
         "XDG_DATA_HOME is not set to an absolute path: the card sets (sets/), the\n"
         "settings (settings.json) and the statistics files (*.csv).\n"
         "\n"
         "Options:\n"
         "  -h, --help      show this help and exit\n"
         "  --version       show the version and exit\n"
         "  --install-sets  copy the card sets that come with qe6 into the sets/ of\n"
         "                  your data directory, leaving files that are there\n"
         "\n"
         "Exit statuses:\n"
         "  0   a game was saved, the input ended, or an option did its work\n"
         "  1   no home directory, a game could not be saved, or the sets could\n"
         "      not be installed\n"
         "  2   the card sets could not be listed, or a set file is invalid\n"
         "  3   the statistics files could not be made\n"
         "  4   a statistics view could not build its card list\n"
         "  64  the command line was not understood\n"
         "\n"
         "See qe6(6) for the game, the files and their formats.\n";
}

namespace {

// Copies the bundled file `from` to `to`, making the directories it needs;
// a name that is there already (even a link) is left as it is. The copy is
// whole or not at all, as the statistics files are made: a full disk must
// not leave a set file cut short, which the next run would take for one
// that is there already. Gives whether it copied, or why it could not.
qe6::Result<bool> CopyBundledFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // symlink_status looks at the link itself, so even a link that points nowhere counts as present.
  if (fs::exists(fs::symlink_status(to, ec))) return {.value = false};
  // Success is read from ec, not from the return value, which is also false when the directories
  // exist already. The call resets the "not found" that the check above may have left in ec.
  fs::create_directories(to.parent_path(), ec);
  if (ec) {
    return {.error = qe6::Error{"cannot make " + to.parent_path().string() + ": " +
                               ec.message()}};
  }
  auto [content, read_err] = qe6::ReadWholeFile(from.string());
  // A failed read is passed on as it is, and then nothing is created at the destination.
  qe6::MaybeError write_err =
      read_err ? read_err : qe6::CreateFileWithContent(to.string(), content);
  if (write_err)
    return {.error = qe6::Error{"cannot copy " + from.string() + ": " + write_err->message}};
  return {.value = true};
}

}  // namespace

int install_sets(const std::string& bundled, const std::optional<std::string>& data_dir,
                 std::ostream& out, std::ostream& err) {
  if (!data_dir) {
    err << "qe6: cannot install the sets: HOME is not set\n";
    return EXIT_ERR_INSTALL_SETS;
  }
  std::error_code ec;
  if (!fs::is_directory(bundled, ec)) {
    err << "qe6: cannot install the sets: there are no bundled sets in "
        << qe6::Printable(bundled) << "\n";
    return EXIT_ERR_INSTALL_SETS;
  }
  const fs::path target = qe6::PathJoin({*data_dir, "sets"});
  qe6::MaybeError unusable = qe6::MakeDirectories(*data_dir, 0755);
  // Tried only when the data directory could be made, so the message tells of the first failure.
  if (!unusable) unusable = qe6::MakeDirectories(target.string(), 0755);
  if (unusable) {
    err << "qe6: cannot install the sets: " << qe6::Printable(unusable->message) << "\n";
    return EXIT_ERR_INSTALL_SETS;
  }
  int drawings = 0, kept = 0;
  std::vector<std::string> copied;
  // Each increment sets ec afresh, so an error from the file checks in the body does not end the
  // walk, while one from opening or advancing does and is still in ec after the loop.
  for (auto it = fs::recursive_directory_iterator(bundled, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows links, so a link to a file needs the second test to be left out.
    // Directories are skipped here too, but the iterator still descends into them.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const fs::path relative = it->path().lexically_relative(bundled);
    // Refuses to replace anything there, even a link: the player's own
    // files stay as they are.
    auto [fresh, copy_err] = CopyBundledFile(it->path(), target / relative);
    if (copy_err) {
      err << "qe6: cannot install the sets: " << qe6::Printable(copy_err->message) << "\n";
      // Files copied before the failure stay, though they are not listed.
      return EXIT_ERR_INSTALL_SETS;
    }
    if (!fresh) {
      ++kept;
    } else if (relative.has_parent_path()) {
      // A file in a subdirectory, such as art/a.txt, is only counted as a drawing; one at the top,
      // such as a.json, is listed by name.
      ++drawings;
    } else {
      copied.push_back(relative.string());
    }
  }
  if (ec) {
    err << "qe6: cannot install the sets: cannot read " << qe6::Printable(bundled) << ": "
        << ec.message() << "\n";
    return EXIT_ERR_INSTALL_SETS;
  }
  // A directory walk comes in no fixed order; sorting keeps the output the same from run to run.
  std::sort(copied.begin(), copied.end());
  for (const std::string& name : copied) out << "copied " << name << "\n";
  if (drawings > 0) out << "copied " << drawings << (drawings == 1 ? " drawing\n" : " drawings\n");
  if (kept > 0) {
    out << "left " << kept
        << (kept == 1 ? " file that was there already\n" : " files that were there already\n");
  }
  out << qe6::WrapWords("The sets are in " + qe6::Printable(target.string()) +
                        ": start qe6 and switch them on in \"play a game!\".")
      << "\n";
  return 0;
}

}  // namespace qe6game

// The command line: qe6 [-h | --help | --version | --install-sets].

#ifndef GAME_PROGRAM_COMMAND_LINE_H_
#define GAME_PROGRAM_COMMAND_LINE_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace qe6game {

enum class Command { kPlay, kHelp, kVersion, kInstallSets };

// The command of the arguments after the program's name, or none (with the
// usage error written to `err`) when they are not one of the options, alone.
std::optional<Command> parse_command_line(const std::vector<std::string>& args,
                                          std::ostream& err);

// The text of --help.
std::string usage_text();

// Copies the bundled card sets in `bundled` (the set files and their art)
// into the sets directory of the data directory `data_dir` (none: there is
// no home), making the directories it needs and never replacing a file that
// is there. Says what it copied on `out`, or why it could not on `err`.
// Returns the status: 0, or EXIT_ERR_INSTALL_SETS.
int install_sets(const std::string& bundled, const std::optional<std::string>& data_dir,
                 std::ostream& out, std::ostream& err);

}  // namespace qe6game

#endif  // GAME_PROGRAM_COMMAND_LINE_H_

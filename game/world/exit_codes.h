// The program's exit statuses. DO NOT CHANGE THESE VALUES: scripts rely on
// them.

#ifndef GAME_WORLD_EXIT_CODES_H_
#define GAME_WORLD_EXIT_CODES_H_

#include <optional>

namespace qe6game {

inline constexpr int EXIT_ERR_HOME_DIR = 1;
inline constexpr int EXIT_ERR_SAVE_GAME = 1;  // also: input ended after a failed save
inline constexpr int EXIT_ERR_INSTALL_SETS = 1;
inline constexpr int EXIT_ERR_SETS_QUERY = 2;
inline constexpr int EXIT_ERR_MAKE_STATS_FILES = 3;
inline constexpr int EXIT_ERR_CREATE_STATS_SET = 4;
inline constexpr int EXIT_ERR_STATS_FROM_FILE = 5;  // no path ends with it
inline constexpr int EXIT_ERR_USAGE = 64;           // the command line was not understood

// A status the program is to end with, passed up to the entry point.
using Exit = std::optional<int>;

}  // namespace qe6game

#endif  // GAME_WORLD_EXIT_CODES_H_

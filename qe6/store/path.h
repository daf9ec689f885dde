// Paths joined with "/" and cleaned lexically, and the few file operations
// that several units share.

#ifndef QE6_STORE_PATH_H_
#define QE6_STORE_PATH_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

// Removes repeated separators, "." elements and trailing separators, and
// resolves ".." elements lexically ("" becomes ".").
std::string PathClean(std::string_view path);

// Joins the non-empty parts with "/" and cleans the result.
std::string PathJoin(std::initializer_list<std::string_view> parts);

// Where qe6 keeps its data: $XDG_DATA_HOME/qe6 when XDG_DATA_HOME is an
// absolute path (unset, empty or relative, it is ignored, as the base
// directory convention says), else ~/.local/share/qe6. None without either.
std::optional<std::string> DataDirectory(const std::optional<std::string>& home,
                                         const std::optional<std::string>& xdg_data_home);

// Where the data file `name` (a table, a path) is read from: the learner's
// own in `data_dir` when anything stands there by that name (one that
// cannot be read is then said by its reader, never passed over), else the
// one installed in `installed_dir`; "" when there is no installed
// directory. The file may be missing: its reader says so.
std::string DataFileToRead(const std::string& data_dir, const std::string& installed_dir,
                           std::string_view name);

// Makes the directory `dir` (an absolute path) with mode `mode`, and first
// whichever of its parents are missing with mode 0700, as the XDG base
// directory convention asks of the directories it names (~/.local/share on
// a fresh account). None when `dir` is then a directory; else an error that
// names the path and the reason.
MaybeError MakeDirectories(const std::string& dir, unsigned mode);

// The system's data directories, in order: the absolute entries of
// `xdg_data_dirs` (a list separated by ":"; relative entries are skipped, as
// the base directory convention says), or /usr/local/share and /usr/share
// when it is empty.
std::vector<std::string> SystemDataDirectories(const std::string& xdg_data_dirs);

// Where the card sets are read from: `sets_dir` when one was found
// elsewhere, else the data directory's own.
std::string SetsDirectoryOf(const std::string& data_dir, const std::string& sets_dir);

// Reads a whole file of at most `max_bytes` (a longer one, or one that never
// ends, such as a device, is an error), opened with `flags` besides
// O_RDONLY (O_NOFOLLOW, say).
inline constexpr size_t kMaxFileBytes = 64 << 20;
Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes = kMaxFileBytes,
                                  int flags = 0);

// Opens `path` with `flags` (plus O_NONBLOCK and O_CLOEXEC, so that a FIFO
// or a device in its place cannot make the open wait) and refuses what is
// not a regular file: a FIFO, a device or a directory could hang a reader or
// never end. On failure errno is set and `*refusal` (when not null) holds
// why a file that opened was refused ("Is a directory", "not a regular
// file"), or is empty when the open itself failed.
int OpenRegular(const std::string& path, int flags, std::string* refusal = nullptr);

// Creates `path` holding `content`, or does nothing when something exists
// there already. The content goes to a temporary file first, synchronised,
// then linked into place, so no reader ever sees a part of it and a name
// that exists (even a dangling symbolic link) is never written through.
// An error when the file could not be made, or a dangling link is there.
MaybeError CreateFileWithContent(const std::string& path, std::string_view content);

// Replaces `path` whole with `content`: the text goes to a new temporary
// file beside it (never a name that exists, so nothing planted there can
// redirect the write), synchronised, renamed over `path`, and the directory
// synchronised. A failure leaves the previous file as it was. Derived data
// that a reader checks for itself (a cache with its sum) need not be
// `durable`: it is then neither synchronised nor its directory.
MaybeError ReplaceFile(const std::string& path, std::string_view content, bool durable = true);

// Synchronises the directory `dir`, so that names made or removed in it last.
bool SyncDirectory(const std::string& dir);

// Writes all of `text` to `fd`, retrying interrupted and short writes.
// False on an error, with errno set.
bool WriteAll(int fd, std::string_view text);

// Describes the current errno for a failed operation on `path`.
Error ErrnoError(const std::string& op, const std::string& path);

// Removes the temporary files that ReplaceFile and CreateFileWithContent
// leave beside the files of `dir` when they are killed: those last changed
// before `before` (seconds since 1970). The caller must know that no write
// of that age is still under way. Returns how many it removed.
int RemoveStaleTemporaryFiles(const std::string& dir, int64_t before);

}  // namespace qe6

#endif  // QE6_STORE_PATH_H_

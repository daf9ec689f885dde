// Paths joined with "/" and cleaned lexically, and the few file operations
// that several units share.

#ifndef QE6_QE6PATH_H_
#define QE6_QE6PATH_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "qe6/qe6result.h"

namespace qe6 {

// Removes repeated separators, "." elements and trailing separators, and
// resolves ".." elements lexically ("" becomes ".").
std::string PathClean(std::string_view path);

// Joins the non-empty parts with "/" and cleans the result.
std::string PathJoin(std::initializer_list<std::string_view> parts);

// Reads a whole file of at most `max_bytes` (a longer one, or one that never
// ends, such as a device, is an error).
inline constexpr size_t kMaxFileBytes = 64 << 20;
Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes = kMaxFileBytes);

// Writes all of `text` to `fd`, retrying interrupted and short writes.
// False on an error, with errno set.
bool WriteAll(int fd, std::string_view text);

// Describes the current errno for a failed operation on `path`.
Error ErrnoError(const std::string& op, const std::string& path);

}  // namespace qe6

#endif  // QE6_QE6PATH_H_

/*
 * Cleans and joins path strings without touching the disk, and wraps read and write so that
 * callers get whole files and whole writes. Interrupted calls are retried. Failures come back as
 * an Error worded from errno, or as false with errno left for the caller.
 */
#include "qe6/qe6path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qe6 {

std::string PathClean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // "a/../../b" drops "a" at the first ".." and keeps the second, giving "../b"; "/../b" gives
      // "/b". A ".." that was kept is not popped by a later one.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // a relative path may climb above its start
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::string PathJoin(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  // PathClean would turn nothing into ".", the current directory.
  if (joined.empty()) return "";
  return PathClean(joined);
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Error ErrnoError(const std::string& op, const std::string& path) {
  return Error{op + " " + path + ": " + std::strerror(errno)};
}

Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {.error = ErrnoError("open", path)};
  std::string data;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Built before close, which may change errno.
      Error err = ErrnoError("read", path);
      close(fd);
      return {.error = err};
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // Tested after each append, so data can pass the limit by at most one buffer before the read
    // stops, and a file of exactly max_bytes is accepted.
    if (data.size() > max_bytes) {
      close(fd);
      return {.error = Error{"read " + path + ": larger than " + std::to_string(max_bytes) +
                             " bytes"}};
    }
  }
  close(fd);
  return {.value = std::move(data)};
}

}  // namespace qe6

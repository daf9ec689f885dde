/*
 * Cleans and joins paths, finds the data directories and wraps the POSIX calls that read, create
 * and replace files. Both writers first fill a temporary file in the target's own directory,
 * because rename and link work only within one file system; replacing then renames it over the
 * name, while creating links it so that an existing name wins. Failures are described from errno,
 * which is why clean-up steps often save it or build the message first.
 */
#include "qe6/store/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qe6 {

std::string PathClean(std::string_view path) {
  if (path.empty()) return ".";
  std::string clean = std::filesystem::path(path).lexically_normal().generic_string();
  // lexically_normal keeps a trailing separator and makes "a/.." empty.
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

std::string PathJoin(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    // A later part that begins with "/" does not start afresh: "a" and "/b" make "a//b", which is
    // cleaned to "a/b".
    if (!joined.empty()) joined += '/';
    joined += p;
  }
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
    // After a short write only the rest is tried again: when 4 of 10 bytes are taken, the next
    // call gets the last 6.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Must be called before anything else can change errno.
Error ErrnoError(const std::string& op, const std::string& path) {
  return Error{op + " " + path + ": " + std::strerror(errno)};
}

int OpenRegular(const std::string& path, int flags, std::string* refusal) {
  if (refusal) refusal->clear();
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // close may set errno itself, and the caller needs the one from fstat.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  if (S_ISREG(st.st_mode)) return fd;
  close(fd);
  // Set after close, which could overwrite it. EINVAL would read as "Invalid argument" for a FIFO,
  // so the refusal carries plainer words.
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (refusal) *refusal = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  return -1;
}

bool SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

namespace {

// The temporary files beside a file being written are named after it, with
// this and six random characters.
constexpr std::string_view kTempMark = ".tmp.";
// mkostemp needs a name ending in exactly six X and replaces them; the removal of stale files
// recognises names by the same length.
constexpr size_t kTempRandom = 6;

// Writes `content` to a new temporary file beside `path` (its name with a
// random suffix, never a name that exists, mode 0666 before the umask),
// synchronised and closed; its name goes to `*temp`. On failure nothing is
// left behind.
MaybeError WriteTempFileBeside(const std::string& path, std::string_view content,
                               std::string* temp, bool durable = true) {
  std::string name = path + std::string(kTempMark) + std::string(kTempRandom, 'X');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoError("create", path);
  // mkostemp makes 0600; these are the player's files, made like any other.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // file gets mode 0644.
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, content) &&
            (!durable || fsync(fd) == 0);
  // close stands to the left of && so that it runs even after a failed write; its own failure also
  // counts, since an error may show only then.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    MaybeError err = ErrnoError("write", path);
    unlink(name.c_str());
    return err;
  }
  *temp = std::move(name);
  return std::nullopt;
}

// The slash is kept, so that "/a" gives "/" and not an empty name.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& dir, int64_t before) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    // The name must be longer than mark and suffix together, 5 + 6 = 11: "x.tmp.a1B2c3" has 12
    // characters and qualifies, while ".tmp.a1B2c3" belongs to no file and is passed over.
    if (name.size() <= kTempMark.size() + kTempRandom ||
        name.substr(name.size() - kTempRandom - kTempMark.size(), kTempMark.size()) != kTempMark ||
        !std::all_of(name.end() - kTempRandom, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    const std::string path = PathJoin({dir, std::string(name)});
    struct stat st;
    // lstat does not follow links, so a symbolic link with such a name stays, as does a file
    // changed in the very second of the limit.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < before &&
        unlink(path.c_str()) == 0)
      ++removed;
  }
  closedir(d);
  return removed;
}

MaybeError ReplaceFile(const std::string& path, std::string_view content, bool durable) {
  std::string temp;
  if (MaybeError err = WriteTempFileBeside(path, content, &temp, durable)) return err;
  // rename swaps the name in one step, so a reader opening the path gets either the old file or
  // the new one, whole.
  if (rename(temp.c_str(), path.c_str()) != 0) {
    MaybeError err = ErrnoError("rename", path);
    unlink(temp.c_str());
    return err;
  }
  // The new name lasts only once the directory itself is synchronised.
  if (durable && !SyncDirectory(DirectoryOf(path)))
    return ErrnoError("sync the directory of", path);
  return std::nullopt;
}

MaybeError CreateFileWithContent(const std::string& path, std::string_view content) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return std::nullopt;  // whatever it holds
  // A dangling link also gives ENOENT here, because stat follows it; link then fails with EEXIST,
  // and the second stat reports it.
  if (errno != ENOENT) return ErrnoError("stat", path);
  std::string temp;
  if (MaybeError err = WriteTempFileBeside(path, content, &temp)) return err;
  // link never replaces a name, unlike rename; where hard links are not
  // supported, a rename that refuses to replace does the same.
  int linked = link(temp.c_str(), path.c_str());
  if (linked != 0 && errno != EEXIST)
    linked = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  // unlink may change errno: after a successful renameat2 the temporary name is already gone.
  const int saved = errno;
  unlink(temp.c_str());
  if (linked != 0 && saved != EEXIST) {
    errno = saved;
    return ErrnoError("create", path);
  }
  if (linked != 0) {
    // Someone else made it meanwhile, or a dangling link holds the name.
    if (stat(path.c_str(), &st) != 0) return ErrnoError("create", path);
    return std::nullopt;
  }
  (void)SyncDirectory(DirectoryOf(path));
  return std::nullopt;
}

std::optional<std::string> DataDirectory(const std::optional<std::string>& home,
                                         const std::optional<std::string>& xdg_data_home) {
  if (xdg_data_home && !xdg_data_home->empty() && (*xdg_data_home)[0] == '/')
    return PathJoin({*xdg_data_home, "qe6"});
  if (home && !home->empty()) return PathJoin({*home, ".local", "share", "qe6"});
  return std::nullopt;
}

std::string DataFileToRead(const std::string& data_dir, const std::string& installed_dir,
                           std::string_view name) {
  const std::string own = PathJoin({data_dir, name});
  struct stat st;
  // lstat also finds a dangling link, and an error other than ENOENT counts as a file of the
  // learner's own; its reader then reports the trouble instead of the installed file hiding it.
  if (lstat(own.c_str(), &st) == 0 || errno != ENOENT) return own;
  return installed_dir.empty() ? "" : PathJoin({installed_dir, name});
}

MaybeError MakeDirectories(const std::string& dir, unsigned mode) {
  const std::string clean = PathClean(dir);
  struct stat st;
  if (stat(clean.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;  // as usual
  // The search starts at 1 to pass over the leading slash: "/a/b" makes "/a" with mode 0700, then
  // "/a/b" with the mode asked for.
  for (size_t slash = clean.find('/', 1);; slash = clean.find('/', slash + 1)) {
    const bool last = slash == std::string::npos;
    const std::string path = last ? clean : clean.substr(0, slash);
    // EEXIST is no error even when a plain file holds the name: the next mkdir below it fails, or
    // the check after the loop finds that it is no directory.
    if (mkdir(path.c_str(), last ? mode : 0700) != 0 && errno != EEXIST)
      return ErrnoError("make the directory", path);
    if (last) break;
  }
  if (stat(clean.c_str(), &st) != 0) return ErrnoError("make the directory", clean);
  if (!S_ISDIR(st.st_mode)) return Error{"make the directory " + clean + ": it is no directory"};
  return std::nullopt;
}

std::vector<std::string> SystemDataDirectories(const std::string& xdg_data_dirs) {
  std::vector<std::string> dirs;
  std::string_view rest = xdg_data_dirs;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry[0] == '/') dirs.push_back(PathClean(entry));
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  // Tests the list as given, not the result: a list holding only relative entries gives no
  // directories, without falling back to the defaults.
  if (xdg_data_dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  return dirs;
}

std::string SetsDirectoryOf(const std::string& data_dir, const std::string& sets_dir) {
  return sets_dir.empty() ? PathJoin({data_dir, "sets"}) : sets_dir;
}

Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes, int flags) {
  std::string refusal;
  int fd = OpenRegular(path, O_RDONLY | flags, &refusal);
  if (fd < 0) {
    if (!refusal.empty()) return {.error = Error{"read " + path + ": " + refusal}};
    return {.error = ErrnoError("open", path)};
  }
  std::string data;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Error err = ErrnoError("read", path);
      close(fd);
      return {.error = err};
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // Checked after each read, so the data outgrows the limit by at most one buffer of 64 KiB
    // before an endless file is refused. A file of exactly the limit is accepted.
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

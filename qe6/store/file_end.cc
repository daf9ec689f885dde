#include "qe6/store/file_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qe6/store/path.h"
#include "qe6/text/csv.h"
#include "qe6/text/utf8.h"

namespace qe6 {

bool CutBack(int fd, off_t size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (st.st_size > size && ftruncate(fd, size) != 0) return false;
  return fsync(fd) == 0;
}

off_t HeaderEnd(int fd, off_t size, std::string_view header) {
  header.remove_suffix(1);
  std::string head(header.size() + 2, '\0');
  const ssize_t n = pread(fd, head.data(), head.size(), 0);
  if (n < static_cast<ssize_t>(header.size()) || head.compare(0, header.size(), header) != 0)
    return -1;
  head.resize(static_cast<size_t>(n));
  const std::string_view end = std::string_view(head).substr(header.size());
  const off_t row = static_cast<off_t>(header.size());
  if (end.substr(0, 1) == "\n") return row + 1;
  if (end.substr(0, 2) == "\r\n") return row + 2;
  if (row + static_cast<off_t>(end.size()) == size && (end.empty() || end == "\r")) return size;
  return -1;
}

namespace {

// Where the text after the last line feed of the file open on `fd` (of
// `size` bytes) starts; `size` when there is none, the usual case. -1 when
// the file cannot be read.
off_t LastLineStart(int fd, off_t size) {
  char buf[4096];
  off_t end = size;
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buf));
    const ssize_t n = pread(fd, buf, static_cast<size_t>(end - start), start);
    if (n != end - start) return -1;
    for (ssize_t i = n; i-- > 0;) {
      if (buf[i] == '\n') return start + i + 1;
    }
    end = start;
  }
  return 0;
}

// Where the last record of the file open on `fd` (of `size` bytes) starts,
// reading from `from`, a record's start: past the last line feed outside
// quotes, since a quoted field may hold line feeds. -1 when the file cannot
// be read. Reads the whole file: only for a file that needs a repair.
off_t LastRecordStart(int fd, off_t from, off_t size) {
  char buf[1 << 16];
  bool quoted = false;
  off_t last = from;
  for (off_t at = from; at < size;) {
    const ssize_t n =
        pread(fd, buf, static_cast<size_t>(std::min<off_t>(sizeof buf, size - at)), at);
    if (n <= 0) return -1;
    const char* const end = buf + n;
    for (const char* p = buf; p < end;) {
      // Inside quotes only the closing quote matters; outside, the next line
      // feed and any quote before it.
      const char* stop =
          static_cast<const char*>(memchr(p, quoted ? '"' : '\n', static_cast<size_t>(end - p)));
      const char* quote =
          quoted ? stop
                 : static_cast<const char*>(
                       memchr(p, '"', static_cast<size_t>((stop ? stop : end) - p)));
      if (quote) {
        quoted = !quoted;
        p = quote + 1;
      } else if (stop) {
        last = at + (stop - buf) + 1;
        p = stop + 1;
      } else {
        break;
      }
    }
    at += n;
  }
  return last;
}

// Whether the bytes of the file open on `fd` from `start` to its end read as
// one row that `whole` accepts. They hold no line feed outside quotes (the
// last record starts there), so they are one row at most.
bool IsWholeRow(int fd, off_t start, const std::string& name, const WholeRowCheck& whole) {
  CsvReader reader(fd, 4096, static_cast<uint64_t>(start));
  return reader.Next() && whole(name, reader.fields());
}

}  // namespace

void RepairFileEnd(const std::string& data_dir, const RepairFile& file, const WholeRowCheck& whole,
                   std::ostream& err) {
  const std::string path = PathJoin({data_dir, file.name});
  int fd = OpenRegular(path, O_RDWR);
  if (fd < 0) return;  // the readers say what is wrong with it
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  if (st.st_size == 0) {
    // Emptied (by hand, say): as a missing file, it gets its header, so that
    // the next row appended is not taken for the header.
    if (WriteAll(fd, file.header) && fsync(fd) == 0) {
      err << "qe6: wrote the header row back into the empty " << Printable(path) << "\n";
    } else {
      err << "qe6: could not write the header row into the empty " << Printable(path) << ": "
          << std::strerror(errno) << "\n";
    }
    close(fd);
    return;
  }
  // Only a file that begins with its header row is the file it is named,
  // and its header is never cut: text without any line feed is that header.
  const off_t header = HeaderEnd(fd, st.st_size, file.header);
  off_t keep = header < 0 ? -1 : LastLineStart(fd, st.st_size);
  // The usual case ends here: the file ends with a line feed.
  if (keep > 0 && keep < st.st_size) keep = LastRecordStart(fd, header, st.st_size);
  if (keep < 0 || keep == st.st_size) {
    close(fd);
    return;
  }
  if (keep == 0 || IsWholeRow(fd, keep, file.name, whole)) {
    if (pwrite(fd, "\n", 1, st.st_size) == 1 && fsync(fd) == 0) {
      err << "qe6: added the missing line feed to the last row of " << path << "\n";
    } else {
      err << "qe6: could not add the missing line feed to the last row of " << path << ": "
          << std::strerror(errno) << "\n";
    }
  } else if (CutBack(fd, keep)) {
    const off_t cut = st.st_size - keep;
    err << "qe6: cut an incomplete last row of " << cut << (cut == 1 ? " byte" : " bytes")
        << " off " << path << "\n";
  } else {
    err << "qe6: could not cut the incomplete last row off " << path << ": "
        << std::strerror(errno) << "\n";
  }
  close(fd);
}

}  // namespace qe6

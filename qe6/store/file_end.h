// The end of a statistics file, looked at under the lock at every start
// and before every save: a file emptied by hand gets its header row back,
// a last row without its line feed gets one when it is whole, and a row
// left incomplete (a full disk, a kill between two writes) is cut off.

#ifndef QE6_STORE_FILE_END_H_
#define QE6_STORE_FILE_END_H_

#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qe6 {

// A statistics file as the repairs know it: its name in the data directory
// and its header row, with its line feed.
struct RepairFile {
  std::string name;
  std::string header;
};

// Whether `fields`, the text after the last line feed of the file `name`
// read as one CSV row, is a whole row of that file.
using WholeRowCheck =
    std::function<bool(const std::string& name, const std::vector<std::string_view>& fields)>;

// Where the header row of the file open on `fd` (of `size` bytes) ends,
// with its line end ("\n" or "\r\n"); `size` for a file that is its header
// alone, without a line feed. -1 when the file does not begin with `header`
// (given with its "\n"): it is not the file it is named.
off_t HeaderEnd(int fd, off_t size, std::string_view header);

// Cuts `fd` back to `size` (never lengthens it) and synchronises it.
bool CutBack(int fd, off_t size);

// Gives `file` (in `data_dir`) its header back when it is empty, and
// completes or cuts off whatever follows its last line feed, as `whole`
// judges it. A file that does not begin with its header row is left alone.
// Says what it changed on `err`.
void RepairFileEnd(const std::string& data_dir, const RepairFile& file, const WholeRowCheck& whole,
                   std::ostream& err);

}  // namespace qe6

#endif  // QE6_STORE_FILE_END_H_

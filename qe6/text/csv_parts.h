// A CSV file read in parts on several threads at once. Each thread takes
// the next part as soon as it is done with one, so that a faster core (they
// are not always alike) takes more of them, and the parts are joined in
// file order as they come in.
//
// A part after the first begins at the first line start after byte cut - 1,
// and every part ends before the first row that starts at or after the next
// part's cut. A cut inside a quoted field that holds a line break makes a
// part begin in the middle of a row, so two parts are joined only when the
// first ended where the second began (empty lines aside), the second's rows
// have the header's number of fields, and neither met a fault. Where a join
// is refused, the file is to be read again whole, which also gives the
// right messages.

#ifndef QE6_TEXT_CSV_PARTS_H_
#define QE6_TEXT_CSV_PARTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qe6/text/csv.h"

namespace qe6 {

// Where the parts after the first begin, evenly over a file of `size`
// bytes, about 4 MiB apart; none when one core or one part would do.
std::vector<uint64_t> CsvDefaultCuts(uint64_t size);

// As many threads as there are cores, up to eight.
unsigned CsvDefaultThreads();

// The reading of one part, and what it makes of its rows.
class CsvPart {
 public:
  // `first`: the part at the start of the file, whose first row (the
  // header) is read but not taken; a later part begins at the first line
  // start after byte `cut` - 1 (`cut` > 0). Rows starting at or after
  // `stop` are the next part's. `skip`: rows are passed over with
  // CsvReader::Skip, their fields unread.
  CsvPart(bool first, uint64_t cut, uint64_t stop, bool skip);
  virtual ~CsvPart() = default;
  CsvPart(const CsvPart&) = delete;
  CsvPart& operator=(const CsvPart&) = delete;

  void Read(int fd, size_t block);
  // Whether the reading met no fault.
  bool clean() const { return clean_; }

  // Whether `next`, read after this part (joined to the parts before it),
  // takes up exactly where it left off; if so, appends it.
  bool Join(CsvPart& next);

 protected:
  // Takes one row (the reader's current one); false for a fault, which
  // ends the reading.
  virtual bool Take(const CsvReader& reader) = 0;
  // Appends what `next` made of its rows to what this part made of its
  // own; false when that cannot be done exactly.
  virtual bool Append(CsvPart& next) = 0;

 private:
  const bool first_;
  const uint64_t cut_;
  const uint64_t stop_;
  const bool skip_;
  uint64_t start_ = 0;  // the line start the reading began at
  uint64_t end_ = 0;    // just past the last row read
  size_t fields_ = 0;   // of the first row, which every other row has too
  bool clean_ = true;   // no fault met
};

// Reads the parts of the file open on `fd` cut at `cuts` (at least one, in
// increasing order; a cut of 0 counts as 1) on up to `threads` threads, this one among
// them, `block` bytes at a time; `make(first, cut, stop)` makes each part.
// The first part with every other joined to it; null when a join was
// refused.
std::unique_ptr<CsvPart> CsvReadInParts(
    int fd, const std::vector<uint64_t>& cuts, size_t block, unsigned threads,
    const std::function<std::unique_ptr<CsvPart>(bool first, uint64_t cut, uint64_t stop)>&
        make);

}  // namespace qe6

#endif  // QE6_TEXT_CSV_PARTS_H_

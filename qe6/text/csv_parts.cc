#include "qe6/text/csv_parts.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace qe6 {

namespace {

// A file is cut into parts of about this size; one of less than two is
// read in one part, where a thread would cost more than it saves.
constexpr uint64_t kPartBytes = 4 << 20;
constexpr unsigned kMaxThreads = 8;
// A thread does not begin a part more than this many ahead of the first
// part not joined yet, so that the parts held wait for a bounded few.
constexpr size_t kMaxAhead = 2 * kMaxThreads;

// Runs the parts and joins them as they come in.
class PartedRead {
 public:
  using Make = std::function<std::unique_ptr<CsvPart>(bool, uint64_t, uint64_t)>;

  PartedRead(int fd, const std::vector<uint64_t>& cuts, size_t block, const Make& make)
      : fd_(fd), cuts_(cuts), block_(block), make_(make), ready_(cuts.size() + 1) {}

  std::unique_ptr<CsvPart> Run(unsigned threads) {
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads && i < ready_.size(); ++i) {
      try {
        helpers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running share the parts
      }
    }
    Work();
    for (std::thread& t : helpers) t.join();
    if (failed_) return nullptr;
    // Nothing stops the work but a refused join: every part was joined.
    assert(joined_ == ready_.size());
    return std::move(whole_);
  }

 private:
  void Work() {
    for (size_t i; !failed_ && (i = next_++) < ready_.size();) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        caught_up_.wait(lock, [&] { return failed_ || i < joined_ + kMaxAhead; });
      }
      // No part but the first starts before the first line end.
      const uint64_t cut = i == 0 ? 0 : std::max<uint64_t>(cuts_[i - 1], 1);
      const uint64_t stop = i < cuts_.size() ? std::max<uint64_t>(cuts_[i], 1)
                                             : std::numeric_limits<uint64_t>::max();
      std::unique_ptr<CsvPart> part = make_(i == 0, cut, stop);
      part->Read(fd_, block_);
      Done(i, std::move(part));
    }
  }

  // Joins every part that is ready, in file order. One thread joins at a
  // time, without the lock, so that the others go on reading meanwhile (a
  // join may take long); a part that comes in during a join is joined by
  // the thread joining.
  void Done(size_t i, std::unique_ptr<CsvPart> part) {
    std::unique_lock<std::mutex> lock(mu_);
    ready_[i] = std::move(part);
    if (joining_) return;
    joining_ = true;
    for (; joined_ < ready_.size() && ready_[joined_] && !failed_; ++joined_) {
      std::unique_ptr<CsvPart> next = std::move(ready_[joined_]);
      lock.unlock();
      // A first part that met a fault refuses the join of the second.
      const bool joins = whole_ == nullptr || whole_->Join(*next);
      if (whole_ == nullptr) whole_ = std::move(next);
      lock.lock();
      failed_ = failed_ || !joins;
      caught_up_.notify_all();
    }
    joining_ = false;
  }

  const int fd_;
  const std::vector<uint64_t>& cuts_;
  const size_t block_;
  const Make& make_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mu_;  // guards what follows
  std::condition_variable caught_up_;           // joined_ has moved on
  std::vector<std::unique_ptr<CsvPart>> ready_;  // parts done but not joined yet
  size_t joined_ = 0;
  bool joining_ = false;  // a thread is joining parts
  // The first part, with the parts joined to it; only the thread joining
  // touches it until the reading ends.
  std::unique_ptr<CsvPart> whole_;
};

}  // namespace

std::vector<uint64_t> CsvDefaultCuts(uint64_t size) {
  const uint64_t parts = size / kPartBytes;
  std::vector<uint64_t> cuts;
  if (std::thread::hardware_concurrency() < 2 || parts < 2) return cuts;
  for (uint64_t i = 1; i < parts; ++i) cuts.push_back(size / parts * i);
  return cuts;
}

unsigned CsvDefaultThreads() { return std::min(std::thread::hardware_concurrency(), kMaxThreads); }

CsvPart::CsvPart(bool first, uint64_t cut, uint64_t stop, bool skip)
    : first_(first), cut_(cut), stop_(stop), skip_(skip) {}

void CsvPart::Read(int fd, size_t block) {
  // From the byte before the cut: when it is a line feed, the cut is a
  // line start already.
  CsvReader reader(fd, block, first_ ? 0 : cut_ - 1);
  bool header = first_;
  if (!first_ && !reader.SkipLine()) {
    clean_ = !reader.error();
    start_ = end_ = reader.position();
    return;
  }
  start_ = end_ = reader.position();
  // A row that starts at or after `stop` is the next part's, and not even
  // parsed here when its start is known without.
  while (reader.position() < stop_ && (skip_ ? reader.Skip() : reader.Next())) {
    if (reader.row_offset() >= stop_) return;
    if (fields_ == 0) fields_ = reader.fields_per_row();
    end_ = reader.position();
    if (header) {
      header = false;
      continue;
    }
    if (!Take(reader)) {
      clean_ = false;
      return;
    }
  }
  if (reader.error()) clean_ = false;
}

bool CsvPart::Join(CsvPart& next) {
  if (!clean_ || !next.clean_) return false;
  // The part before must end at a line start at or before this one's, with
  // nothing but empty lines between; every row must have the header's
  // number of fields (a first part that ended before the header has none,
  // so the header is in a later part and taken as a row there: no join).
  if (end_ > next.start_ || (next.fields_ != 0 && next.fields_ != fields_)) return false;
  if (!Append(next)) return false;
  end_ = next.end_;
  return true;
}

std::unique_ptr<CsvPart> CsvReadInParts(
    int fd, const std::vector<uint64_t>& cuts, size_t block, unsigned threads,
    const std::function<std::unique_ptr<CsvPart>(bool first, uint64_t cut, uint64_t stop)>&
        make) {
  assert(!cuts.empty());
  return PartedRead(fd, cuts, block, make).Run(threads);
}

}  // namespace qe6

/*
 * Makes the start-up line from a learner's standing and keeps it in the cache as text. To keep
 * one, stamp the history files, read them, make the line, then hand the same stamps to
 * CachePathLine. A later start gets the line back only while both files are unchanged, and
 * compares `inputs` itself. The number due is not kept: DueAt works it out from each card's last
 * review and stability, so a kept line stays right as time passes.
 */
#include "qe6/model/path_line.h"

#include <cmath>

#include "qe6/model/due.h"
#include "qe6/model/memory.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"

namespace qe6 {

namespace {

constexpr char kPart[] = "path";

}  // namespace

// Stability is written as the bits of the double, so that it reads back exactly and no card
// crosses the due threshold by rounding. ParsePathLine must change together with this format.
std::string PathLineText(uint64_t inputs, const PathLine& line) {
  std::string text = "inputs " + std::to_string(inputs) + "\nrows " +
                     std::to_string(int{line.any_row}) + "\nnext ";
  AppendCacheText(line.next, '\n', &text);
  text += "learnt " + std::to_string(line.learnt.size()) + "\n";
  for (const CardRecordT& r : line.learnt) {
    text += std::to_string(int{r.missed_last}) + " " + std::to_string(r.last_review.unix) + " " +
            std::to_string(BitsOfDouble(r.memory.stability)) + "\n";
  }
  return text;
}

std::optional<PathLine> ParsePathLine(std::string_view text, uint64_t* inputs) {
  CacheTextReader r(text);
  PathLine line;
  int rows = 0;
  size_t learnt = 0;
  // Every card takes several bytes, so a count above the bytes left can only be damage.
  if (!r.Literal("inputs ") || !r.Number(inputs, '\n') ||
      !r.Literal("rows ") || !r.Number(&rows, '\n') || rows < 0 || rows > 1 ||
      !r.Literal("next ") || !r.Text(&line.next, '\n') || !r.Literal("learnt ") ||
      !r.Number(&learnt, '\n') || learnt > r.rest().size())
    return std::nullopt;
  line.any_row = rows == 1;
  for (size_t i = 0; i < learnt; ++i) {
    CardRecordT c;
    int missed = 0;
    uint64_t stability = 0;
    if (!r.Number(&missed, ' ') || missed < 0 || missed > 1 ||
        !r.Number(&c.last_review.unix, ' ') || !r.Number(&stability, '\n'))
      return std::nullopt;
    c.missed_last = missed == 1;
    // Any 64 bits make some double, NaN included, and NaN would pass the comparisons alone.
    c.memory.stability = DoubleOfBits(stability);
    // A card learnt has been reviewed: its stability is a number above 0.
    if (!std::isfinite(c.memory.stability) || c.memory.stability <= 0 ||
        c.memory.stability >= 1e9)
      return std::nullopt;
    // The recall formula uses stability alone, so the text holds no difficulty; 1 is the lowest of
    // the model's range.
    c.memory.difficulty = 1;
    line.learnt.push_back(c);
  }
  if (!r.rest().empty()) return std::nullopt;
  return line;
}

size_t PathLine::DueAt(const DateTime& now) const {
  const std::vector<double> recall = RecallsNow(learnt, now);
  size_t due = 0;
  // A card both below the threshold and missed last still adds only 1.
  for (size_t i = 0; i < learnt.size(); ++i)
    due += recall[i] < kDueRecall || learnt[i].missed_last;
  return due;
}

PathLine PathLineOf(const KanaPath& path, const PathStanding& standing,
                    const std::vector<CardRecordT>& records) {
  PathLine line;
  line.any_row = !path.rows.empty();
  // An empty path is complete too (0 of 0 rows), which is why `any_row` is kept apart. front()
  // relies on KanaPathOf dropping rows without cards.
  if (!standing.complete(path))
    line.next = path.deck[path.rows[standing.introduced].front()]->Character;
  for (size_t r = 0; r < standing.introduced; ++r) {
    for (size_t place : path.rows[r]) line.learnt.push_back(records[place]);
  }
  return line;
}

PathLineStamps StampPathLine(const std::string& data_dir) {
  // The clock before the stamps: a file changed within a tick of it may
  // change again unseen.
  PathLineStamps stamps;
  stamps.taken = FileClockNow();
  stamps.answers = StampOf(PathJoin({data_dir, kTimeTrialResultsFile}));
  stamps.sessions = StampOf(PathJoin({data_dir, kSessionsFile}));
  return stamps;
}

CachedPathLine CachedPathLineOf(const FoldCachePart& reading, const std::string& data_dir) {
  const FoldCachePart cache = reading.Part(kPart);
  if (!cache.text()) return {};
  // From here on a line is known to be kept, even if it turns out stale or unreadable.
  CachedPathLine cached{.kept = true, .line = std::nullopt};
  const FileStamp* then = nullptr;
  for (const char* file : {kTimeTrialResultsFile, kSessionsFile}) {
    const std::string path = PathJoin({data_dir, file});
    if (cache.Change(file, path, StampOf(path), &then) != FileChange::kSame) return cached;
  }
  cached.line = ParsePathLine(*cache.text(), &cached.inputs);
  return cached;
}

void CachePathLine(const std::string& cache_path, const std::string& data_dir, uint64_t inputs,
                   const PathLineStamps& stamps, const PathLine& line) {
  // Without both stamps a later start could not tell whether the files had changed.
  if (!stamps.answers || !stamps.sessions) return;
  const PathLineStamps now = StampPathLine(data_dir);
  if (now.answers != stamps.answers || now.sessions != stamps.sessions) return;
  FoldCachePart cache(cache_path, data_dir, kPart);
  cache.Write(PathLineText(inputs, line), {{kTimeTrialResultsFile, *stamps.answers, stamps.taken},
                     {kSessionsFile, *stamps.sessions, stamps.taken}});
}

}  // namespace qe6

// The CSV reader on any bytes. Properties: reading in tiny blocks gives the
// same rows and the same fault as reading in large ones; passing over the
// rows with Skip finds them at the same places, with the same fault; rows
// that were read, written out again, read back the same; folded as an
// answers file, the bytes give the same totals, tallies, messages and
// memory model, to the bit, read in parts on several threads, in tiny
// blocks, as read whole.

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "qe6/model/fold.h"
#include "qe6/text/csv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows of `text` read with Next, or with Skip (which gives none), and
// where each starts.
Rows Read(const std::string& text, size_t block, std::string* error,
          std::vector<uint64_t>* offsets = nullptr, bool skip = false) {
  int fd = memfd_create("csv", 0);
  if (fd < 0) __builtin_trap();
  if (!text.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    __builtin_trap();
  qe6::CsvReader reader(fd, block);
  Rows rows;
  while (skip ? reader.Skip() : reader.Next()) {
    if (!skip) rows.push_back(reader.Row());
    if (offsets) offsets->push_back(reader.row_offset());
  }
  *error = reader.error() ? reader.error()->message : "";
  close(fd);
  return rows;
}

class Tallies : public qe6::SessionSink {
 public:
  void Restart() override { tallies.clear(); }
  void Session(int64_t session, const qe6::SessionTallyT& t) override {
    tallies.emplace_back(session, t.answers, t.right, t.right_sum);
  }
  std::vector<std::tuple<int64_t, int64_t, int64_t, uint64_t>> tallies;
};

// A file of its own for this process, named after `what`.
std::string ScratchFile(const char* what) {
  std::string tmpl = std::string("/tmp/fuzz-") + what + "-XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) __builtin_trap();
  close(fd);
  return tmpl;
}

// The starts of sessions 0 to 39, every fifth missing, a few hours apart
// in two zones: the answers' reviews fall on one day and days apart.
const qe6::SessionStarts& Starts() {
  static const qe6::SessionStarts* starts = [] {
    const std::string path = ScratchFile("sessions");
    std::string text = "program_vers,session_id,session_lang,session_type,session_game,"
                       "session_start,session_end\n";
    for (int id = 0; id < 40; ++id) {
      if (id % 5 == 4) continue;
      char start[64];
      snprintf(start, sizeof start, "2026-02-%02d %02d:00:00 %s", 1 + id * 7 / 24,
               id * 7 % 24, id % 2 ? "+0900 JST" : "-0800 PST");
      text += "0.0.1," + std::to_string(id) + ",0,0,0," + start + "," + start + "\n";
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(text.data(), 1, text.size(), f) != text.size()) __builtin_trap();
    fclose(f);
    auto* loaded = new qe6::SessionStarts;
    std::ostringstream err;
    if (loaded->Load(path, err)) __builtin_trap();
    unlink(path.c_str());
    return loaded;
  }();
  return *starts;
}

// What folding `path` as an answers file comes to, as text.
std::string Fold(const std::string& path, const qe6::Deck& deck, const qe6::FoldPlan& plan) {
  std::ostringstream err;
  Tallies sink;
  auto [records, error] = qe6::StatisticsFoldAnswers(path, deck, err, &sink, plan, &Starts());
  std::ostringstream out;
  out << err.str() << (error ? error->message : "") << "\n";
  for (const qe6::CardRecordT& r : records) {
    out << r.answers << " " << r.right << " " << r.right_sum << " " << r.best << " " << r.worst
        << std::hexfloat << " " << r.memory.difficulty << " " << r.memory.stability
        << std::defaultfloat << " " << r.last_review.unix << "\n";
  }
  std::sort(sink.tallies.begin(), sink.tallies.end());  // they come in no set order
  for (const auto& [session, answers, right, sum] : sink.tallies)
    out << session << ":" << answers << "/" << right << "/" << sum << "\n";
  return out.str();
}

void CheckFoldInParts(const std::string& text) {
  static const qe6::Deck deck = [] {
    qe6::Deck d;
    for (const char* set : {"a", "b"}) {
      for (int id = 0; id < 4; ++id) {
        auto card = std::make_shared<qe6::FlashCardT>();
        card->Set = set;
        card->Id = id;
        d.push_back(card);
      }
    }
    return d;
  }();
  static const std::string path = ScratchFile("answers");
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr || fwrite(text.data(), 1, text.size(), f) != text.size()) __builtin_trap();
  fclose(f);
  // Blocks of every size are the first property's matter; here a block
  // need only end inside rows.
  qe6::FoldPlan whole;
  whole.cuts.emplace();
  whole.block = 4096;
  // Cuts anywhere, from the bytes themselves, and the same place twice.
  uint64_t h = 14695981039346656037u;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
  const uint64_t n = text.size() + 1;
  qe6::FoldPlan parts;
  parts.cuts = std::vector<uint64_t>{h % n, (h >> 20) % n, (h >> 40) % n, (h >> 40) % n};
  std::sort(parts.cuts->begin(), parts.cuts->end());
  parts.threads = 1 + (h & 1);  // one thread takes every part in turn
  parts.block = 7 + h % 61;
  if (Fold(path, deck, whole) != Fold(path, deck, parts)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error, small_error;
  std::vector<uint64_t> offsets, skip_offsets;
  const Rows rows = Read(text, qe6::CsvReader::kDefaultBlock, &error, &offsets);
  const Rows small = Read(text, 1 + size % 7, &small_error);
  if (rows != small || error != small_error) __builtin_trap();
  std::string skip_error;
  Read(text, 1 + size % 64, &skip_error, &skip_offsets, true);
  if (offsets != skip_offsets || error != skip_error) __builtin_trap();
  CheckFoldInParts(text);
  if (!error.empty()) return 0;
  std::string written;
  for (const auto& row : rows) qe6::CsvAppendRow(row, &written);
  std::string again_error;
  const Rows again = Read(written, qe6::CsvReader::kDefaultBlock, &again_error);
  // A row of one empty field is written as an empty line, which reading
  // skips; every other row comes back whole.
  Rows expected;
  for (const auto& row : rows) {
    if (!(row.size() == 1 && row[0].empty())) expected.push_back(row);
  }
  if (!again_error.empty() || again != expected) __builtin_trap();
  return 0;
}

// The CSV reader on any bytes. Properties: reading in tiny blocks gives the
// same rows and the same fault as reading in large ones; rows that were
// read, written out again, read back the same.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qe6/qe6csv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows Read(const std::string& text, size_t block, std::string* error) {
  int fd = memfd_create("csv", 0);
  if (fd < 0) __builtin_trap();
  if (!text.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    __builtin_trap();
  lseek(fd, 0, SEEK_SET);
  qe6::CsvReader reader(fd, block);
  Rows rows;
  while (reader.Next()) rows.push_back(reader.Row());
  *error = reader.error() ? reader.error()->message : "";
  close(fd);
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error, small_error;
  const Rows rows = Read(text, qe6::CsvReader::kDefaultBlock, &error);
  const Rows small = Read(text, 1 + size % 7, &small_error);
  if (rows != small || error != small_error) __builtin_trap();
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

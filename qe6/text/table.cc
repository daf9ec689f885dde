/*
 * Lays out rows of cells in two passes: the first splits each cell at its line feeds and finds the
 * widest piece of each column, the second writes the pieces line by line with padding. The headers
 * are simply row 0, so they are measured and printed like the rest.
 */
#include "qe6/text/table.h"

#include <algorithm>

#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

// A cell with n line feeds gives n + 1 pieces, so even an empty cell yields one and its row still
// takes a line.
std::vector<std::string> SplitLines(const std::string& cell) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t nl; (nl = cell.find('\n', start)) != std::string::npos; start = nl + 1)
    pieces.push_back(cell.substr(start, nl - start));
  pieces.push_back(cell.substr(start));
  return pieces;
}

}  // namespace

TextTable::TextTable(std::vector<std::string> headers, Measure measure)
    : width_(measure == Measure::kCells ? DisplayWidth : CodePointCount) {
  rows_.push_back(std::move(headers));
}

void TextTable::AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

std::string TextTable::Render() const {
  size_t columns = 0;
  for (const auto& row : rows_) columns = std::max(columns, row.size());
  // Each row as lines of pieces: split[row][column][line].
  std::vector<std::vector<std::vector<std::string>>> split(rows_.size());
  std::vector<size_t> width(columns, 0);
  for (size_t r = 0; r < rows_.size(); ++r) {
    split[r].resize(columns);
    for (size_t c = 0; c < columns; ++c) {
      // Rows may differ in length; a missing cell counts as an empty one and is padded too.
      split[r][c] = SplitLines(c < rows_[r].size() ? rows_[r][c] : "");
      for (const std::string& piece : split[r][c])
        width[c] = std::max(width[c], width_(piece));
    }
  }
  std::string out;
  for (const auto& row : split) {
    size_t lines = 0;
    for (const auto& cell : row) lines = std::max(lines, cell.size());
    for (size_t l = 0; l < lines; ++l) {
      for (size_t c = 0; c < columns; ++c) {
        const std::string piece = l < row[c].size() ? row[c][l] : "";
        out += piece;
        // width[c] is the maximum over these same pieces by the same measure, so the unsigned
        // subtraction cannot wrap: width 5 and a piece of 3 give 4 blanks.
        out.append(width[c] + 2 - width_(piece), ' ');
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace qe6

// Every shipped drawing keeps the strokes of its glyph: its ink, taken as
// connected parts, has as many parts as a large rendering of the same glyph
// (64 rows) reduced to the drawing's grid, or the drawing is listed below
// with the reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "art/render.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"

namespace qe6art {
namespace {

// A typeface to check. The name is used to find the directory of its drawings and to match the
// entries of kListed, so it has to agree with both.
struct Face {
  const char* name;
  const char* font;
};
const Face kFaces[] = {
    {"gothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
    {"mincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"},
    {"pen", "/usr/share/fonts/truetype/klee/KleeOne-Regular.ttf"},
};

using Grid = std::vector<std::string>;

// Only text ended by a line feed becomes a row; anything after the last one is left out.
Grid Lines(const std::string& art) {
  Grid grid;
  size_t start = 0;
  for (size_t end; (end = art.find('\n', start)) != std::string::npos; start = end + 1)
    grid.push_back(art.substr(start, end - start));
  return grid;
}

// `large` reduced by `factor` each way, as the renderer draws a cell: ink
// where its block's coverage (each large cell's by its mark in the ramp)
// reaches `least`.
Grid Reduced(const Grid& large, size_t factor, double least) {
  // A mark's position in the ramp is its level of ink, and position 0 counts as none.
  const std::string ramp = kRamp;
  const size_t levels = ramp.size();
  // Both dimensions must be multiples of factor, since a remainder would make the indices below
  // run past the small grid. The large grid must have at least one row, as its first gives the
  // width.
  Grid small(large.size() / factor, std::string(large[0].size() / factor, ' '));
  std::vector<std::vector<double>> sum(small.size(), std::vector<double>(small[0].size()));
  for (size_t y = 0; y < large.size(); ++y) {
    for (size_t x = 0; x < large[y].size(); ++x) {
      const size_t level = ramp.find(large[y][x]);
      // A mark stands for a band of coverages, and the half takes its middle: in a ramp of ten
      // marks, level 3 would count as 0.35.
      if (level > 0) sum[y / factor][x / factor] += (level + 0.5) / levels;
    }
  }
  for (size_t y = 0; y < small.size(); ++y) {
    for (size_t x = 0; x < small[y].size(); ++x) {
      // The sum is averaged over the whole block: with factor 4 and a least of 0.1, its 16 cells
      // must add up to 1.6.
      if (sum[y][x] / (factor * factor) >= least) small[y][x] = '#';
    }
  }
  return small;
}

// The parts of the ink: cells other than a blank, joined to their eight
// neighbours.
int Parts(Grid grid) {
  // The grid is taken by value because counting erases it: each part found is blanked out
  // completely, so the scan meets it only once.
  int parts = 0;
  for (size_t y = 0; y < grid.size(); ++y) {
    for (size_t x = 0; x < grid[y].size(); ++x) {
      if (grid[y][x] == ' ') continue;
      ++parts;
      std::vector<std::pair<size_t, size_t>> stack = {{y, x}};
      // Cells are blanked when pushed, not when popped, so none can enter the stack twice.
      grid[y][x] = ' ';
      while (!stack.empty()) {
        auto [cy, cx] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            // Signed, so that a step up from row 0 gives -1 and is rejected instead of wrapping.
            const long ny = static_cast<long>(cy) + dy, nx = static_cast<long>(cx) + dx;
            // The row is checked before grid[ny] is read, and the column against that row's own
            // length. The middle cell is already blank and so skips itself.
            if (ny < 0 || nx < 0 || ny >= static_cast<long>(grid.size()) ||
                nx >= static_cast<long>(grid[ny].size()) || grid[ny][nx] == ' ')
              continue;
            grid[ny][nx] = ' ';
            stack.push_back({static_cast<size_t>(ny), static_cast<size_t>(nx)});
          }
        }
      }
    }
  }
  return parts;
}

// The drawings whose parts differ from the glyph's, and why.
constexpr char kTouch[] =
    "fewer: strokes that stand apart in the glyph touch at this size through the faint edge "
    "of one of them (a mark beside a bar, the two strokes of a ゛)";
constexpr char kApart[] =
    "more: a stroke's end or a mark stands apart at this size where the reduction of the "
    "large drawing joins it to its neighbour";
// One accepted difference: the drawing has `drawn` parts where the reduced glyph has `glyph`.
// Those five leading fields are what the test compares; `why` is there for the reader.
struct Listed {
  const char* face;
  int size;
  const char* character;
  int drawn, glyph;
  const char* why;
};
// Must match the findings exactly, counts included, so redrawing a shipped file can call for a
// change here.
const Listed kListed[] = {
    {"gothic", 16, "ホ", 2, 3, kTouch},
    {"gothic", 32, "ぜ", 1, 3, kTouch},
    {"gothic", 32, "づ", 2, 3, kTouch},
    {"gothic", 32, "ば", 4, 3, kApart},
    {"gothic", 32, "ぱ", 3, 2, kApart},
    {"gothic", 32, "ブ", 1, 2, kTouch},
    {"gothic", 32, "ポ", 3, 4, kTouch},
    {"mincho", 16, "が", 2, 3, kTouch},
    {"mincho", 16, "ミャ", 3, 2, kApart},
    {"mincho", 32, "ぜ", 3, 1, kApart},
    {"mincho", 32, "ぼ", 3, 2, kApart},
    {"mincho", 32, "ブ", 1, 2, kTouch},
    {"pen", 16, "ぢ", 1, 2, kTouch},
    {"pen", 16, "ミュ", 3, 2, kApart},
    {"pen", 32, "ご", 4, 3, kApart},
    {"pen", 32, "ぞ", 3, 2, kApart},
    {"pen", 32, "ど", 3, 2, kApart},
    {"pen", 32, "ぶ", 5, 4, kApart},
    {"pen", 32, "ゾ", 3, 2, kApart},
    {"pen", 32, "ピ", 2, 1, kApart},
    {"pen", 32, "ボ", 5, 4, kApart},
};

TEST(StrokesTest, EveryDrawingKeepsThePartsOfItsGlyph) {
  // Both sets hold lines of the same form, such as "gothic 16 ホ 2 3", so the two places that build
  // them must change together.
  std::set<std::string> listed, report;
  for (const Listed& l : kListed)
    listed.insert(std::string(l.face) + " " + std::to_string(l.size) + " " + l.character + " " +
                  std::to_string(l.drawn) + " " + std::to_string(l.glyph));
  for (const Face& face : kFaces) {
    // One missing font skips the whole test, faces already measured included, because the
    // comparison comes only at the end.
    if (access(face.font, R_OK) != 0) GTEST_SKIP() << "font not installed: " << face.font;
    auto [renderer, err] = Renderer::Open(face.font);
    ASSERT_FALSE(err) << err->message;
    for (const char* set : {"hiragana", "katakana"}) {
      auto [sets, set_err] =
          qe6::SetsLoadFromJSON(std::string(QE6_SOURCE_DIR) + "/data/sets/" + set + ".json");
      ASSERT_FALSE(set_err);
      for (const qe6::CardRef& card : sets[set]) {
        // Every face but gothic is drawn as thin, which affects both the rendering and the ink
        // threshold used in the reduction.
        const bool thin = std::string(face.name) != "gothic";
        // Rendered once per card at 64 rows, then reduced by 2 for size 32 and by 4 for size 16;
        // other sizes would have to divide 64.
        const Grid large = Lines(renderer->Render(card->Character, 64, thin).value);
        for (int size : {32, 16}) {
          const std::string file = *qe6::SetsArtPath(
              *card, qe6::FaceArtDirectory(std::string(QE6_SOURCE_DIR) + "/data/sets", set,
                                           face.name),
              size);
          auto [art, read_err] = qe6::ReadWholeFile(file);
          ASSERT_FALSE(read_err) << read_err->message;
          const int drawn = Parts(Lines(art)),
                    glyph = Parts(Reduced(large, 64 / size, thin ? kThinInk : 0.1));
          if (drawn != glyph)
            report.insert(std::string(face.name) + " " + std::to_string(size) + " " +
                          card->Character + " " + std::to_string(drawn) + " " +
                          std::to_string(glyph));
        }
      }
    }
  }
  // Equality works both ways: it fails on a difference that is not listed and on a listed one that
  // has gone or changed its counts.
  EXPECT_EQ(report, listed);
}

}  // namespace
}  // namespace qe6art

#include "art/render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "qe6/text/utf8.h"

namespace qe6art {

namespace {

// Glyphs are drawn this many pixels to the em before they are sampled down
// (or, for large sizes, at the size of the box itself).
constexpr int kRenderPixels = 256;
// Each text cell is sampled as a grid of this many points across and twice
// as many down, matching its shape.
constexpr int kSamples = 8;

// One rendered glyph, placed on the line: its coverage bitmap and where its
// top-left pixel lies, y growing downwards from the baseline.
struct Placed {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

}  // namespace

struct Renderer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

qe6::Result<std::unique_ptr<Renderer>> Renderer::Open(const std::string& font_path) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return {.error = qe6::Error{"cannot start FreeType"}};
  if (FT_New_Face(impl->library, font_path.c_str(), 0, &impl->face) != 0)
    return {.error = qe6::Error{"cannot open font " + font_path}};
  return {.value = std::unique_ptr<Renderer>(new Renderer(std::move(impl)))};
}

qe6::Result<std::string> Renderer::Render(const std::string& text, int size,
                                          bool keep_thin) const {
  if (size < kMinSize || size > kMaxSize) {
    return {.error = qe6::Error{"size must be between " + std::to_string(kMinSize) + " and " +
                                std::to_string(kMaxSize)}};
  }
  FT_Face face = impl_->face;
  const int box = 8 * size;  // pixels across and down: 2 * size cells of 4, size of 8
  const int pixels = std::max(kRenderPixels, box);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
    return {.error = qe6::Error{"cannot size the font"}};

  // Lay the glyphs out along one line.
  std::vector<Placed> glyphs;
  int pen = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t rune;
    i += qe6::DecodeRune(text, i, &rune);
    if (FT_Load_Char(face, rune, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Placed g;
    g.left = pen + slot->bitmap_left;
    g.top = -slot->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      std::copy(row, row + g.width, g.pixels.begin() + static_cast<ptrdiff_t>(y) * g.width);
    }
    glyphs.push_back(std::move(g));
    pen += static_cast<int>(slot->advance.x >> 6);
  }

  // The box around all ink.
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const Placed& g : glyphs) {
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        if (g.pixels[static_cast<size_t>(y) * g.width + x] == 0) continue;
        x0 = std::min(x0, g.left + x);
        x1 = std::max(x1, g.left + x + 1);
        y0 = std::min(y0, g.top + y);
        y1 = std::max(y1, g.top + y + 1);
      }
    }
  }
  if (x0 >= x1) return {.error = qe6::Error{"the font has no ink for \"" + text + "\""}};

  auto ink = [&](int x, int y) {
    int v = 0;
    for (const Placed& g : glyphs) {
      const int gx = x - g.left, gy = y - g.top;
      if (gx < 0 || gy < 0 || gx >= g.width || gy >= g.height) continue;
      v = std::max<int>(v, g.pixels[static_cast<size_t>(gy) * g.width + gx]);
    }
    return v;
  };

  // Scale the ink to fill the box, keeping its shape, and centre it.
  const double scale = std::min(static_cast<double>(box) / (x1 - x0),
                                static_cast<double>(box) / (y1 - y0));
  const double off_x = (box - (x1 - x0) * scale) / 2;
  const double off_y = (box - (y1 - y0) * scale) / 2;
  const int ramp_top = static_cast<int>(sizeof kRamp) - 2;
  std::string art;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < 2 * size; ++col) {
      // The cell covers box pixels [4 col, 4 col + 4) x [8 row, 8 row + 8).
      long sum = 0;
      for (int sy = 0; sy < 2 * kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double bx = 4 * col + (sx + 0.5) * 4 / kSamples;
          const double by = 8 * row + (sy + 0.5) * 8 / (2 * kSamples);
          const double fx = x0 + (bx - off_x) / scale;
          const double fy = y0 + (by - off_y) / scale;
          if (fx < x0 || fy < y0 || fx >= x1 || fy >= y1) continue;
          sum += ink(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)));
        }
      }
      const double coverage = static_cast<double>(sum) / (255.0 * 2 * kSamples * kSamples);
      int level = std::min(ramp_top, static_cast<int>(coverage * (ramp_top + 1)));
      if (keep_thin && level == 0 && coverage >= kThinInk) level = 1;
      art += kRamp[level];
    }
    art += '\n';
  }
  return {.value = std::move(art)};
}

}  // namespace qe6art

// Renders text from a TrueType or OpenType font into ASCII art: a drawing
// `size` text lines high and 2 * size columns wide (a terminal cell is about
// twice as high as it is wide), the ink centred and scaled to fill the box,
// each cell's ink coverage drawn with a character of a density ramp.

#ifndef ART_RENDER_H_
#define ART_RENDER_H_

#include <memory>
#include <string>

#include "qe6/text/result.h"

namespace qe6art {

inline constexpr int kMinSize = 8;
inline constexpr int kMaxSize = 128;

// From no ink to full ink, plain ASCII.
inline constexpr char kRamp[] = " .:-=+*#%@";
// The least coverage of a cell that keep_thin draws.
inline constexpr double kThinInk = 0.03;

class Renderer {
 public:
  // Opens the font; fails when it cannot be read as one.
  static qe6::Result<std::unique_ptr<Renderer>> Open(const std::string& font_path);
  ~Renderer();

  // The drawing of `text` (UTF-8): `size` lines of 2 * size characters,
  // each ended by "\n". Fails for a size outside [kMinSize, kMaxSize] and
  // for text the font has no ink for. With `keep_thin`, a cell with a
  // little ink (kThinInk of it or more) is drawn with the lightest mark of
  // the ramp rather than left blank: the thin horizontals of a mincho face
  // and the small marks (゛ ゜, small ゃ) then survive at small sizes.
  qe6::Result<std::string> Render(const std::string& text, int size,
                                  bool keep_thin = false) const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qe6art

#endif  // ART_RENDER_H_

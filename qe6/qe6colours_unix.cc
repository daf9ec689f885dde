/*
 * Supplies the terminal's colour sequences, a banner drawn with them, and a stream filter that
 * takes colours out again. The banner is put together once, while the program's globals are
 * initialised, from glyphs and colours that are constexpr and so ready by then. The filter works
 * one character at a time and carries an unfinished escape sequence from call to call in pending_.
 */
#include "qe6/qe6colours_unix.h"

#include <array>

namespace qe6 {
namespace {

constexpr char kClear[] = "\033[0m";
constexpr char kBlue[] = "\033[38;5;45;1m";
constexpr char kWhite[] = "\033[38;5;255m";
constexpr char kGreen[] = "\033[38;5;46;1m";
constexpr char kRedBold[] = "\033[38;5;196;1m";

// No line may draw more columns than this. All the glyphs side by side take 7 + 10 + 9 + 11 + 7 +
// 9 + 10 = 63, which leaves one column of padding.
constexpr int kBannerWidth = 64;
constexpr int kBannerLines = 8;

// The banner's glyphs, one column of the drawing each, every row of a glyph
// the same width. Lines 1-2 hold only the tall glyphs' tops, lines 7-8 only
// the q's descender.
using Glyph = std::array<const char*, kBannerLines>;
constexpr Glyph kEquals = {"       ", "       ", "       ", "888888 ",
                           "       ", "888888 ", "       ", "       "};
constexpr Glyph kQ = {"          ", "          ", " .d8888b. ", "d88P  888 ",
                      "Y88b  888 ", " `Y888888 ", "      888 ", "      888 "};
constexpr Glyph kE = {"         ", "         ", " .d88b.  ", "d8P  Y8b ",
                      "88888888 ", "`Y8888P  ", "         ", "         "};
constexpr Glyph kSix = {" .d8888b.  ", "d88P       ", "888d888b.  ",
                        "888P  Y88b ", "Y88b  d88P ", " `Y8888P'  ",
                        "           ", "           "};
constexpr Glyph kDash = {"       ", "       ", "       ", "oooooo ",
                         "       ", "       ", "       ", "       "};
constexpr Glyph kJ = {"    8888 ", "     888 ", "     888 ", "     888 ",
                      "Y8b  d88 ", " `Y888P' ", "         ", "         "};
constexpr Glyph kP = {"8888888b. ", "888   Y88b", "888   d88P", "8888888P' ",
                      "888       ", "888       ", "          ", "          "};

std::string Row(std::initializer_list<const Glyph*> glyphs, int line) {
  std::string s;
  for (const Glyph* g : glyphs) s += (*g)[line];
  return s;
}

std::string BuildBanner() {
  // The first three glyphs take 7 + 10 + 9 = 26 columns; as many spaces keep the 6 in its column
  // on the two lines where they are blank.
  const int left = static_cast<int>(Row({&kEquals, &kQ, &kE}, 0).size());
  std::string banner;
  for (int line = 0; line < kBannerLines; ++line) {
    std::string drawn;  // the visible columns of this line
    std::string text;
    if (line < 2) {
      std::string six = std::string(left, ' ') + Row({&kSix}, line);
      std::string jp = Row({&kDash, &kJ, &kP}, line);
      text = kWhite + six + kRedBold + jp;
      drawn = six + jp;
    } else if (line < 6) {
      std::string qe = Row({&kEquals, &kQ, &kE}, line);
      std::string six = Row({&kSix}, line);
      std::string jp = Row({&kDash, &kJ, &kP}, line);
      text = kBlue + qe + kWhite + six + kRedBold + jp;
      drawn = qe + six + jp;
    } else {
      drawn = Row({&kEquals, &kQ}, line);
      while (!drawn.empty() && drawn.back() == ' ') drawn.pop_back();
      text = kBlue + drawn;
      if (line == kBannerLines - 1) text += kClear;
    }
    // Colour sequences take no columns, so the padding is counted from `drawn`, not `text`: the
    // last line draws 16 columns and gets 48 spaces. The subtraction is unsigned, and a line wider
    // than the banner would wrap to a huge count.
    text.append(kBannerWidth - drawn.size(), ' ');
    banner += text;
    if (line != kBannerLines - 1) banner += "\n";
  }
  return banner;
}

}  // namespace

const std::map<std::string, std::string> COLOURS = {
    {"CLEAR", kClear},
    {"SAKURA", "\033[38;5;213m"},
    {"SAKURA_BOLD", "\033[38;5;213;1m"},
    {"BLUE", kBlue},
    {"WHITE", kWhite},
    {"RED", "\033[38;5;196m"},
    {"GREEN", kGreen},
    {"RED_BOLD", kRedBold},
    {"ORANGE_BOLD", "\033[38;5;214;1m"},
};

const std::map<bool, std::string> RESULT_FORMAT = {
    {true, kGreen},
    {false, kRedBold},
};

const std::string ASCII = BuildBanner();

int ColourFilter::overflow(int c) {
  // No character came with the call: report success and leave a held sequence as it is.
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (pending_.empty()) {
    if (ch == '\033') {
      pending_ = ch;
      return c;
    }
    return dest_->sputc(ch);
  }
  pending_ += ch;
  if (pending_.size() == 2 && ch == '[') return c;
  // Digits and semicolons keep the sequence open. "\033[0m" is held until its m and then dropped,
  // while "\033[2J" goes out whole at its J.
  if (pending_.size() > 2 && ((ch >= '0' && ch <= '9') || ch == ';')) return c;
  // Complete: a colour or style is dropped, anything else passes whole.
  const bool style = pending_.size() > 2 && ch == 'm';
  // Emptied before the write, so that the next character starts afresh even if the write fails.
  std::string text;
  text.swap(pending_);
  if (style) return c;
  const auto n = static_cast<std::streamsize>(text.size());
  return dest_->sputn(text.data(), n) == n ? c : traits_type::eof();
}

}  // namespace qe6

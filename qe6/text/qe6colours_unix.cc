/*
 * Holds the colour tables and the banner, and implements the stream buffer that strips colour from
 * output. ColourFilter gives its base class no buffer, so each character written arrives in
 * overflow on its own. An escape sequence is collected in pending_ until its last byte shows
 * whether to drop it or forward it whole, which is why a sequence may be split over several
 * writes.
 */
#include "qe6/text/qe6colours_unix.h"

namespace qe6 {
namespace {

constexpr char kClear[] = "\033[0m";
constexpr char kBlue[] = "\033[38;5;45;1m";
constexpr char kWhite[] = "\033[38;5;255m";
// This and kRedBold feed both maps, so the colours of RESULT_FORMAT stay equal to GREEN and
// RED_BOLD in COLOURS.
constexpr char kGreen[] = "\033[38;5;46;1m";
constexpr char kRedBold[] = "\033[38;5;196;1m";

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

// "=qe 6-JP" in the palette's blue, white and red: eight lines of 64
// visible columns, the last without a line end.
const std::string ASCII =
    "\033[38;5;255m                           .d8888b.  \033[38;5;196;1m           8888 8888888b.  \n"
    "\033[38;5;255m                          d88P       \033[38;5;196;1m            888 888   Y88b \n"
    "\033[38;5;45;1m        .d8888b.  .d88b.  \033[38;5;255m888d888b.  \033[38;5;196;1m            888 888   d88P \n"
    "\033[38;5;45;1m888888 d88P  888 d8P  Y8b \033[38;5;255m888P  Y88b \033[38;5;196;1moooooo      888 8888888P'  \n"
    "\033[38;5;45;1m       Y88b  888 88888888 \033[38;5;255mY88b  d88P \033[38;5;196;1m       Y8b  d88 888        \n"
    "\033[38;5;45;1m888888  `Y888888 `Y8888P  \033[38;5;255m `Y8888P'  \033[38;5;196;1m        `Y888P' 888        \n"
    "\033[38;5;45;1m             888                                                \n"
    "\033[38;5;45;1m             888\033[0m                                                ";

int ColourFilter::overflow(int c) {
  // An end-of-file call carries no character: it reports success and leaves a sequence in progress
  // untouched.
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
  // The byte after ESC decides the form: "[" opens a parameter list, anything else completes a
  // two-byte sequence that is passed on below.
  if (pending_.size() == 2 && ch == '[') return c;
  // For ESC [ 1 m the first three bytes wait here and the m drops all four; for ESC [ 2 J the J
  // sends all four on.
  if (pending_.size() > 2 && ((ch >= '0' && ch <= '9') || ch == ';')) return c;
  // Complete: a colour or style is dropped, anything else passes whole.
  const bool style = pending_.size() > 2 && ch == 'm';
  std::string text;
  // Emptied before the write, so that the next character starts afresh even when the destination
  // fails.
  text.swap(pending_);
  if (style) return c;
  const auto n = static_cast<std::streamsize>(text.size());
  return dest_->sputn(text.data(), n) == n ? c : traits_type::eof();
}

}  // namespace qe6

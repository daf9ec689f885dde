// The terminal palette (256-colour ANSI sequences), the input prompt, the
// start-up banner and the version text.

#ifndef QE6_TEXT_QE6COLOURS_UNIX_H_
#define QE6_TEXT_QE6COLOURS_UNIX_H_

#include <map>
#include <streambuf>
#include <string>

#include "qe6/text/version.h"

namespace qe6 {

// Nine named colour sequences: CLEAR, SAKURA, SAKURA_BOLD, BLUE, WHITE, RED,
// GREEN, RED_BOLD, ORANGE_BOLD.
extern const std::map<std::string, std::string> COLOURS;

// true: the colour of right answers; false: of wrong ones.
extern const std::map<bool, std::string> RESULT_FORMAT;

// Shown in front of every line the player types: 44 bytes, no newline.
// Constants that other units may read during their own static set-up are
// plain arrays, fixed at compile time.
inline constexpr char PS1[] =
    "\033[38;5;45;1m=qe\033[38;5;255m6\033[38;5;196m>\033[0m ";

// The banner: eight coloured lines of 64 columns, no final newline.
extern const std::string ASCII;

// Passes everything written to it on to `dest` but the colour and style
// sequences (ESC [ parameters m), for players who want no colours
// (NO_COLOR). Other sequences, such as the one that clears the screen, pass.
class ColourFilter : public std::streambuf {
 public:
  explicit ColourFilter(std::streambuf* dest) : dest_(dest) {}

 protected:
  int overflow(int c) override;
  int sync() override { return dest_->pubsync(); }

 private:
  std::streambuf* dest_;
  std::string pending_;  // a sequence begun: ESC, then "[" and parameters
};

}  // namespace qe6

#endif  // QE6_TEXT_QE6COLOURS_UNIX_H_

/*
 * Pins the terminal colours, the prompt and the banner to exact bytes, and checks the filter that
 * takes colours out again. ColourFilter is a stream buffer laid over another one: text goes
 * through an ostream into the filter, and what is left arrives in the sink. The banner and the
 * prompt serve as its input too, so a changed escape sequence shows up in both kinds of test.
 */
#include "qe6/text/qe6colours_unix.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qe6 {
namespace {

TEST(ColoursTest, PaletteAndPrompt) {
  EXPECT_EQ(COLOURS.size(), 9u);
  EXPECT_EQ(COLOURS.at("CLEAR"), "\033[0m");
  EXPECT_EQ(COLOURS.at("BLUE"), "\033[38;5;45;1m");
  EXPECT_EQ(COLOURS.at("RED"), "\033[38;5;196m");
  EXPECT_EQ(RESULT_FORMAT.at(true), COLOURS.at("GREEN"));
  EXPECT_EQ(RESULT_FORMAT.at(false), COLOURS.at("RED_BOLD"));
  EXPECT_STREQ(PS1, "\033[38;5;45;1m=qe\033[38;5;255m6\033[38;5;196m>\033[0m ");
  EXPECT_STREQ(QE_6_VERSION, "0.0.1");
}

// The one reset, \033[0m, stands before the trailing blanks of the last line, not after them.
TEST(ColoursTest, BannerBytes) {
  EXPECT_EQ(ASCII,
            "\033[38;5;255m                           .d8888b.  \033[38;5;196;1m           8888 8888888b.  \n"
            "\033[38;5;255m                          d88P       \033[38;5;196;1m            888 888   Y88b \n"
            "\033[38;5;45;1m        .d8888b.  .d88b.  \033[38;5;255m888d888b.  \033[38;5;196;1m            888 888   d88P \n"
            "\033[38;5;45;1m888888 d88P  888 d8P  Y8b \033[38;5;255m888P  Y88b \033[38;5;196;1moooooo      888 8888888P'  \n"
            "\033[38;5;45;1m       Y88b  888 88888888 \033[38;5;255mY88b  d88P \033[38;5;196;1m       Y8b  d88 888        \n"
            "\033[38;5;45;1m888888  `Y888888 `Y8888P  \033[38;5;255m `Y8888P'  \033[38;5;196;1m        `Y888P' 888        \n"
            "\033[38;5;45;1m             888                                                \n"
            "\033[38;5;45;1m             888\033[0m                                                ");
}

// Without colours (output that is no terminal), the banner is its drawing
// alone: eight lines of 64 columns, no newline after the last.
TEST(ColoursTest, BannerWithoutColours) {
  std::ostringstream sink;
  // The filter writes into the buffer of the sink, so the sink is declared first and outlives it.
  ColourFilter filter(sink.rdbuf());
  std::ostream out(&filter);
  out << ASCII;
  out.flush();
  const std::string shown = sink.str();
  EXPECT_EQ(shown.find('\033'), std::string::npos);
  EXPECT_NE(shown.back(), '\n');
  std::istringstream lines(shown);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    SCOPED_TRACE(count);
    EXPECT_EQ(line.size(), 64u);
    // Remains of an escape sequence, such as [, ; or m, are not among the characters of the
    // drawing and would fail here.
    EXPECT_EQ(line.find_first_not_of("8dbPYo.'` "), std::string::npos);
  }
  EXPECT_EQ(count, 8);
}

// Only sequences ending in m are dropped; cursor home and clear screen, \033[H\033[2J, pass
// through. An ESC followed by x opens no sequence, so both are shown.
TEST(ColourFilterTest, DropsColoursAndStylesOnly) {
  struct Case {
    std::vector<std::string> writes;  // as the program makes them, in pieces
    std::string shown;
  } cases[] = {
      {{COLOURS.at("GREEN") + "3" + COLOURS.at("CLEAR") + " / 5\n"}, "3 / 5\n"},
      {{"\033[H\033[2J", "x"}, "\033[H\033[2Jx"},
      {{"a\033", "[38;5;", "46;1", "mb"}, "ab"},
      {{"\033", "x\033["}, "\033x"},  // a sequence left open shows nothing yet
      {{PS1}, "=qe6> "},
  };
  for (const Case& c : cases) {
    std::ostringstream sink;
    ColourFilter filter(sink.rdbuf());
    std::ostream out(&filter);
    // Each piece is a write of its own, so the filter has to remember an unfinished sequence
    // between writes: \033, [38;5;, 46;1 and m together vanish, leaving ab.
    for (const std::string& piece : c.writes) out << piece;
    // Even a flush must not let out the ESC that ends the fourth case.
    out.flush();
    EXPECT_EQ(sink.str(), c.shown);
  }
}

}  // namespace
}  // namespace qe6

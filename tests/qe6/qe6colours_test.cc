/*
 * Pins the bytes a terminal gets from the palette, the prompt and the eight-line banner, and what
 * ColourFilter lets through. The banner is checked twice: byte for byte, then by shape, so that a
 * failure names the line that lost its width, its opening colour or its letters. Both shape checks
 * pass over an escape sequence by jumping to the m that ends it. The filter is tested from the
 * writing side: text goes into a stream laid over the filter, and the sink behind it shows what
 * came through.
 */
#include "qe6/qe6colours_unix.h"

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
  // 12 bytes of blue, 3 for "=qe", 11 of white, 1 for "6", 11 of red, 1 for ">", 4 of reset and
  // the space make 44.
  EXPECT_EQ(std::string(PS1).size(), 44u);
  EXPECT_STREQ(PS1, "\033[38;5;45;1m=qe\033[38;5;255m6\033[38;5;196m>\033[0m ");
  EXPECT_STREQ(QE_6_VERSION, "0.0.1");
  EXPECT_EQ(std::string(PS1), COLOURS.at("BLUE") + "=qe" + COLOURS.at("WHITE") + "6" + COLOURS.at("RED") + ">" + COLOURS.at("CLEAR") + " ");
}

// Length in terminal columns: escape sequences take none.
size_t VisibleWidth(const std::string& line) {
  size_t width = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\033') {
      // Lands on the m, and the loop's ++i steps past it, so every escape in the line needs an m
      // after it. Other bytes count one column each, which holds for ASCII text.
      i = line.find('m', i);
      continue;
    }
    ++width;
  }
  return width;
}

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

TEST(ColoursTest, BannerShape) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = ASCII.find('\n', start)) != std::string::npos;
       start = nl + 1)
    lines.push_back(ASCII.substr(start, nl - start));
  // The banner has no newline at its end, so the loop leaves the eighth line for this push.
  lines.push_back(ASCII.substr(start));
  ASSERT_EQ(lines.size(), 8u);
  const std::string allowed = "8dbPYaoDVj.'` ";
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(VisibleWidth(lines[i]), 64u);
    const char* first = i < 2 ? "\033[38;5;255m" : "\033[38;5;45;1m";
    // rfind from position 0 can match nowhere but at the start: a starts-with test.
    EXPECT_EQ(lines[i].rfind(first, 0), 0u);
    std::string visible;
    for (size_t k = 0; k < lines[i].size(); ++k) {
      if (lines[i][k] == '\033') {
        k = lines[i].find('m', k);
        continue;
      }
      EXPECT_NE(allowed.find(lines[i][k]), std::string::npos) << lines[i][k];
    }
  }
  EXPECT_NE(lines[2].find("\033[38;5;255m"), std::string::npos);
  EXPECT_NE(lines[5].find("\033[38;5;196;1m"), std::string::npos);
  EXPECT_EQ(lines[6].find("\033[38;5;255m"), std::string::npos);
  // The last line closes its colour, then spaces, and no newline.
  const std::string& last = lines[7];
  size_t clear = last.find("\033[0m");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(last.find_first_not_of(' ', clear + 4), std::string::npos);
  // The search above also gives npos when nothing follows the reset; the length proves that spaces
  // do.
  EXPECT_GT(last.size(), clear + 4);
}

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
    // Each piece is a write of its own, so the filter must carry a half-read sequence from one
    // write to the next. Sequences ending in another letter, such as the H and J that clear the
    // screen, pass unchanged.
    for (const std::string& piece : c.writes) out << piece;
    out.flush();
    EXPECT_EQ(sink.str(), c.shown);
  }
}

}  // namespace
}  // namespace qe6

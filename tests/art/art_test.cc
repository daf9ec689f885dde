/*
 * Checks the drawing of glyphs as character art, first through Renderer directly, then by running
 * the qe6-art program and reading its output and exit status. The RenderTest cases are skipped
 * when the font is not readable, while the program test leaves out only the parts that need it.
 * That test works in a temporary directory with one good and one bad set file, which it removes at
 * the end.
 */
#include "art/render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"

namespace qe6art {
namespace {

const char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so the bodies use
    // renderer_ without checking it.
    if (access(kFont, R_OK) != 0) GTEST_SKIP() << "font not installed: " << kFont;
    auto [renderer, err] = Renderer::Open(kFont);
    ASSERT_FALSE(err) << err->message;
    renderer_ = std::move(renderer);
  }
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(RenderTest, AKnownKanaHasItsShapeAndNeverChanges) {
  // 8 and 128 are the ends of the accepted range; the Errors test tries the sizes just outside, 7
  // and 129.
  for (int size : {8, 32, 128}) {
    SCOPED_TRACE(size);
    auto [art, err] = renderer_->Render("か", size);
    ASSERT_FALSE(err);
    std::istringstream lines(art);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      // A drawing has twice as many columns as lines: size 32 gives 32 lines of 64 characters.
      EXPECT_EQ(line.size(), static_cast<size_t>(2 * size));
      EXPECT_EQ(line.find_first_not_of(kRamp), std::string::npos);
    }
    EXPECT_EQ(count, size);
    EXPECT_EQ(art.back(), '\n');
    EXPECT_NE(art.find('@'), std::string::npos);
    // A second drawing from the same renderer must match byte for byte, so nothing left over from
    // the first may show.
    EXPECT_EQ(renderer_->Render("か", size).value, art);
  }
  // The bundled file was made by the same renderer and font.
  auto [bundled, err] =
      qe6::ReadWholeFile(std::string(QE6_SOURCE_DIR) + "/data/sets/hiragana/32/005-ka-32.txt");
  ASSERT_FALSE(err);
  EXPECT_EQ(renderer_->Render("か", 32).value, bundled);
}

TEST_F(RenderTest, Errors) {
  EXPECT_EQ(renderer_->Render("か", 7).error->message, "size must be between 8 and 128");
  EXPECT_EQ(renderer_->Render("か", 129).error->message, "size must be between 8 and 128");
  EXPECT_EQ(renderer_->Render(" ", 32).error->message, "the font has no ink for \" \"");
  auto [none, open_err] = Renderer::Open("/nonexistent/font.ttf");
  ASSERT_TRUE(open_err);
  EXPECT_EQ(open_err->message, "cannot open font /nonexistent/font.ttf");
}

}  // namespace
}  // namespace qe6art

namespace qe6art {
namespace {

// The qe6-art program: its errors, and the files it writes.
TEST(ArtProgramTest, ErrorsAndFiles) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/qe6-art-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // The second card has no valid answer, and the full run below expects it to be skipped for want
  // of a file name.
  std::ofstream(dir + "/good.json") << R"({"k": [{"character": "か", "valid": ["ka"]}, {"character": "き"}]})";
  // A number stands where a card object belongs, so loading this set must fail.
  std::ofstream(dir + "/bad.json") << R"({"k": [1]})";
  const bool have_font = access(kFont, R_OK) == 0;
  struct Case {
    std::string args;
    int status;
    std::string output;  // start of what it prints
    bool needs_font;     // the font is opened first
  } cases[] = {
      {"--font /nonexistent.ttf --set " + dir + "/good.json --sets " + dir, 1,
       "qe6-art: cannot open font /nonexistent.ttf", false},
      {"--font " + std::string(kFont) + " --set " + dir + "/bad.json --sets " + dir, 1,
       "qe6-art: cannot load the set file: " + dir + "/bad.json: ", true},
      {"--font " + std::string(kFont) + " --set " + dir + "/good.json --sets " + dir +
           " --size 7",
       1, "qe6-art: size must be between 8 and 128, not 7", false},
      {"--font " + std::string(kFont) + " --set " + dir + "/good.json --sets " + dir +
           " --size 129",
       1, "qe6-art: size must be between 8 and 128, not 129", false},
      {"--font", 2, "usage: qe6-art", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The two size cases run even without the font, which pins that the size is refused before the
    // font is opened.
    if (c.needs_font && !have_font) continue;
    FILE* p = popen((std::string(QE6_ART_BINARY) + " " + c.args + " 2>&1").c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose returns a wait status, from which the exit code has to be extracted.
    EXPECT_EQ(WEXITSTATUS(pclose(p)), c.status);
    // Searching backwards from index 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(out.rfind(c.output, 0), 0u) << out;
  }
  if (have_font) {
    const std::string cmd = std::string(QE6_ART_BINARY) + " --font " + kFont + " --set " + dir +
                            "/good.json --sets " + dir + " --size 8 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
    EXPECT_EQ(out,
              "qe6-art: card 1 of set \"k\" has no art file name; skipped\n1 art files written\n");
    auto [art, err] = qe6::ReadWholeFile(dir + "/k/8/000-ka-8.txt");
    ASSERT_FALSE(err);
    // Eight lines of 16 characters, each with its line feed: 136 bytes.
    EXPECT_EQ(art.size(), 8u * 17u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qe6art

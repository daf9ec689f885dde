/*
 * Drives the two kinds of menu, numbered options and free text input, through a Terminal that
 * reads from one string stream and writes to another. A menu is registered with a handler by
 * pointer and then executed by its id; the result is a pair of the choice or answer and an
 * optional error. The tests own the menus and keep them alive while the handler is in use. Printed
 * text is mostly compared whole, so a prompt or message too many fails as well.
 */
#include "orrel/orrel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orrel {
namespace {

// Passed to ExecuteMenu by the option tests and printed before each read, so counting it in the
// output counts the reads.
const char kPrompt[] = "> ";

// A four-entry menu with a nested leaf, wired to a scripted terminal.
class MenuTest : public ::testing::Test {
 protected:
  // The ids 10 to 13 differ from the positions 0 to 3, so a test can tell which of the two comes
  // back. One entry is marked to show the star, and one title ends in a line feed to show the
  // blank line it leaves.
  void SetUp() override {
    a_ = {.Id = 10, .Title = "alpha", .Submenus = std::nullopt, .Marked = false};
    b_ = {.Id = 11, .Title = "beta", .Submenus = std::nullopt, .Marked = true};
    c_ = {.Id = 12, .Title = "gamma\n", .Submenus = std::nullopt, .Marked = false};
    d_ = {.Id = 13, .Title = "delta", .Submenus = std::nullopt, .Marked = false};
    root_ = {.Id = 1,
             .Title = "root",
             .Submenus = std::vector<OptionMenu*>{&a_, &b_, &c_, &d_},
             .Marked = false};
  }

  // Runs the root menu on `input`; returns what was printed.
  std::string Run(const std::string& input, int64_t* id,
                  MaybeMenuError* err) {
    // Streams and handler are new for each run, so registering the same root again cannot conflict
    // with an earlier run.
    std::istringstream in(input);
    std::ostringstream out;
    Terminal terminal(in, out);
    auto [handler, e] = NewOptionHandler(256, &terminal);
    EXPECT_FALSE(e);
    EXPECT_FALSE(handler->RegisterMenu(&root_));
    // With true as the last argument the id of the chosen entry is returned; with false the chosen
    // menu would be run.
    auto [chosen, run_err] = handler->ExecuteMenu(1, kPrompt, true);
    *id = chosen;
    *err = run_err;
    return out.str();
  }

  OptionMenu a_, b_, c_, d_, root_;
};

// Printed once per run: after a refused line only the message and a new prompt follow, not the
// menu again.
const char kRootMenu[] =
    "\n\t  ~~~ root menu ~~~\n"
    "\t  0) alpha\n"
    "\t* 1) beta\n"
    "\t  2) gamma\n\n"
    "\t  3) delta\n"
    "\n";

// A line can be refused in three ways: its form is wrong, as with a leading space; its number is
// too large to read, as with twenty nines; or the number is not in the list, as 007, which is 7
// where 3 is the last. An empty line brings just a new prompt. For "007\n2\n" the message comes
// first, then 2 picks the third entry, id 12.
TEST_F(MenuTest, AnswersAndTheirMessages) {
  struct Case {
    const char* input;
    int64_t id;
    const char* printed_after_menu;
  } cases[] = {
      {"1\n", 11, "> "},
      {"1 \n", 11, "> "},  // one trailing space is tolerated
      {"3\n", 13, "> "},
      {"003\n", 13, "> "},  // leading zeros are accepted
      {"007\n2\n", 12,
       "> Please select an option from the list and try again.\n> "},
      {"\n\n2\n", 12, "> > > "},
      {" 1\n0\n", 10,
       "> Input did not match required format. Please try again.\n> "},
      {"1  \n0\n", 10,
       "> Input did not match required format. Please try again.\n> "},
      {"1\r\n", 11, "> "},  // a CR LF line end is a line end
      {"1\r\r\n0\n", 10,
       "> Input did not match required format. Please try again.\n> "},
      {"4\n2\n", 12,
       "> Please select an option from the list and try again.\n> "},
      {"99999999999999999999\n0\n", 10,
       "> Please input a number and try again.\n> "},
      {"\xff\xfe\n0\n", 10,
       "> Input did not match required format. Please try again.\n> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    int64_t id;
    MaybeMenuError err;
    std::string out = Run(c.input, &id, &err);
    EXPECT_FALSE(err);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(out, std::string(kRootMenu) + c.printed_after_menu);
  }
}

TEST_F(MenuTest, EndOfInputEndsThePrompt) {
  int64_t id;
  MaybeMenuError err;
  std::string out = Run("", &id, &err);
  // A leaf menu also gives -1, but without an error, so the id alone does not tell a caller that
  // the input has ended.
  EXPECT_EQ(id, -1);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Code, END_OF_INPUT);
  // A last line without its line feed still counts.
  out = Run("2", &id, &err);
  EXPECT_FALSE(err);
  EXPECT_EQ(id, 12);
}

// The first line just fits and is refused as a number; the second is twice the limit and is
// refused as a read error. Its remainder must be thrown away with it: otherwise the leftover ones
// would count as a further line and bring another message before the 0 is read.
TEST_F(MenuTest, VeryLongLinesAreRefused) {
  int64_t id;
  MaybeMenuError err;
  // The longest line read whole, then one that is read past.
  std::string out = Run(std::string(Terminal::kMaxLineBytes, '9') + "\n" +
                            std::string(2 * Terminal::kMaxLineBytes, '1') + "\n0\n",
                        &id, &err);
  EXPECT_EQ(id, 10);
  EXPECT_EQ(out, std::string(kRootMenu) + "> Please input a number and try again.\n" +
                     "> Error reading input. Please try again.\n> ");
}

TEST_F(MenuTest, WithoutReturnControlTheChosenMenuRuns) {
  OptionMenu inner{.Id = 20, .Title = "inner",
                   .Submenus = std::vector<OptionMenu*>{&a_}, .Marked = false};
  // Becomes the fifth entry of the root, so the input 4 picks it and the 0 after it is answered in
  // the inner menu.
  root_.Submenus->push_back(&inner);
  std::istringstream in("4\n0\n");
  std::ostringstream out;
  Terminal terminal(in, out);
  // A size of 1 is enough here, although two menus run one after the other.
  auto [handler, e] = NewOptionHandler(1, &terminal);
  ASSERT_FALSE(handler->RegisterMenu(&root_));
  auto [id, err] = handler->ExecuteMenu(1, kPrompt, false);
  EXPECT_EQ(id, -1);  // alpha is a leaf
  EXPECT_FALSE(err);
  EXPECT_NE(out.str().find("~~~ inner menu ~~~"), std::string::npos);
}

TEST(OptionHandlerTest, RegistryErrors) {
  std::istringstream in;
  std::ostringstream out;
  Terminal terminal(in, out);
  auto [none, undersized] = NewOptionHandler(0, &terminal);
  EXPECT_EQ(none, nullptr);
  ASSERT_TRUE(undersized);
  EXPECT_EQ(undersized->Code, UNDERSIZED_QUEUE);
  // The text of an error carries its code as a number, not as a name.
  EXPECT_EQ(undersized->Error(), "Menu Error: 4");

  auto [handler, err] = NewOptionHandler(256, &terminal);
  ASSERT_TRUE(handler);
  OptionMenu shared{.Id = 5, .Title = "shared", .Submenus = std::nullopt,
                    .Marked = false};
  OptionMenu below{.Id = 7, .Title = "below", .Submenus = std::nullopt,
                   .Marked = false};
  // Has the same id as shared but is another object, with a submenu of its own.
  OptionMenu taken{.Id = 5, .Title = "other",
                   .Submenus = std::vector<OptionMenu*>{&below},
                   .Marked = false};
  OptionMenu m1{.Id = 2, .Title = "m1",
                .Submenus = std::vector<OptionMenu*>{&shared}, .Marked = false};
  OptionMenu m2{.Id = 3, .Title = "m2",
                .Submenus = std::vector<OptionMenu*>{&shared, &taken},
                .Marked = false};
  // The tree reaches shared twice, through m1 and m2, and taken once, through m2 after shared.
  OptionMenu root{.Id = 1, .Title = "root",
                  .Submenus = std::vector<OptionMenu*>{&m1, &m2},
                  .Marked = false};
  // Inside a tree a second menu with a known id is passed over without an error: the first one
  // keeps id 5, and the submenu of the other, id 7, is not registered either.
  EXPECT_FALSE(handler->RegisterMenu(&root));
  EXPECT_EQ(handler->MenuRegister->size(), 4u);  // 1, 2, 3, 5
  EXPECT_EQ(handler->MenuRegister->at(5), &shared);
  EXPECT_FALSE(handler->MenuRegister->count(7));

  // The same menu given directly, not from within a tree, is an error, and its submenu again stays
  // out.
  auto conflict = handler->RegisterMenu(&taken);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->Code, CALLBACK_CONFLICT);
  EXPECT_FALSE(handler->MenuRegister->count(7));

  // A registered menu without submenus has nothing to ask: no error, no prompt, no output.
  auto [leaf_id, leaf_err] = handler->ExecuteMenu(5, kPrompt, true);
  EXPECT_EQ(leaf_id, -1);
  EXPECT_FALSE(leaf_err);
  EXPECT_EQ(out.str(), "");

  auto [missing_id, missing] = handler->ExecuteMenu(99, kPrompt, true);
  EXPECT_EQ(missing_id, -1);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->Code, UNREGISTERED_MENU);

  // These calls return an error or nothing, so false means success. They change the test's own
  // object through the registered pointer.
  EXPECT_FALSE(handler->MarkMenu(5, true));
  EXPECT_TRUE(shared.Marked);
  EXPECT_FALSE(handler->ToggleMenu(5));
  EXPECT_FALSE(shared.Marked);
  // Id 7 was never registered, so both calls fail and below keeps its mark unset.
  EXPECT_TRUE(handler->MarkMenu(7, true));
  EXPECT_TRUE(handler->ToggleMenu(7));
  EXPECT_FALSE(below.Marked);

  // Without a register the calls must report an error rather than look the id up.
  handler->MenuRegister.reset();
  auto [no_reg_id, no_reg] = handler->ExecuteMenu(1, kPrompt, true);
  EXPECT_EQ(no_reg_id, -1);
  ASSERT_TRUE(no_reg);
  EXPECT_EQ(no_reg->Code, NULL_MENU_REGISTER);
  EXPECT_TRUE(handler->ToggleMenu(5));
}

// One line of input, or several, against a pattern; strip says whether trailing spaces are removed
// before matching.
struct PromptCase {
  const char* pattern;
  bool strip;
  const char* input;
  const char* answer;  // nullptr: REGEX_MISMATCH
};

// Stripping works on the end only: "shi " passes with it and fails without, while " shi" fails
// even with it. Matching heeds case, and a pattern without anchors may match anywhere, so ka
// accepts xkay.
TEST(InputMenuTest, PatternsAndStripping) {
  const PromptCase cases[] = {
      {"^(shi|si)+$", true, "shi\n", "shi"},
      {"^(shi|si)+$", true, "si\n", "si"},
      {"^(shi|si)+$", true, "shisi\n", "shisi"},
      {"^(shi|si)+$", true, "shi \n", "shi"},
      {"^(shi|si)+$", false, "shi \n", nullptr},
      {"^(shi|si)+$", true, " shi\n", nullptr},
      {"^(shi|si)+$", true, "SHI\n", nullptr},
      {"^(shi|si)+$", true, "sh\n", nullptr},
      {"^(shi|si)+$", true, "\n \nsi\n", "si"},  // empty lines are no answer
      {"^(a.b)+$", true, "axb\n", "axb"},
      {"^(a(b)+$", true, "a(b\n", nullptr},  // invalid pattern: no match
      {"^()+$", true, "x\n", nullptr},
      {"ka", true, "xkay\n", "xkay"},  // search semantics
      {"^(shi|si)+$", true, "\xc3\x28\n", nullptr},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::ostringstream out;
    Terminal terminal(in, out);
    auto handler = NewInputHandler(&terminal);
    // With Retry off the first mismatch ends the call with an error instead of a new prompt.
    InputMenu menu{.Id = 0, .Title = "T\n", .Text = "X\n", .Strip = c.strip,
                   .Retry = false, .RegexMatch = c.pattern, .WordLimit = 1};
    ASSERT_FALSE(handler->RegisterMenu(&menu));
    auto [answer, err] = handler->ExecuteMenu(0, "$ ");
    if (c.answer) {
      EXPECT_FALSE(err);
      EXPECT_EQ(answer, c.answer);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->Code, REGEX_MISMATCH);
      EXPECT_EQ(answer, "");
      // Title and text are printed as they are, with their own line feeds. The single prompt shows
      // that there was no second try and no message.
      EXPECT_EQ(out.str(), "T\nX\n$ ");
    }
  }
}

TEST(InputMenuTest, RegistryErrorsPrintNothing) {
  std::istringstream in("x\n");
  std::ostringstream out;
  Terminal terminal(in, out);
  InputMenuHandler handler(&terminal);
  InputMenu menu{.Id = 3, .Title = "", .Text = "", .Strip = true,
                 .Retry = true, .RegexMatch = "x", .WordLimit = 1};
  EXPECT_FALSE(handler.RegisterMenu(&menu));
  // Even the very same menu is a conflict the second time, unlike an option menu met twice in one
  // tree.
  auto conflict = handler.RegisterMenu(&menu);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->Code, CALLBACK_CONFLICT);
  auto [answer, err] = handler.ExecuteMenu(4, "$ ");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Code, UNREGISTERED_MENU);
  handler.MenuRegister.reset();
  auto [answer2, err2] = handler.ExecuteMenu(3, "$ ");
  ASSERT_TRUE(err2);
  EXPECT_EQ(err2->Code, NULL_MENU_REGISTER);
  EXPECT_EQ(out.str(), "");
}

// With Retry on and nothing accepted, only the end of input stops the loop. The three prompts are
// for a, for b and for the read that finds the end; a mismatch prints no message.
TEST(InputMenuTest, EmptyPatternDiscardsEveryLine) {
  std::istringstream in("a\nb\n");
  std::ostringstream out;
  Terminal terminal(in, out);
  InputMenuHandler handler(&terminal);
  InputMenu menu{.Id = 0, .Title = "", .Text = "", .Strip = true,
                 .Retry = true, .RegexMatch = "", .WordLimit = 1};
  ASSERT_FALSE(handler.RegisterMenu(&menu));
  auto [answer, err] = handler.ExecuteMenu(0, "$ ");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Code, END_OF_INPUT);
  EXPECT_EQ(out.str(), "$ $ $ ");
}

// A stream buffer whose reads always fail, as a broken device would.
class FailingBuf : public std::streambuf {
 protected:
  // The stream catches the exception and marks itself bad, so the terminal sees a failed read and
  // not an ordinary end of input.
  int_type underflow() override { throw std::runtime_error("EIO"); }
};

// Retry alone would go on forever on such a stream, so the failures in a row are limited. The last
// one gives END_OF_INPUT without a message: a limit of 3 would print three prompts but only two
// messages.
TEST(InputMenuTest, ReadFailuresAreReportedAndBounded) {
  FailingBuf buf;
  std::istream in(&buf);
  std::ostringstream out;
  Terminal terminal(in, out);
  InputMenuHandler handler(&terminal);
  InputMenu menu{.Id = 0, .Title = "", .Text = "", .Strip = true,
                 .Retry = true, .RegexMatch = "x", .WordLimit = 1};
  ASSERT_FALSE(handler.RegisterMenu(&menu));
  auto [answer, err] = handler.ExecuteMenu(0, "$ ");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Code, END_OF_INPUT);
  std::string expected;
  for (int i = 0; i < Terminal::kMaxFailuresInARow - 1; ++i)
    expected += "$ Error reading input. Please try again.\n";
  EXPECT_EQ(out.str(), expected + "$ ");
}

}  // namespace
}  // namespace orrel

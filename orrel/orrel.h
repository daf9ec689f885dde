// orrel: numbered option menus kept in a registry by id, and free-text
// prompts whose answer must match a regular expression.
//
// The library knows nothing of the program that uses it: titles, ids and the
// prompt text all come from the caller. It reads whole lines from a Terminal
// and writes everything it prints to the Terminal's output stream.

#ifndef ORREL_ORREL_H_
#define ORREL_ORREL_H_

#include <cstdint>
#include <ios>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orrel {

using MenuErrorCode = int64_t;

// DO NOT CHANGE THESE VALUES: callers compare against them.
inline constexpr MenuErrorCode NULL_APPEND = 1;         // produced by no operation
inline constexpr MenuErrorCode NULL_MENU_REGISTER = 2;  // handler without registry
inline constexpr MenuErrorCode CALLBACK_CONFLICT = 3;   // id already registered
inline constexpr MenuErrorCode UNDERSIZED_QUEUE = 4;    // queue size 0 or less
inline constexpr MenuErrorCode UNREGISTERED_MENU = 5;   // id not registered
inline constexpr MenuErrorCode REGEX_MISMATCH = 6;      // answer refused, no retry
// Standard input has ended (or failed too often to go on): no prompt can be
// answered any more. The caller decides how the program ends.
inline constexpr MenuErrorCode END_OF_INPUT = 7;

struct MenuError {
  MenuErrorCode Code = 0;
  // "Menu Error: <code>"
  std::string Error() const;
};

using MaybeMenuError = std::optional<MenuError>;

// Where menus and prompts read their lines and write their text.
class Terminal {
 public:
  enum class Read { kLine, kFailed, kEnd };

  // After this many failed reads in a row the input is taken as ended, so a
  // broken input can never make a prompt loop for ever.
  static constexpr int kMaxFailuresInARow = 100;
  // A longer line is no answer to any prompt: it is read past and counts as
  // a failed read, so that no input can fill the memory.
  static constexpr std::streamsize kMaxLineBytes = 1 << 20;

  Terminal(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  std::ostream& out() { return out_; }

  // Flushes the output, then reads one line up to and including its line
  // feed (the last line of the input may lack it). Bytes after the line stay
  // in the stream for the next read; one CR before the line feed is
  // dropped. kFailed drops what was read of the line.
  Read ReadLine(std::string* line);

 private:
  Read Failed();

  std::istream& in_;
  std::ostream& out_;
  int failures_in_a_row_ = 0;
};

// One node of a menu tree. A node without a Submenus list is a leaf; lists
// hold references, so one node may stand in several lists.
struct OptionMenu {
  int64_t Id = 0;
  std::string Title;
  std::optional<std::vector<OptionMenu*>> Submenus;
  bool Marked = false;

  void MarkMenu(bool state) { Marked = state; }
};

// One free-text prompt.
struct InputMenu {
  int64_t Id = 0;
  std::string Title;
  std::string Text;
  bool Strip = false;  // remove one trailing space from the answer
  bool Retry = false;  // ask again after a non-matching answer
  std::string RegexMatch;
  int64_t WordLimit = 0;  // stored only
};

class InputMenuHandler {
 public:
  explicit InputMenuHandler(Terminal* terminal);

  // CALLBACK_CONFLICT when menu->Id is taken; the registry is then unchanged.
  [[nodiscard]] MaybeMenuError RegisterMenu(InputMenu* menu);

  // Prints the prompt's Title and Text, then asks behind `prompt` until a
  // non-empty line comes. Returns that line (its line feed and, with Strip,
  // one trailing space removed) when it matches RegexMatch anywhere (the
  // pattern carries its own anchors). A non-matching line is refused with a
  // message when Retry is on, else returned as "" with REGEX_MISMATCH. An
  // invalid pattern matches nothing. NULL_MENU_REGISTER or UNREGISTERED_MENU
  // before anything is printed; END_OF_INPUT when the input has ended.
  [[nodiscard]] std::pair<std::string, MaybeMenuError> ExecuteMenu(int64_t Id,
                                                     const std::string& prompt);

  // The last line ExecuteMenu read, as it was matched (line end and, with
  // Strip, one trailing space removed), whether it matched or not.
  const std::string& LastLine() const { return last_line_; }

  std::optional<std::map<int64_t, InputMenu*>> MenuRegister;

 private:
  Terminal* terminal_;
  std::string last_line_;
};

std::unique_ptr<InputMenuHandler> NewInputHandler(Terminal* terminal);

// Made by NewOptionHandler only, which gives it its default prompt.
class OptionMenuHandler {
 public:
  // Registers `menu` and, depth first, every node below it. A taken id
  // returns CALLBACK_CONFLICT and nothing below that node is visited.
  [[nodiscard]] MaybeMenuError RegisterMenu(OptionMenu* menu);

  // Prints the menu `Id` and asks for an entry number until a valid one
  // comes. With returnControl the chosen entry's id is returned; without it
  // the chosen entry is run as a menu in turn. A leaf gives -1 and no error
  // and prints nothing. Errors of the prompt come back with -1.
  [[nodiscard]] std::pair<int64_t, MaybeMenuError> ExecuteMenu(int64_t Id,
                                                 const std::string& prompt,
                                                 bool returnControl);

  // Set or invert the mark of a registered node; UNREGISTERED_MENU otherwise.
  [[nodiscard]] MaybeMenuError MarkMenu(int64_t menuId, bool state);
  [[nodiscard]] MaybeMenuError ToggleMenu(int64_t menuId);

  std::optional<std::map<int64_t, OptionMenu*>> MenuRegister;
  InputMenuHandler* InputHandler = nullptr;
  InputMenu* DefaultPrompt = nullptr;  // registered in InputHandler under 0

 private:
  friend std::pair<std::unique_ptr<OptionMenuHandler>, MaybeMenuError>
  NewOptionHandler(int64_t queueSize, Terminal* terminal);

  explicit OptionMenuHandler(Terminal* terminal);
  // The registered node `menuId`, or null.
  OptionMenu* Find(int64_t menuId) const;

  Terminal* terminal_;
  std::unique_ptr<InputMenuHandler> input_handler_;
  InputMenu default_prompt_;
};

// UNDERSIZED_QUEUE (and no handler) when queueSize is 0 or less; the value
// has no other effect.
[[nodiscard]] std::pair<std::unique_ptr<OptionMenuHandler>, MaybeMenuError> NewOptionHandler(
    int64_t queueSize, Terminal* terminal);

}  // namespace orrel

#endif  // ORREL_ORREL_H_

/*
 * Asks questions on a Terminal and turns typed lines into checked answers or menu choices. A
 * numbered menu prints its list, then gets its number through the free-text handler, whose prompt
 * 0 accepts digits only; that handler in turn takes its lines from ReadLine. End of input travels
 * back up the same way as an error code. Handlers on one Terminal share its count of failed reads.
 * The registries hold plain pointers, so menus must outlive the handlers they are registered with.
 */
#include "orrel/orrel.h"

#include <re2/re2.h>

#include <charconv>
#include <istream>
#include <limits>
#include <ostream>

namespace orrel {

std::string MenuError::Error() const {
  return "Menu Error: " + std::to_string(Code);
}

// Clears the stream's error state so that the next read can try again. The count goes back to 0
// only when a line is read, so the 100th failure in a row reports the end.
Terminal::Read Terminal::Failed() {
  in_.clear();
  return ++failures_in_a_row_ >= kMaxFailuresInARow ? Read::kEnd : Read::kFailed;
}

Terminal::Read Terminal::ReadLine(std::string* line) {
  out_.flush();  // the prompt must show before we block on input
  line->clear();
  // A last line without a line feed leaves eof set although it was returned as a line; the next
  // call ends here.
  if (!in_.good()) {
    // A stream that has failed before never recovers: treat it as ended.
    if (in_.eof() || failures_in_a_row_ >= kMaxFailuresInARow) return Read::kEnd;
    in_.clear();
  }
  char chunk[4096];
  for (;;) {
    in_.getline(chunk, sizeof chunk);
    const std::streamsize got = in_.gcount();
    if (in_.bad()) return Failed();
    // Tested before fail(), because getline sets both flags when the input ends with nothing left
    // to read.
    if (in_.eof()) {
      // The last line of the input may lack its line feed.
      line->append(chunk, static_cast<size_t>(got));
      if (line->empty()) return Read::kEnd;
      failures_in_a_row_ = 0;
      return Read::kLine;
    }
    // getline also fails when the buffer fills before a line feed. A line of 5000 bytes gives 4095
    // here and goes round again for the other 905; a failure with any other count is a real one.
    if (in_.fail()) {
      if (got != static_cast<std::streamsize>(sizeof chunk) - 1) return Failed();
      // The chunk is full and the line goes on.
      line->append(chunk, static_cast<size_t>(got));
      in_.clear();
      if (static_cast<std::streamsize>(line->size()) > kMaxLineBytes) {
        // Skips the rest of the long line, or its tail would be read as the next answer.
        in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        line->clear();
        return Failed();
      }
      continue;
    }
    // gcount counts the line feed, which getline does not store.
    line->append(chunk, static_cast<size_t>(got - 1));
    // The check above sees full chunks only: 256 of them (1048320 bytes) pass, and a last piece of
    // 300 goes over the limit here. The line feed is already consumed, so nothing is left to skip.
    if (static_cast<std::streamsize>(line->size()) > kMaxLineBytes) {
      line->clear();
      return Failed();
    }
    // A line from a Windows file or terminal ends in CR LF: the CR is no
    // part of the answer.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    line->push_back('\n');
    failures_in_a_row_ = 0;
    return Read::kLine;
  }
}

InputMenuHandler::InputMenuHandler(Terminal* terminal)
    : MenuRegister(std::map<int64_t, InputMenu*>()), terminal_(terminal) {}

std::unique_ptr<InputMenuHandler> NewInputHandler(Terminal* terminal) {
  return std::make_unique<InputMenuHandler>(terminal);
}

MaybeMenuError InputMenuHandler::RegisterMenu(InputMenu* menu) {
  if (MenuRegister->count(menu->Id)) return MenuError{CALLBACK_CONFLICT};
  (*MenuRegister)[menu->Id] = menu;
  return std::nullopt;
}

static bool Matches(const std::string& pattern, const std::string& line) {
  RE2::Options options(RE2::Quiet);  // a bad pattern prints nothing
  RE2 re(pattern, options);
  if (!re.ok()) return false;
  return RE2::PartialMatch(line, re);
}

std::pair<std::string, MaybeMenuError> InputMenuHandler::ExecuteMenu(
    int64_t Id, const std::string& prompt) {
  if (!MenuRegister) return {"", MenuError{NULL_MENU_REGISTER}};
  auto it = MenuRegister->find(Id);
  if (it == MenuRegister->end()) return {"", MenuError{UNREGISTERED_MENU}};
  const InputMenu& menu = *it->second;
  std::ostream& out = terminal_->out();
  out << menu.Title << menu.Text;
  std::string line;
  // Title and Text are shown once; each further round repeats only the prompt. Failed reads cannot
  // keep this going, since ReadLine turns a long run of them into kEnd.
  for (;;) {
    out << prompt;
    switch (terminal_->ReadLine(&line)) {
      case Terminal::Read::kEnd:
        return {"", MenuError{END_OF_INPUT}};
      case Terminal::Read::kFailed:
        out << "Error reading input. Please try again.\n";
        continue;
      case Terminal::Read::kLine:
        break;
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Just one space goes: "12 " becomes "12", but "12" with two spaces keeps one and fails a
    // digits-only pattern.
    if (menu.Strip && !line.empty() && line.back() == ' ') line.pop_back();
    // Stored before matching, so a caller can still see a refused answer, which is returned as "".
    last_line_ = line;
    if (line.empty() || menu.RegexMatch.empty()) continue;
    if (Matches(menu.RegexMatch, line)) return {line, std::nullopt};
    if (!menu.Retry) return {"", MenuError{REGEX_MISMATCH}};
    out << "Input did not match required format. Please try again.\n";
  }
}

OptionMenuHandler::OptionMenuHandler(Terminal* terminal)
    : MenuRegister(std::map<int64_t, OptionMenu*>()), terminal_(terminal) {}

std::pair<std::unique_ptr<OptionMenuHandler>, MaybeMenuError> NewOptionHandler(
    int64_t queueSize, Terminal* terminal) {
  if (queueSize <= 0) return {nullptr, MenuError{UNDERSIZED_QUEUE}};
  // The constructor is private, so make_unique cannot call it. DefaultPrompt and the input
  // registry point into this object, which therefore has to stay at one address; returning the
  // unique_ptr moves only the pointer.
  std::unique_ptr<OptionMenuHandler> handler(new OptionMenuHandler(terminal));
  handler->input_handler_ = NewInputHandler(terminal);
  handler->InputHandler = handler->input_handler_.get();
  handler->default_prompt_ = InputMenu{.Id = 0,
                                       .Title = "",
                                       .Text = "",
                                       .Strip = true,
                                       .Retry = true,
                                       .RegexMatch = "^\\d+$",
                                       .WordLimit = 1};
  handler->DefaultPrompt = &handler->default_prompt_;
  if (auto err = handler->InputHandler->RegisterMenu(handler->DefaultPrompt))
    return {nullptr, err};
  return {std::move(handler), std::nullopt};
}

MaybeMenuError OptionMenuHandler::RegisterMenu(OptionMenu* menu) {
  // A node is entered before its submenus are walked, so a menu that leads back to itself stops
  // here.
  if (MenuRegister->count(menu->Id)) return MenuError{CALLBACK_CONFLICT};
  (*MenuRegister)[menu->Id] = menu;
  if (menu->Submenus) {
    for (OptionMenu* entry : *menu->Submenus) {
      (void)RegisterMenu(entry);  // repeats and taken ids are left out
    }
  }
  return std::nullopt;
}

std::pair<int64_t, MaybeMenuError> OptionMenuHandler::ExecuteMenu(
    int64_t Id, const std::string& prompt, bool returnControl) {
  if (!MenuRegister) return {-1, MenuError{NULL_MENU_REGISTER}};
  const OptionMenu* found = Find(Id);
  if (!found) return {-1, MenuError{UNREGISTERED_MENU}};
  const OptionMenu& menu = *found;
  if (!menu.Submenus) return {-1, std::nullopt};
  const std::vector<OptionMenu*>& entries = *menu.Submenus;

  std::ostream& out = terminal_->out();
  std::string text = "\n\t  ~~~ " + menu.Title + " menu ~~~\n";
  // Entries are numbered by position, not id: with ids 40 and 41 the list shows 0 and 1, and
  // answering 1 selects id 41.
  for (size_t i = 0; i < entries.size(); ++i) {
    text += entries[i]->Marked ? "\t* " : "\t  ";
    text += std::to_string(i) + ") " + entries[i]->Title + "\n";
  }
  text += "\n";
  out << text;

  for (;;) {
    auto [answer, err] = InputHandler->ExecuteMenu(0, prompt);
    if (err) return {-1, err};
    int64_t n = 0;
    const char* end = answer.data() + answer.size();
    auto [ptr, ec] = std::from_chars(answer.data(), end, n);
    // Digits alone can still be too large for int64_t, such as a number of twenty nines;
    // from_chars reports that and the question is asked again.
    if (ec != std::errc() || ptr != end) {
      out << "Please input a number and try again.\n";
      continue;
    }
    if (n >= 0 && n < static_cast<int64_t>(entries.size())) {
      if (returnControl) return {entries[n]->Id, std::nullopt};
      // The choice is looked up by id, so where two nodes share an id, the one registered first
      // runs. Choosing a leaf ends the chain with -1 and no error.
      return ExecuteMenu(entries[n]->Id, prompt, false);
    }
    out << "Please select an option from the list and try again.\n";
  }
}

OptionMenu* OptionMenuHandler::Find(int64_t menuId) const {
  if (!MenuRegister) return nullptr;
  auto it = MenuRegister->find(menuId);
  return it == MenuRegister->end() ? nullptr : it->second;
}

MaybeMenuError OptionMenuHandler::MarkMenu(int64_t menuId, bool state) {
  OptionMenu* menu = Find(menuId);
  if (!menu) return MenuError{UNREGISTERED_MENU};
  // The mark sits on the node itself, so it shows in every list that holds the node.
  menu->MarkMenu(state);
  return std::nullopt;
}

MaybeMenuError OptionMenuHandler::ToggleMenu(int64_t menuId) {
  OptionMenu* menu = Find(menuId);
  if (!menu) return MenuError{UNREGISTERED_MENU};
  menu->MarkMenu(!menu->Marked);
  return std::nullopt;
}

}  // namespace orrel

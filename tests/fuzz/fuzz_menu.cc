// The option menu and the free-text prompt fed any bytes as the player's
// lines: they answer or run out of input, never crash or loop for ever.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "orrel/orrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first line is the answer pattern of the prompt, as a card's romaji.
  const size_t nl = bytes.find('\n');
  const std::string pattern = "^(" + bytes.substr(0, nl == std::string::npos ? 0 : nl) + ")+$";
  const std::string lines = nl == std::string::npos ? bytes : bytes.substr(nl + 1);

  std::istringstream in(lines);
  std::ostringstream out;
  orrel::Terminal terminal(in, out);
  orrel::OptionMenu a{.Id = 3, .Title = "a", .Submenus = std::nullopt, .Marked = false};
  orrel::OptionMenu b{.Id = 4, .Title = "b\n", .Submenus = std::nullopt, .Marked = true};
  orrel::OptionMenu root{.Id = 1, .Title = "root",
                         .Submenus = std::vector<orrel::OptionMenu*>{&a, &b}, .Marked = false};
  auto [handler, err] = orrel::NewOptionHandler(256, &terminal);
  (void)handler->RegisterMenu(&root);
  for (;;) {
    auto [id, run_err] = handler->ExecuteMenu(1, "> ", true);
    if (run_err) break;
    if (id != 3 && id != 4) __builtin_trap();
    auto prompts = orrel::NewInputHandler(&terminal);
    orrel::InputMenu prompt{.Id = 0, .Title = "", .Text = "", .Strip = true, .Retry = id == 4,
                            .RegexMatch = pattern, .WordLimit = 1};
    (void)prompts->RegisterMenu(&prompt);
    auto [answer, prompt_err] = prompts->ExecuteMenu(0, "$ ");
    if (prompt_err && prompt_err->Code == orrel::END_OF_INPUT) break;
    if (!prompt_err && answer.empty()) __builtin_trap();
  }
  return 0;
}

// Failures are values: an operation returns its error next to its value.

#ifndef QE6_TEXT_RESULT_H_
#define QE6_TEXT_RESULT_H_

#include <optional>
#include <string>
#include <utility>

namespace qe6 {

struct Error {
  std::string message;  // shown to the player as is
};

template <typename T, typename E = Error>
struct [[nodiscard]] Result {
  T value{};                 // defined even on failure: empty, 0, nullptr
  std::optional<E> error{};  // absent means success
  bool ok() const { return !error; }
};

// No error, or the one that happened. Dropping one is a warning: an error
// is handled, or ignored in plain sight with (void).
class [[nodiscard]] MaybeError : public std::optional<Error> {
 public:
  using std::optional<Error>::optional;
  MaybeError(std::optional<Error> error) : std::optional<Error>(std::move(error)) {}
};

}  // namespace qe6

#endif  // QE6_TEXT_RESULT_H_

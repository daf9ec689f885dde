// Failures are values: an operation returns its error next to its value.

#ifndef QE6_QE6RESULT_H_
#define QE6_QE6RESULT_H_

#include <optional>
#include <string>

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

using MaybeError = std::optional<Error>;

}  // namespace qe6

#endif  // QE6_QE6RESULT_H_

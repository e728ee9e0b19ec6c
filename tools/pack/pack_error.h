// How a failure travels in the builder: one error type that carries the
// message for the user and the exit code the program ends with, and the one
// list of exit codes every command uses. Functions that can fail return a
// Result (a value or the error) or a Status (nothing or the error); only
// main prints and exits.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace pack {

// The exit codes of dunvex-pack, the same for every command; "dunvex-pack
// help" lists them and scripts rely on them.
enum class ExitCode : int {
  kDone = 0,
  kUsage = 1,    // an unknown command, topic or option, a missing argument
  kInput = 2,    // the project, the stub, a key or a file is refused or cannot be read
  kWrite = 3,    // an output cannot be written (the previous one is left as it was)
  kDamaged = 4,  // info: the package is damaged, or an agent would not act on a publication
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }

struct PackError {
  ExitCode code = ExitCode::kInput;
  std::string message;  // for the user, without the "dunvex-pack: " in front
};

inline PackError UsageError(std::string message) { return {ExitCode::kUsage, std::move(message)}; }
inline PackError InputError(std::string message) { return {ExitCode::kInput, std::move(message)}; }
inline PackError WriteError(std::string message) { return {ExitCode::kWrite, std::move(message)}; }

// A value, or the error that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: a value converts implicitly
  Result(PackError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const PackError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, PackError> state_;
};

// Done, or the error.
using Status = Result<std::monostate>;
inline Status Ok() { return std::monostate{}; }

}  // namespace pack

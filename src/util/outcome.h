// How a step that can fail tells its caller: done, declined by the user, or
// failed with a text for the user. One value travels up to the one place
// that talks to the user, so no step needs sentinel texts, out-parameters or
// exceptions to say what went wrong.
#pragma once

#include <string>
#include <utility>

class Outcome {
 public:
  enum class Kind { kDone, kDeclined, kFailed };

  static Outcome Done() { return Outcome(Kind::kDone, {}); }
  static Outcome Declined() { return Outcome(Kind::kDeclined, {}); }
  // `text` is what the user is told (rich text); it may be empty.
  static Outcome Failed(std::string text) { return Outcome(Kind::kFailed, std::move(text)); }

  Kind kind() const { return kind_; }
  bool done() const { return kind_ == Kind::kDone; }
  bool declined() const { return kind_ == Kind::kDeclined; }
  bool failed() const { return kind_ == Kind::kFailed; }
  const std::string& text() const { return text_; }

 private:
  Outcome(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

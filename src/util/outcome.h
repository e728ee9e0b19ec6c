// How a step that can fail tells its caller: done, declined by the user (a
// No, a Cancel or an abort of a transfer), or failed with a text for the
// user. One value travels up to the one place that talks to the user, so no
// step needs sentinel texts, out-parameters or exceptions to say what went
// wrong. A failure that was already put in front of the user where it
// happened (a write error shown with its diagnosis, say) carries a mark, so
// the place that tells the user does not tell it twice.
#pragma once

#include <string>
#include <utility>

class [[nodiscard]] Outcome {
 public:
  enum class Kind { kDone, kDeclined, kFailed };

  static Outcome Done() { return Outcome(Kind::kDone, {}, false); }
  static Outcome Declined() { return Outcome(Kind::kDeclined, {}, false); }
  // `text` is what the user is told (rich text).
  static Outcome Failed(std::string text) { return Outcome(Kind::kFailed, std::move(text), false); }
  // A failure the user has already been told of where it happened (or that
  // the run's rules end quietly); `log` says what it was, for traces and
  // logs, and is never shown.
  static Outcome FailedAndShown(std::string log = {}) { return Outcome(Kind::kFailed, std::move(log), true); }

  Kind kind() const { return kind_; }
  bool done() const { return kind_ == Kind::kDone; }
  bool declined() const { return kind_ == Kind::kDeclined; }
  bool failed() const { return kind_ == Kind::kFailed; }
  // The failure still has to be shown to the user.
  bool to_show() const { return failed() && !shown_; }
  const std::string& text() const { return text_; }

 private:
  Outcome(Kind kind, std::string text, bool shown) : kind_(kind), text_(std::move(text)), shown_(shown) {}

  Kind kind_;
  std::string text_;
  bool shown_;
};

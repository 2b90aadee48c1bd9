#pragma once
// A value or one failure text: the shape in which every storage operation answers.

#include <string>
#include <utility>
#include <variant>

namespace nolvara::vault {

// A failure text, exactly as it reaches the interface ("path", "conflict Дни/x.md",
// "No such file or directory (os error 2)", ...).
struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }

  // The failure text; only when !ok().
  const std::string& failure() const& { return std::get<1>(v_).text; }
  std::string&& failure() && { return std::move(std::get<1>(v_).text); }
  Failure takeFailure() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Failure> v_;
};

struct Done {};
// Success without a value, or a failure text.
using Status = Result<Done>;
inline Status done() { return Done{}; }

}  // namespace nolvara::vault

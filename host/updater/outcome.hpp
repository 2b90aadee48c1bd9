#pragma once
// A value or the one failure text that says why there is none.

#include <optional>
#include <string>
#include <utility>

namespace nolvara::updater {

template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;

  static Outcome success(T v) { return Outcome{std::move(v), {}}; }
  static Outcome failure(std::string text) { return Outcome{std::nullopt, std::move(text)}; }
  bool ok() const { return value.has_value(); }
};

}  // namespace nolvara::updater

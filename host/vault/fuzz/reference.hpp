/*
 * Decodes UTF-8 into code points and judges path segments on those code points, so the segment
 * rules never deal with byte lengths. A caller runs decode first and passes its vector on only
 * when there is one. Nothing is kept between calls, and an empty text decodes to an empty vector,
 * which segmentAllowed refuses.
 */
#pragma once
// Plain, slow restatements of the rules, against which the fast code is checked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzref {

// Code points of a UTF-8 text, or nullopt when it is not UTF-8 (Unicode's definition).
inline std::optional<std::vector<std::uint32_t>> decode(std::string_view s) {
  std::vector<std::uint32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    std::size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
    else return std::nullopt;
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin, indexed by length, refuses overlong forms: C0 80 gives 0 with len 2, below 0x80. Four
    // bytes can carry up to 0x1FFFFF, hence the upper limit.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += len;
  }
  return out;
}

inline bool isSpace(std::uint32_t c) {
  return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The segment rules on code points.
inline bool segmentAllowed(const std::vector<std::uint32_t>& cps) {
  if (cps.empty()) return false;
  if (cps.back() == ' ' || cps.back() == '.') return false;
  for (auto c : cps) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"')
      return false;
  }
  // Reserved names count with any extension: "con .tar.gz" is cut at the first dot to "con ",
  // trimmed and raised to "CON", so it is refused.
  std::vector<std::uint32_t> stem;
  for (auto c : cps) {
    if (c == '.') break;
    stem.push_back(c);
  }
  while (!stem.empty() && isSpace(stem.back())) stem.pop_back();
  std::string upper;
  for (auto c : stem) {
    // The reserved names below are pure ASCII and forbidden characters were ruled out above, so
    // this answer is final.
    if (c > 0x7F) return true;
    upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return false;
  if (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) && upper[3] >= '0' &&
      upper[3] <= '9')
    return false;
  return true;
}

}  // namespace fuzzref

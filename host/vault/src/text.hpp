#pragma once
// Small UTF-8 helpers shared by the storage code.

#include <cstdint>
#include <string>
#include <string_view>

namespace nolvara::vault::text {

// Decodes one code point at s[i]; sets length (1 for a byte that does not start a valid
// sequence, with ok = false).
struct Decoded {
  std::uint32_t cp;
  unsigned length;
  bool ok;
};
Decoded decodeAt(std::string_view s, std::size_t i) noexcept;

// Unicode White_Space.
bool isUnicodeSpace(std::uint32_t cp) noexcept;

// Removes Unicode white space at the end / at both ends (bytes that are not UTF-8 stay).
std::string_view trimEndSpace(std::string_view s) noexcept;
std::string_view trimSpace(std::string_view s) noexcept;

// Replaces every byte sequence that is not UTF-8 with U+FFFD, one per maximal bad prefix.
std::string lossyUtf8(std::string_view bytes);

inline bool endsWith(std::string_view s, std::string_view suffix) noexcept {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
inline bool startsWith(std::string_view s, std::string_view prefix) noexcept {
  return s.substr(0, prefix.size()) == prefix;
}

// The "/"-separated segment of `path` that starts at `pos`; moves pos to the start of the next
// segment, or to npos after the last one.
inline std::string_view nextSegment(std::string_view path, std::size_t& pos) noexcept {
  std::size_t slash = path.find('/', pos);
  std::string_view segment = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
  pos = slash == std::string_view::npos ? std::string_view::npos : slash + 1;
  return segment;
}

}  // namespace nolvara::vault::text

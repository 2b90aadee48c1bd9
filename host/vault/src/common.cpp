// Platform-independent helpers: UTF-8, UUIDs.

#include "digest.hpp"
#include "platform.hpp"
#include "text.hpp"

#include <cstring>

namespace nolvara::vault::text {

// Needs i < s.size(), since the first byte is read unchecked. The length is at least 1 even on
// failure, so loops that add it always advance. A failure covers only the bytes that fitted so
// far: E2 82 41 gives length 2, and 41 is then decoded on its own.
Decoded decodeAt(std::string_view s, std::size_t i) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  unsigned char b0 = p[i];
  if (b0 < 0x80) return {b0, 1, true};
  unsigned need;
  // These bounds apply to the second byte only. Narrowing them for E0 and F0 shuts out overlong
  // forms, for ED the surrogates from U+D800, and for F4 everything above U+10FFFF, so the
  // finished cp needs no range check.
  unsigned char lo = 0x80, hi = 0xBF;
  std::uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Stray continuation bytes, C0 and C1 (overlong only) and F5 upwards can start no character.
    return {0xFFFD, 1, false};
  }
  for (unsigned k = 1; k <= need; ++k) {
    if (i + k >= n) return {0xFFFD, k, false};
    unsigned char b = p[i + k];
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return {0xFFFD, k, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true};
}

bool isUnicodeSpace(std::uint32_t cp) noexcept {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The result is a view into s and lives no longer than its bytes. Malformed bytes count as text
// and are kept; a text of spaces alone gives an empty view.
std::string_view trimEndSpace(std::string_view s) noexcept {
  // Walk forward, remembering where the last non-space character ended.
  std::size_t keep = 0;
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decodeAt(s, i);
    i += d.length;
    if (!d.ok || !isUnicodeSpace(d.cp)) keep = i;
  }
  return s.substr(0, keep);
}

std::string_view trimSpace(std::string_view s) noexcept {
  std::size_t start = 0;
  while (start < s.size()) {
    Decoded d = decodeAt(s, start);
    if (!d.ok || !isUnicodeSpace(d.cp)) break;
    start += d.length;
  }
  return trimEndSpace(s.substr(start));
}

// Each malformed run, as decodeAt measures it, becomes one U+FFFD: E2 82 41 turns into one
// replacement and "A". Valid text is copied unchanged.
std::string lossyUtf8(std::string_view bytes) {
  if (platform::isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    Decoded d = decodeAt(bytes, i);
    if (d.ok)
      out.append(bytes.substr(i, d.length));
    else
      out += "\xEF\xBF\xBD";
    i += d.length;
  }
  return out;
}

}  // namespace nolvara::vault::text

namespace nolvara::platform {

// ---- SHA-256 --------------------------------------------------------------------------

void sha256HexInto(std::string_view bytes, char out[64]) noexcept {
  unsigned char digest[32];
  detail::sha256Digest(bytes, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  // The high half of each byte goes first, so 0xA7 is written as "a7".
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
}

std::string sha256Hex(std::string_view bytes) {
  std::string hex(64, '0');
  sha256HexInto(bytes, hex.data());
  return hex;
}

// ---- UUIDs -------------------------------------------------------------------------------

namespace {

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes the whole character when it decodes, so that a multi-byte letter is not cut in the
// message.
std::string describeChar(std::string_view s, std::size_t i) {
  auto d = vault::text::decodeAt(s, i);
  return std::string(s.substr(i, d.ok ? d.length : 1));
}

Failure invalidChar(std::string_view whole, std::size_t offset, std::size_t index) {
  return Failure{"invalid character: expected an optional prefix of `urn:uuid:` followed by "
                 "[0-9a-fA-F-], found `" +
                 describeChar(whole, index) + "` at " + std::to_string(offset + index + 1)};
}

// Parses the hyphenated 8-4-4-4-12 form; `offset` is where it starts in the whole input.
Result<Uuid> parseHyphenated(std::string_view whole, std::size_t offset, std::string_view s) {
  static constexpr std::size_t kGroups[5] = {8, 4, 4, 4, 12};
  // This pass must come first: the conversion below does not test hexValue for -1. Hyphens may
  // pass because the groups are cut at them.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != '-' && hexValue(s[i]) < 0) return invalidChar(whole, offset, i);
  std::size_t groups = 1;
  for (char c : s) groups += c == '-';
  if (groups != 5) {
    if (groups == 1)
      return Failure{"invalid length: expected length 32 for simple format, found " + std::to_string(s.size())};
    return Failure{"invalid group count: expected 5, found " + std::to_string(groups)};
  }
  Uuid uuid;
  std::size_t pos = 0, byte = 0;
  for (std::size_t g = 0; g < 5; ++g) {
    std::size_t end = s.find('-', pos);
    if (end == std::string_view::npos) end = s.size();
    if (end - pos != kGroups[g])
      return Failure{"invalid group length in group " + std::to_string(g) + ": expected " +
                     std::to_string(kGroups[g]) + ", found " + std::to_string(end - pos)};
    // Each group length has just been checked and is even, so k + 1 stays inside the group. The
    // five groups hold 32 digits, which fill the 16 bytes exactly.
    for (std::size_t k = pos; k < end; k += 2)
      uuid.bytes[byte++] = static_cast<std::uint8_t>(hexValue(s[k]) * 16 + hexValue(s[k + 1]));
    pos = end + 1;
  }
  return uuid;
}

}  // namespace

// The order of the tests decides which failure text is given. Exactly 32 characters are read as
// plain digits, so a hyphen there is an invalid character; the prefix and the braces are stripped
// before the hyphenated form is parsed.
Result<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() == 32) {
    Uuid uuid;
    for (std::size_t i = 0; i < 32; ++i)
      if (hexValue(text[i]) < 0) return invalidChar(text, 0, i);
    for (std::size_t i = 0; i < 16; ++i)
      uuid.bytes[i] = static_cast<std::uint8_t>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
    return uuid;
  }
  if (vault::text::startsWith(text, "urn:uuid:")) return parseHyphenated(text, 9, text.substr(9));
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
    return parseHyphenated(text, 1, text.substr(1, text.size() - 2));
  if (text.size() == 36 || text.find('-') != std::string_view::npos) return parseHyphenated(text, 0, text);
  // What is left has no hyphen and the wrong length. A bad character is reported before the
  // length, so "abc" gives "found 3" but "xyz" names the "x".
  for (std::size_t i = 0; i < text.size(); ++i)
    if (hexValue(text[i]) < 0) return invalidChar(text, 0, i);
  return Failure{"invalid length: expected length 32 for simple format, found " + std::to_string(text.size())};
}

Uuid Uuid::random4() {
  Uuid uuid;
  randomBytes(uuid.bytes.data(), uuid.bytes.size());
  // Only the marked bits change, the rest stays random: 0xAB becomes 0x4B here, and 0xFF in byte 8
  // becomes 0xBF.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC variant
  return uuid;
}

std::string Uuid::hyphenated(bool upperCase) const {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens before these bytes split the 16 into 4, 2, 2, 2 and 6, two digits each.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Uuid::simple() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string newToken() { return Uuid::random4().hyphenated(); }

}  // namespace nolvara::platform

// ---- Fault injection ---------------------------------------------------------------------

#include "fault.hpp"

namespace nolvara::platform {
namespace detail {
// Null means that no step is made to fail. The pointer does not own the injector.
std::atomic<FaultInjector*> gFaultInjector{nullptr};
}
// The release store pairs with the acquire load in detail::injected, so a thread that sees the
// injector also sees it fully set up. The caller must keep it alive while file operations may
// still consult it.
void setFaultInjector(FaultInjector* injector) noexcept {
  detail::gFaultInjector.store(injector, std::memory_order_release);
}

namespace {
// Set per thread: work handed to another thread does not see this root, and Folder::openRoot opens
// the path afresh there.
thread_local const Folder* gCommandRoot = nullptr;
}

// Only the address is kept, so root must outlive this object. Saving the previous root allows
// nesting, provided the objects end in reverse order on the thread that made them. While one is in
// force, Folder::openRoot duplicates its handle for an equal path instead of opening the path
// again.
CommandRoot::CommandRoot(const Folder& root) noexcept : previous_(gCommandRoot) { gCommandRoot = &root; }
CommandRoot::~CommandRoot() { gCommandRoot = previous_; }
const Folder* CommandRoot::current() noexcept { return gCommandRoot; }

const char* stepName(FsStep step) noexcept {
  switch (step) {
    case FsStep::CreateFolder: return "CreateFolder";
    case FsStep::CreateTemp: return "CreateTemp";
    case FsStep::WriteTemp: return "WriteTemp";
    case FsStep::FlushTemp: return "FlushTemp";
    case FsStep::CreateVersion: return "CreateVersion";
    case FsStep::WriteVersion: return "WriteVersion";
    case FsStep::FlushVersion: return "FlushVersion";
    case FsStep::Rename: return "Rename";
    case FsStep::FlushFolder: return "FlushFolder";
    case FsStep::CreateCopy: return "CreateCopy";
    case FsStep::WriteCopy: return "WriteCopy";
    case FsStep::FlushCopy: return "FlushCopy";
    case FsStep::RenameVersion: return "RenameVersion";
    case FsStep::RenameCopy: return "RenameCopy";
  }
  // Reached only by a value outside the listed steps.
  return "?";
}

// Accepts ".tmp" and exactly six ASCII letters or digits, such as ".tmpA1b2C3"; ".tmp" alone or a
// longer name is refused. Explicit ranges keep the answer independent of the locale.
bool isTemporaryName(std::string_view name) noexcept {
  if (name.size() != 10 || name.substr(0, 4) != ".tmp") return false;
  for (char c : name.substr(4)) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}
}  // namespace nolvara::platform

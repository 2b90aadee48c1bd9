// Path rules, the header test, the file name sanitiser and the content hash.

#include "fs.hpp"
#include "text.hpp"
#include "vault.hpp"

namespace nolvara::vault {

// Decides which relative paths may name an entry, builds absolute paths from them, and reads an
// entry's text, hash and header uid. entryPath checks the overall shape first, then safeJoin walks
// the path segment by segment, applying segmentAllowed and looking each existing component up on
// disk. Rule violations come back as fixed codes such as kPath or kLink, while platform failures
// are passed on. The order of kKindFolders matters: the scan lists folders in this order and uses
// the index to pick a folder's reader.
const std::array<std::string_view, 8> kKindFolders = {
    "Дни", "Дела", "Проекты", "Заметки", "Недели", "Сезоны", "Годы", "Цели",
};

std::string contentHash(std::string_view bytes) { return platform::sha256Hex(bytes); }

namespace {

// Shared by segmentAllowed, which refuses these characters, and sanitizeFileName, which replaces
// them. Both pass only bytes below 0x80 here.
bool isForbiddenAscii(unsigned char c) noexcept {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '<': case '>': case '|': case '"':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

// U+0080..U+009F are written C2 80 .. C2 9F.
bool isC1At(std::string_view s, std::size_t i) noexcept {
  // The second byte decides: C2 85 is a control character, while C2 A0, the no-break space, is not
  // matched. The size test keeps a C2 at the very end from reading past the view.
  return static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
         static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

// Windows reserves these device names in any letter case, so ASCII letters are raised by
// subtracting 32 ('c' 99 becomes 'C' 67). COM and LPT count only with a digit after them.
bool isReservedStem(std::string_view stem) noexcept {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (stem.size() == 3) {
    char a = upper(stem[0]), b = upper(stem[1]), c = upper(stem[2]);
    return (a == 'C' && b == 'O' && c == 'N') || (a == 'P' && b == 'R' && c == 'N') ||
           (a == 'A' && b == 'U' && c == 'X') || (a == 'N' && b == 'U' && c == 'L');
  }
  if (stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9') {
    char a = upper(stem[0]), b = upper(stem[1]), c = upper(stem[2]);
    return (a == 'C' && b == 'O' && c == 'M') || (a == 'L' && b == 'P' && c == 'T');
  }
  return false;
}

}  // namespace

bool segmentAllowed(std::string_view segment) noexcept {
  if (segment.empty()) return false;
  char last = segment.back();
  // Windows drops dots and spaces at the end of a name, so "a." and "a" would meet in one file.
  // This also refuses "." and "..", so no segment can climb out of the root.
  if (last == ' ' || last == '.') return false;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    auto c = static_cast<unsigned char>(segment[i]);
    if (c < 0x80) {
      if (isForbiddenAscii(c)) return false;
    } else if (isC1At(segment, i)) {
      return false;
    }
  }
  // Cut at the first dot, because an extension does not lift the reservation: "nul.tar.gz" has the
  // stem "nul".
  std::string_view stem = segment.substr(0, segment.find('.'));
  // A reserved stem is three ASCII letters, perhaps a digit, then only white space: most names
  // are decided by their first three bytes.
  if (stem.size() < 3 || (!isReservedStem(stem.substr(0, 3)) && !isReservedStem(stem.substr(0, 4)))) return true;
  // The prefix test only selects candidates. "console" gets this far and is allowed, while "CON
  // .md" has the stem "CON ", is trimmed to "CON" and refused.
  return !isReservedStem(text::trimEndSpace(stem));
}

Result<Path> safeJoin(const Path& root, std::string_view relative) {
  Path joined = root;
  bool missing = false;
  for (std::size_t pos = 0; pos != std::string_view::npos;) {
    std::string_view segment = text::nextSegment(relative, pos);
    // An empty path, a doubled slash or a slash at either end produces an empty segment, which is
    // refused here.
    if (!segmentAllowed(segment)) return fail(std::string(kPath));
    joined /= platform::pathFromUtf8(segment);
    // Below a component that does not exist nothing can exist either.
    if (!missing) {
      // Looked up at each level without following, so a link in the middle of the path is caught
      // as well as one at its end. The root itself is not looked up.
      auto kind = platform::lookupNoFollow(joined);
      if (!kind) return std::move(kind).takeFailure();
      if (*kind == platform::NodeKind::Link) return fail(std::string(kLink));
      // A missing component is no failure, so a path for a file yet to be created can be built.
      // Later segments still have to pass segmentAllowed.
      missing = *kind == platform::NodeKind::Missing;
    }
  }
  return joined;
}

bool isEntryPathShape(std::string_view relative) noexcept {
  std::size_t slash = relative.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view folder = relative.substr(0, slash);
  std::string_view name = relative.substr(slash + 1);
  bool kind = false;
  for (auto k : kKindFolders) kind = kind || folder == k;
  // Exactly one folder level is accepted: "Дни/a.md" fits, "a.md" and "Дни/x/a.md" do not.
  return kind && name.find('/') == std::string_view::npos && text::endsWith(name, ".md") &&
         segmentAllowed(name);
}

Result<Path> entryPath(const Path& root, std::string_view relative) {
  // A badly shaped path is refused before the disk is touched.
  if (!isEntryPathShape(relative)) return fail(std::string(kPath));
  return safeJoin(root, relative);
}

Result<FileRecord> readRecord(const Path& absolute, std::string relative) {
  auto bytes = platform::readFile(absolute);
  if (!bytes) return std::move(bytes).takeFailure();
  if (!platform::isValidUtf8(*bytes)) return fail(std::string(kNotUtf8));
  // The hash string is sized to 64 beforehand because sha256HexInto writes the digits in place. It
  // covers the bytes as read, line endings included.
  FileRecord record{std::move(relative), std::move(*bytes), std::string(64, '0')};
  platform::sha256HexInto(record.text, record.hash.data());
  return record;
}

Result<platform::Uuid> headerUid(std::string_view original) {
  std::string normalised;
  std::string_view s = original;
  if (original.find('\r') != std::string_view::npos) {
    normalised.reserve(original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      // Only a CR directly before LF is dropped: "\r\r\n" becomes "\r\n", and a lone CR stays.
      if (original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n') continue;
      normalised += original[i];
    }
    s = normalised;
  }
  static constexpr std::string_view kOpening = "---\nnolvara: 1\n";
  if (!text::startsWith(s, kOpening)) return fail(std::string(kFormat));
  // The closing line "---\n" must follow at least one header line.
  std::size_t close = s.find("\n---\n", kOpening.size());
  if (close == std::string_view::npos) return fail(std::string(kFormat));
  // The opening takes 15 bytes, so a closing mark found at 60 leaves a header of 45 bytes, without
  // its final newline.
  std::string_view header = s.substr(kOpening.size(), close - kOpening.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = header.find('\n', pos);
    std::string_view line = header.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // The first line starting with "uid:" settles the result; if its value does not parse, later
    // lines are not tried. An indented "uid:" does not match.
    if (text::startsWith(line, "uid:")) {
      std::string_view value = text::trimSpace(line.substr(4));
      while (!value.empty() && value.front() == '"') value.remove_prefix(1);
      while (!value.empty() && value.back() == '"') value.remove_suffix(1);
      auto uid = platform::Uuid::parse(value);
      if (!uid) return fail(std::string(kUid));
      return *uid;
    }
    // The last header line has no newline after it, so the loop ends only once that line has been
    // tested.
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return fail(std::string(kUid));
}

// Works on characters only: "a:b" becomes "a_b", but "con" or a name ending in a dot comes through
// unchanged and segmentAllowed would still refuse it.
std::string sanitizeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80 && isForbiddenAscii(c)) {
      out += '_';
    } else if (isC1At(name, i)) {
      out += '_';
      // Skips the second byte of the pair, which would otherwise be copied alone and break the
      // UTF-8.
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace nolvara::vault

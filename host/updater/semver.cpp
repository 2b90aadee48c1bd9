/*
 * Parses strict semantic versions and puts them in order. parseSemVer takes the text apart from
 * its end: the build part goes first, then the pre-release, and what remains must be exactly three
 * numbers. compareSemVer relies on the parser having refused leading zeros, so a SemVer filled in
 * by hand must keep that rule too.
 */
#include "semver.hpp"

#include <algorithm>
#include <charconv>

namespace nolvara::updater {
namespace {

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero (except "0" itself), within range.
std::optional<unsigned long long> numberOf(std::string_view s) {
  if (!isDigits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned long long v = 0;
  // from_chars reports a value too large for the type instead of wrapping it, so an oversized
  // number makes the whole version invalid.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and empty text gives one empty part. The
// callers' checks depend on this to refuse stray dots. The parts are views into s and must not
// outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

std::optional<SemVer> parseSemVer(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The build part is cut off before the search for '-', since it may hold dashes itself:
  // "1.0.0+a-b" has no pre-release.
  if (size_t plus = core.find('+'); plus != std::string_view::npos) {
    std::string_view build = core.substr(plus + 1);
    for (auto id : split(build, '.'))
      if (!isIdentifier(id)) return std::nullopt;
    v.build = std::string(build);
    core = core.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to an identifier, so "1.0.0-rc-1" has the
  // single identifier "rc-1".
  if (size_t dash = core.find('-'); dash != std::string_view::npos) {
    for (auto id : split(core.substr(dash + 1), '.')) {
      if (!isIdentifier(id)) return std::nullopt;
      if (isDigits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.prerelease.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  auto numbers = split(core, '.');
  if (numbers.size() != 3) return std::nullopt;
  auto major = numberOf(numbers[0]), minor = numberOf(numbers[1]), patch = numberOf(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compareSemVer(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release orders after any of its pre-releases.
  if (a.prerelease.empty() || b.prerelease.empty())
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  for (size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    bool xNum = isDigits(x), yNum = isDigits(y);
    if (xNum && yNum) {
      // Length first, then text, orders numbers of any size without converting them: "9" comes
      // before "10" because it is shorter, although it is the greater text.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;  // no leading zeros
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xNum != yNum) {
      return xNum ? -1 : 1;  // numeric identifiers order before alphanumeric ones
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // Every shared identifier matched, so the longer list orders later: 1.0.0-rc comes before
  // 1.0.0-rc.1.
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace nolvara::updater

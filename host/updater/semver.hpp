#pragma once
// Semantic versions as the release manifest and the trusted comment write them
// ("1.9.0", "2.0.0-rc.1", "1.9.1+build.7"), ordered by semantic-version precedence.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolvara::updater {

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
  std::string build;                    // ignored by the order
};

// nullopt for anything that is not a strict MAJOR.MINOR.PATCH[-PRE][+BUILD] text.
std::optional<SemVer> parseSemVer(std::string_view text);

// Negative, zero or positive as a orders before, equal to or after b.
int compareSemVer(const SemVer& a, const SemVer& b);

}  // namespace nolvara::updater

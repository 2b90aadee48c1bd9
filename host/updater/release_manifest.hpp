#pragma once
// The release manifest at "/updates/desktop.json": the offered version, its notes and date,
// and one package (address and Base64 minisign signature) per system and processor.

#include "outcome.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nolvara::updater {

struct PlatformPackage {
  std::string url;
  std::string signature;  // Base64 of the package's .minisig file
};

struct ReleaseManifest {
  std::string version;
  std::string notes;
  std::string pubDate;
  std::map<std::string, PlatformPackage> platforms;
};

// What a check offers: everything the interface shows plus what the install needs.
struct Offer {
  std::string version;
  std::string currentVersion;
  std::string date;
  std::string notes;
  PlatformPackage package;
};

// The manifest key of the system and processor this program was built for,
// e.g. "linux-x86_64" or "windows-x86_64".
std::string runningPlatformKey();

Outcome<ReleaseManifest> parseReleaseManifest(std::string_view json);

// Reads the manifest and decides: an offer when its version is greater than currentVersion,
// nullopt (up to date) when it is not; a failure when the manifest is unreadable or has no
// package for the platform.
Outcome<std::optional<Offer>> offerFromManifest(std::string_view json, std::string_view currentVersion,
                                                std::string_view platformKey);

}  // namespace nolvara::updater

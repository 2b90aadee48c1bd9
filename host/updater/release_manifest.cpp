/*
 * Turns the manifest's JSON text into a ReleaseManifest and decides from it whether there is a
 * newer version to offer. offerFromManifest parses first, then looks up the platform's entry, and
 * only then compares versions, so a platform without a package is a failure even when the program
 * is already up to date. Bad manifest text comes back as a failed Outcome, not as an exception.
 */
#include "release_manifest.hpp"

#include "semver.hpp"

#include <nlohmann/json.hpp>

namespace nolvara::updater {
namespace {

using nlohmann::json;

const char* const kUnreadable = "The update information is unreadable";

// A missing or null text field reads as empty; any other type makes the manifest unreadable.
bool optionalText(const json& object, const char* name, std::string& out) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

// The preprocessor picks the parts, so the key names the build target and not the machine: an
// x86_64 build keeps asking for x86_64 packages when it runs under emulation on an ARM processor.
std::string runningPlatformKey() {
#if defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return os + "-i686";
#else
  return os + "-unknown";
#endif
}

Outcome<ReleaseManifest> parseReleaseManifest(std::string_view text) {
  // The last argument turns parser exceptions off; malformed text then gives a discarded value,
  // which the next line tests.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Outcome<ReleaseManifest>::failure(kUnreadable);
  ReleaseManifest m;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string() || !parseSemVer(version->get<std::string>()))
    return Outcome<ReleaseManifest>::failure(std::string(kUnreadable) + ": no valid version");
  m.version = version->get<std::string>();
  if (!optionalText(doc, "notes", m.notes) || !optionalText(doc, "pub_date", m.pubDate))
    return Outcome<ReleaseManifest>::failure(kUnreadable);
  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object())
    return Outcome<ReleaseManifest>::failure(std::string(kUnreadable) + ": no platforms");
  for (auto& [key, entry] : platforms->items()) {
    if (!entry.is_object()) continue;  // an entry we cannot read is no package for anyone
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    // A skipped entry never enters the map, so offerFromManifest reports that platform as
    // unpublished while the others stay usable.
    if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string()) continue;
    m.platforms[key] = PlatformPackage{url->get<std::string>(), signature->get<std::string>()};
  }
  return Outcome<ReleaseManifest>::success(std::move(m));
}

Outcome<std::optional<Offer>> offerFromManifest(std::string_view text, std::string_view currentVersion,
                                                std::string_view platformKey) {
  using Result = Outcome<std::optional<Offer>>;
  auto manifest = parseReleaseManifest(text);
  if (!manifest.ok()) return Result::failure(manifest.error);
  auto entry = manifest.value->platforms.find(std::string(platformKey));
  if (entry == manifest.value->platforms.end())
    return Result::failure("No update is published for this system (" + std::string(platformKey) + ")");
  // Dereferenced below without a test, because parseReleaseManifest has already refused any
  // version that parseSemVer cannot read. currentVersion comes from the caller and has had no such
  // check.
  auto offered = parseSemVer(manifest.value->version);
  auto current = parseSemVer(currentVersion);
  if (!current) return Result::failure("The program's own version is unreadable");
  // Only a greater version is offered: an equal one is up to date, a smaller one a downgrade.
  if (compareSemVer(*offered, *current) <= 0) return Result::success(std::nullopt);
  Offer offer{manifest.value->version, std::string(currentVersion), manifest.value->pubDate,
              manifest.value->notes, entry->second};
  return Result::success(std::optional<Offer>(std::move(offer)));
}

}  // namespace nolvara::updater

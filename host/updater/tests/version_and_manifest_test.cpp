// Version order and the decision a manifest leads to.
#include "release_manifest.hpp"
#include "semver.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace nolvara::updater;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not its size: for
// -3 this is 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(SemVer, OrdersByPrecedence) {
  // order is the expected sign of comparing a with b. The rows cover number parts compared as
  // numbers (rc.2 before rc.10), words ranking above numbers in a pre-release (alpha after 1), a
  // longer pre-release ranking above its own prefix, and build data being ignored.
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.9.0", "1.9.0", 0},       {"1.9.1", "1.9.0", 1},        {"1.10.0", "1.9.0", 1},  // numeric, not text
      {"2.0.0", "1.99.99", 1},     {"1.9.0", "1.9.0-rc.1", 1},   // a release follows its pre-releases
      {"1.9.0-rc.2", "1.9.0-rc.10", -1},                         {"1.9.0-alpha", "1.9.0-1", 1},
      {"1.9.0-alpha", "1.9.0-alpha.1", -1},                      {"1.9.0+build.5", "1.9.0", 0},
  };
  for (const auto& c : cases) {
    auto a = parseSemVer(c.a), b = parseSemVer(c.b);
    // ASSERT stops here because dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(sign(compareSemVer(*a, *b)), c.order) << c.a << " vs " << c.b;
    // Comparing the swapped pair as well catches an order that is right in one direction only.
    EXPECT_EQ(sign(compareSemVer(*b, *a)), -c.order) << c.b << " vs " << c.a;
  }
}

// Covers missing and extra parts, leading zeros, empty identifiers and stray characters. The last
// text has a number of 20 digits, above the largest 64-bit value (about 1.8e19), and must be
// refused, not wrapped round.
TEST(SemVer, RejectsTextsThatAreNotVersions) {
  for (const char* text : {"", "1.9", "1.9.0.1", "v1.9.0", "01.9.0", "1.9.x", "1.9.0-", "1.9.0-rc..1", "1.9.0-01",
                           " 1.9.0", "1.9.0+", "99999999999999999999.0.0"})
    EXPECT_FALSE(parseSemVer(text)) << '"' << text << '"';
}

std::string manifest(const std::string& version, const nlohmann::json& platforms) {
  return nlohmann::json{{"version", version}, {"notes", "Faster search"}, {"pub_date", "2026-12-01T10:00:00Z"},
                        {"platforms", platforms}}
      .dump();
}

// Two platforms with different addresses and signatures, so a test can tell whether the right
// entry was picked.
const nlohmann::json kPackages = {
    {"linux-x86_64", {{"url", "https://example.test/nolvara-1.9.1-linux-x86_64.tar.gz"}, {"signature", "U0lH"}}},
    {"windows-x86_64", {{"url", "https://example.test/nolvara-1.9.1-setup.exe"}, {"signature", "V0lO"}}},
};

TEST(ReleaseManifest, OffersOnlyAGreaterVersionForThisPlatform) {
  auto found = offerFromManifest(manifest("1.9.1", kPackages), "1.9.0", "linux-x86_64");
  ASSERT_TRUE(found.ok()) << found.error;
  ASSERT_TRUE(found.value->has_value());
  // There are two layers to unwrap: the outer value is present when the manifest could be read,
  // the inner one when it offers something newer. The assertions above make both safe to
  // dereference.
  const Offer& offer = **found.value;
  EXPECT_EQ(offer.version, "1.9.1");
  EXPECT_EQ(offer.currentVersion, "1.9.0");
  EXPECT_EQ(offer.notes, "Faster search");
  EXPECT_EQ(offer.date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(offer.package.url, "https://example.test/nolvara-1.9.1-linux-x86_64.tar.gz");
  EXPECT_EQ(offer.package.signature, "U0lH");

  // Equal, lower, and a pre-release of the running version, which ranks below it.
  for (const char* notGreater : {"1.9.0", "1.8.9", "1.9.0-rc.1"}) {
    auto none = offerFromManifest(manifest(notGreater, kPackages), "1.9.0", "linux-x86_64");
    ASSERT_TRUE(none.ok()) << notGreater << ": " << none.error;
    EXPECT_FALSE(none.value->has_value()) << notGreater << " must not be offered";
  }
}

// Separates the two kinds of failure by message: a readable manifest without a usable package for
// this platform, and a text that is no valid manifest.
TEST(ReleaseManifest, FailsWhenUnreadableOrWithoutThisPlatform) {
  // The second row has the running version itself: a missing platform is reported even when there
  // would be nothing newer to offer. In the third the entry exists but has no signature, which
  // counts as not published.
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {manifest("1.9.1", {{"windows-x86_64", kPackages["windows-x86_64"]}}), "No update is published for this system"},
      {manifest("1.9.0", {{"windows-x86_64", kPackages["windows-x86_64"]}}), "No update is published for this system"},
      {manifest("1.9.1", {{"linux-x86_64", {{"url", "https://example.test/p.tar.gz"}}}}), "No update is published"},
      {manifest("latest", kPackages), "unreadable"},
      {R"({"version":"1.9.1"})", "unreadable"},
      {R"({"version":"1.9.1","notes":7,"platforms":{}})", "unreadable"},
      {"<html>Not here</html>", "unreadable"},
      {"", "unreadable"},
  };
  for (const auto& c : cases) {
    auto result = offerFromManifest(c.text, "1.9.0", "linux-x86_64");
    EXPECT_FALSE(result.ok()) << c.text;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.text << " gave: " << result.error;
  }
}

// Notes given as null and a date left out both become empty strings, while notes of a wrong type,
// such as the number 7 above, make the manifest unreadable.
TEST(ReleaseManifest, MissingNotesAndDateReadAsEmpty) {
  auto found = offerFromManifest(nlohmann::json{{"version", "2.0.0"}, {"notes", nullptr}, {"platforms", kPackages}}.dump(),
                                 "1.9.0", "windows-x86_64");
  ASSERT_TRUE(found.ok() && found.value->has_value()) << found.error;
  EXPECT_EQ((*found.value)->notes, "");
  EXPECT_EQ((*found.value)->date, "");
  EXPECT_EQ((*found.value)->package.url, "https://example.test/nolvara-1.9.1-setup.exe");
}

}  // namespace

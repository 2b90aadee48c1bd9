// The Linux install: a real .tar.gz unpacked beside a real program folder and swapped in.
#include "folder_install.hpp"
#include "test_tools.hpp"

#include <gtest/gtest.h>

using namespace nolvara::updater;
using namespace updater_test;

namespace {

const std::string kSite = "https://nolvara.app";

std::string versionOfProgramIn(const fs::path& folder) {
  std::string output;
  if (run({(folder / "nolvara").string()}, &output) != 0) return "<does not run>";
  return output.substr(0, output.find('\n'));
}

TEST(FolderInstall, SwapsTheWholeFolderAndLeavesNothingBehind) {
  TempDir dir;
  fs::path apps = dir.path() / "apps";
  fs::path installed = apps / "nolvara";
  makeProgramFolder(installed, {.version = "1.9.0"});
  writeFile(installed / "only-in-the-old-version.txt", "old");
  fs::path package = makePackage(dir.path(), {.version = "1.9.1"});

  auto failure = installArchiveOverFolder(package, installed, "nolvara", kSite);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(versionOfProgramIn(installed), "1.9.1");
  EXPECT_EQ(readFile(installed / "resources" / "version.txt"), "1.9.1\n");
  EXPECT_FALSE(fs::exists(installed / "only-in-the-old-version.txt"));
  EXPECT_TRUE(fs::exists(installed / kArchiveInstallMarker));
  EXPECT_EQ(namesIn(apps), std::vector<std::string>{"nolvara"});  // no staging or old folder left
}

TEST(FolderInstall, RefusesAndTouchesNothing) {
  struct Case {
    const char* name;
    bool installedHasMarker;
    PackageContents package;
    bool corruptArchive;
    const char* refusal;
  } cases[] = {
      {"run from a build tree or another kind of install", false, {}, false, "not installed from its own .tar.gz"},
      {"package without the marker", true, {.marker = false}, false, "does not hold a Nolvara program folder"},
      {"package without the program", true, {.executable = false}, false, "does not hold a Nolvara program folder"},
      {"archive cut short", true, {}, true, "could not be unpacked"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::path apps = dir.path() / "apps";
    fs::path installed = apps / "nolvara";
    makeProgramFolder(installed, {.version = "1.9.0", .marker = c.installedHasMarker});
    fs::path package = makePackage(dir.path(), c.package);
    if (c.corruptArchive) {
      std::string bytes = readFile(package);
      writeFile(package, bytes.substr(0, bytes.size() / 2));
    }
    auto failure = installArchiveOverFolder(package, installed, "nolvara", kSite);
    ASSERT_TRUE(failure) << c.name << " was installed";
    EXPECT_NE(failure->find(c.refusal), std::string::npos) << c.name << " gave: " << *failure;
    EXPECT_EQ(versionOfProgramIn(installed), "1.9.0") << c.name;
    EXPECT_EQ(namesIn(apps), std::vector<std::string>{"nolvara"}) << c.name;
  }
}

TEST(FolderInstall, RefusalSaysHowToUpdateInstead) {
  TempDir dir;
  auto buildTree = refusalForProgramFolder(dir.path() / "build" / "host" / "app", kSite);
  ASSERT_TRUE(buildTree);
  EXPECT_NE(buildTree->find("Download the new version from https://nolvara.app"), std::string::npos) << *buildTree;
  auto systemPackage = refusalForProgramFolder("/usr/lib/nolvara", kSite);
  ASSERT_TRUE(systemPackage);
  EXPECT_NE(systemPackage->find("package manager"), std::string::npos) << *systemPackage;
}

}  // namespace

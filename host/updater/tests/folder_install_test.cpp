// The Linux install: a real .tar.gz unpacked beside a real program folder and swapped in.
#include "folder_install.hpp"
#include "test_tools.hpp"

#include <gtest/gtest.h>

using namespace nolvara::updater;
using namespace updater_test;

namespace {

// The site address handed to the install and refusal functions; RefusalSaysHowToUpdateInstead
// looks for it in the download hint.
const std::string kSite = "https://nolvara.app";

// Asks the program itself by running it, so a swap that leaves a file which cannot start shows up
// as "<does not run>" and not as a plausible version. Only the first line of its output counts.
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
  // A file that belongs to the old folder alone. Its absence after the install shows that the
  // folder was replaced as a whole; unpacking over the old one would have left it there.
  writeFile(installed / "only-in-the-old-version.txt", "old");
  fs::path package = makePackage(dir.path(), {.version = "1.9.1"});

  auto failure = installArchiveOverFolder(package, installed, "nolvara", kSite);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(versionOfProgramIn(installed), "1.9.1");
  EXPECT_EQ(readFile(installed / "resources" / "version.txt"), "1.9.1\n");
  EXPECT_FALSE(fs::exists(installed / "only-in-the-old-version.txt"));
  // The new folder must carry the marker as well, or the next update would refuse it as a copy not
  // installed from its own archive.
  EXPECT_TRUE(fs::exists(installed / kArchiveInstallMarker));
  EXPECT_EQ(namesIn(apps), std::vector<std::string>{"nolvara"});  // no staging or old folder left
}

// Each case names a fragment of the refusal it expects, so a package turned away for some other
// reason still fails the test. The first case spoils the installed folder, the next two leave
// something out of the package, and the last damages the archive itself.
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
    // A fresh directory per case keeps one case's leftovers from hiding or causing a failure in
    // the next.
    TempDir dir;
    fs::path apps = dir.path() / "apps";
    fs::path installed = apps / "nolvara";
    makeProgramFolder(installed, {.version = "1.9.0", .marker = c.installedHasMarker});
    fs::path package = makePackage(dir.path(), c.package);
    if (c.corruptArchive) {
      std::string bytes = readFile(package);
      // Half of the bytes still start like a real archive, so the damage lies in the missing end
      // and not in the file's beginning.
      writeFile(package, bytes.substr(0, bytes.size() / 2));
    }
    auto failure = installArchiveOverFolder(package, installed, "nolvara", kSite);
    ASSERT_TRUE(failure) << c.name << " was installed";
    EXPECT_NE(failure->find(c.refusal), std::string::npos) << c.name << " gave: " << *failure;
    // After a refusal the old program must still run, and the folder around it must hold nothing
    // else: neither a staging folder nor a renamed old one.
    EXPECT_EQ(versionOfProgramIn(installed), "1.9.0") << c.name;
    EXPECT_EQ(namesIn(apps), std::vector<std::string>{"nolvara"}) << c.name;
  }
}

// The two folders made here differ only in the marker, which alone decides between OwnArchive and
// Elsewhere for them. The fixed paths test the rule for system folders: below /usr counts as a
// system package, except /usr/local, and "/usr/../home/someone/nolvara" must not count merely
// because its text begins with /usr.
TEST(FolderInstall, TellsHowACopyWasInstalled) {
  TempDir dir;
  makeProgramFolder(dir.path() / "archive", {.version = "1.9.0"});
  makeProgramFolder(dir.path() / "by-hand", {.version = "1.9.0", .marker = false});
  struct Case {
    fs::path folder;
    InstallKind kind;
  } cases[] = {
      {dir.path() / "archive", InstallKind::OwnArchive},
      {dir.path() / "by-hand", InstallKind::Elsewhere},
      {"/usr/bin", InstallKind::SystemPackage},
      {"/usr/lib/nolvara", InstallKind::SystemPackage},
      {"/usr/local/bin", InstallKind::Elsewhere},
      {"/usr/local", InstallKind::Elsewhere},
      {"/usr/../home/someone/nolvara", InstallKind::Elsewhere},
      {"/opt/nolvara", InstallKind::Elsewhere},
  };
  for (const auto& c : cases) EXPECT_EQ(installKindOf(c.folder), c.kind) << c.folder;
}

// The advice has to fit the kind of copy: a build tree is sent to the download site, a system
// package to the package manager. /usr/local lies below /usr but is not the package manager's, so
// its refusal must not mention one.
TEST(FolderInstall, RefusalSaysHowToUpdateInstead) {
  TempDir dir;
  auto buildTree = refusalForProgramFolder(dir.path() / "build" / "host" / "app", kSite);
  ASSERT_TRUE(buildTree);
  EXPECT_NE(buildTree->find("Download the new version from https://nolvara.app"), std::string::npos) << *buildTree;
  auto systemPackage = refusalForProgramFolder("/usr/lib/nolvara", kSite);
  ASSERT_TRUE(systemPackage);
  EXPECT_NE(systemPackage->find("package manager"), std::string::npos) << *systemPackage;
  auto localInstall = refusalForProgramFolder("/usr/local/bin", kSite);
  ASSERT_TRUE(localInstall);
  EXPECT_EQ(localInstall->find("package manager"), std::string::npos) << *localInstall;
}

}  // namespace

namespace {

// The archive that packaging.cmake makes with CPack is one the install accepts, and a plain
// `cmake --install` of the same project is one it refuses.
TEST(FolderInstall, AcceptsTheArchiveCPackMakes) {
  TempDir dir;
  fs::path build = dir.path() / "build";
  std::string output;
  // Configuring has to come first, because it writes the CPackConfig.cmake that the next command
  // reads.
  ASSERT_EQ(run({NOLVARA_CMAKE_COMMAND, "-S", NOLVARA_PACKAGE_FIXTURE_DIR, "-B", build.string(),
                 std::string("-DNOLVARA_UPDATER_DIR=") + NOLVARA_UPDATER_DIR},
                &output),
            0)
      << output;
  // Here -B sets where CPack puts its output, which is why the archive is looked for directly in
  // the build folder.
  ASSERT_EQ(run({NOLVARA_CPACK_COMMAND, "--config", (build / "CPackConfig.cmake").string(), "-B", build.string()},
                &output),
            0)
      << output;
  // The full name is spelled out, so a change to the version, the platform suffix or the archive
  // format in the fixture's packaging stops the test here, with CPack's output as the message.
  fs::path archive = build / "nolvara-1.9.1-linux-x86_64.tar.gz";
  ASSERT_TRUE(fs::exists(archive)) << output;

  fs::path installed = dir.path() / "apps" / "nolvara";
  makeProgramFolder(installed, {.version = "1.9.0"});
  auto failure = installArchiveOverFolder(archive, installed, "nolvara", kSite);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(readFile(installed / "resources" / "version.txt"), "1.9.1\n");
  EXPECT_EQ(versionOfProgramIn(installed), "1.9.1");

  fs::path plainInstall = dir.path() / "plain";
  // Installs into a separate prefix, so the marker checked below cannot come from the folder that
  // was updated above.
  ASSERT_EQ(run({NOLVARA_CMAKE_COMMAND, "--install", build.string(), "--prefix", plainInstall.string()}, &output), 0)
      << output;
  EXPECT_TRUE(refusalForProgramFolder(plainInstall, kSite)) << "a plain install carries the archive marker";
}

}  // namespace

#pragma once
// Installing a verified package over the running program.
//
// Linux: the package is the project's own .tar.gz of the program folder (one top-level folder
// holding the executable and the marker file). It is unpacked beside the installed folder and
// swapped in by two renames, so the program folder is at every moment either the whole old
// version or the whole new one. A program folder without the marker was installed some other
// way (a build tree, a system package) and is never touched.
//
// Windows: the package is an installer; it is started in its update mode and restarts the
// program itself when done.
//
// Both block (unpacking, starting a process): call them off the main thread.

#include <filesystem>
#include <optional>
#include <string>

namespace nolvara::updater {

// The file CPack's archive puts in the program folder; its presence says "this folder came
// from our own archive and may be replaced as a whole".
inline constexpr const char* kArchiveInstallMarker = "nolvara-archive-install";

// How the copy in a program folder was installed, as far as updating it goes.
enum class InstallKind {
  OwnArchive,     // unpacked from the project's own .tar.gz (the marker is there): replaced in place
  SystemPackage,  // under /usr (not /usr/local), where the system's package manager puts it
  Elsewhere,      // a build tree, a copy made by hand, `make install` into /usr/local
};
InstallKind installKindOf(const std::filesystem::path& programFolder);

// Why this program folder cannot be updated in place, in words that say what to do instead;
// nullopt when it carries the marker. site is the product's web address.
std::optional<std::string> refusalForProgramFolder(const std::filesystem::path& programFolder,
                                                   const std::string& site);

// Unpacks archive beside programFolder and swaps it in. The unpacked folder must hold the marker
// and an executable named executableName. Returns the failure text, or nullopt on success (the
// program at programFolder / executableName is then the new version).
std::optional<std::string> installArchiveOverFolder(const std::filesystem::path& archive,
                                                    const std::filesystem::path& programFolder,
                                                    const std::string& executableName, const std::string& site);

#ifdef _WIN32
// Starts the downloaded installer in its update mode, asking it to start programPath again
// when it has finished. nullopt when it started.
std::optional<std::string> startWindowsInstaller(const std::filesystem::path& installer,
                                                 const std::filesystem::path& programPath);
#endif

}  // namespace nolvara::updater

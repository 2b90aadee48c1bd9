// The Windows install: the package is the project's installer, started in its update mode.
#ifdef _WIN32
#include "folder_install.hpp"

#include <windows.h>

namespace nolvara::updater {
namespace fs = std::filesystem;

std::optional<std::string> refusalForProgramFolder(const fs::path&, const std::string&) {
  return std::nullopt;  // the installer decides where the program lives
}

std::optional<std::string> installArchiveOverFolder(const fs::path&, const fs::path&, const std::string&,
                                                    const std::string&) {
  return "Folder installs are not used on Windows";
}

std::optional<std::string> startWindowsInstaller(const fs::path& installer, const fs::path& programPath) {
  // The installer's update mode: silent, keep the chosen folder, start the program when done.
  std::wstring command = L"\"" + installer.wstring() + L"\" /S /UPDATE /RELAUNCH=\"" + programPath.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring folder = installer.parent_path().wstring();
  if (!CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      folder.c_str(), &startup, &process)) {
    DWORD code = GetLastError();
    return "The update installer could not be started (os error " + std::to_string(code) + ")";
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

}  // namespace nolvara::updater
#endif

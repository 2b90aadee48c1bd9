#pragma once
// What the tests need to know about the system they run on: its error codes, environment
// variables, temporary folders, file identities, and the features some systems lack (links
// that need rights Windows gives only to some accounts, named pipes in folders).
// Header-only, so that every suite (also the driver's, which links no storage code) can use it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <cstdlib>
#else
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#endif

namespace nolvara::testing {

namespace fs = std::filesystem;

// The system's numbers for the errors the tests make happen or expect.
namespace os {
#ifdef _WIN32
inline constexpr int kNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr int kPathNotFound = ERROR_PATH_NOT_FOUND;
inline constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr int kFileExists = ERROR_FILE_EXISTS;        // creating a new file
inline constexpr int kAlreadyExists = ERROR_ALREADY_EXISTS;  // a rename or a new folder
inline constexpr int kNotAFolder = ERROR_DIRECTORY;
inline constexpr int kIsAFolder = ERROR_ACCESS_DENIED;  // opening a folder as a file
inline constexpr int kIo = ERROR_IO_DEVICE;
inline constexpr int kNoSpace = ERROR_DISK_FULL;
#else
inline constexpr int kNotFound = ENOENT;
inline constexpr int kPathNotFound = ENOENT;
inline constexpr int kAccessDenied = EACCES;
inline constexpr int kFileExists = EEXIST;
inline constexpr int kAlreadyExists = EEXIST;
inline constexpr int kNotAFolder = ENOTDIR;
inline constexpr int kIsAFolder = EISDIR;
inline constexpr int kIo = EIO;
inline constexpr int kNoSpace = ENOSPC;
#endif
}  // namespace os

constexpr bool kWindows =
#ifdef _WIN32
    true;
#else
    false;
#endif

// A path from UTF-8 text. std::filesystem::path(std::string) reads the ANSI code page on
// Windows, where Cyrillic names would break.
inline fs::path u8(const std::string& text) {
#ifdef _WIN32
  if (text.empty()) return {};
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return fs::path(wide);
#else
  return fs::path(text);
#endif
}

// A path as UTF-8 text (the form the journal's commands take and answer).
inline std::string utf8(const fs::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline void setEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void unsetEnv(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

// A new, empty folder under the system's temporary folder, in canonical form.
inline fs::path makeTempFolder(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) return fs::canonical(candidate);
  }
  throw std::runtime_error("no temporary folder could be made");
}

// What names a file independent of its path (inode / file index), to see whether a file
// was replaced.
inline std::uint64_t fileIdentity(const fs::path& path) {
#ifdef _WIN32
  HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return 0;
  return static_cast<std::uint64_t>(s.st_ino);
#endif
}

// Makes a symbolic link; the reason it could not, when the system refuses (Windows gives the
// right only to administrators and developer mode; Wine cannot make links at all).
inline std::optional<std::string> tryMakeLink(const fs::path& target, const fs::path& link, bool folder) {
  std::error_code ec;
  if (folder)
    fs::create_directory_symlink(target, link, ec);
  else
    fs::create_symlink(target, link, ec);
  if (!ec) return std::nullopt;
  if (!kWindows) throw std::system_error(ec, "symlink");
  return "this system refuses to make symbolic links here (" + ec.message() + ")";
}

}  // namespace nolvara::testing

// In a test body: make the link, or skip the test when the system cannot make links.
#define NOLVARA_LINK_OR_SKIP(target, link, folder)                                                \
  do {                                                                                             \
    if (auto nolvaraWhyNot = ::nolvara::testing::tryMakeLink((target), (link), (folder)))          \
      GTEST_SKIP() << *nolvaraWhyNot;                                                              \
  } while (0)

// In a test body: skip on Windows, with the reason (a feature Windows does not have).
#ifdef _WIN32
#define NOLVARA_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define NOLVARA_SKIP_ON_WINDOWS(reason) (void)0
#endif

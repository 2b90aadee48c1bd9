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

// True when the Windows build runs under Wine rather than Windows (Wine's ntdll says so).
inline bool underWine() {
#ifdef _WIN32
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// A path from UTF-8 text. std::filesystem::path(std::string) reads the ANSI code page on
// Windows, where Cyrillic names would break. A byte that is not UTF-8 becomes an unpaired
// surrogate there (U+DC00 + the byte): a Windows name that is not Unicode, as the byte is on
// Linux, so the same test names work on both.
inline fs::path u8(const std::string& text) {
#ifdef _WIN32
  std::wstring wide;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned b = p[i];
    int need = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : -1;
    std::uint32_t cp = need == 0 ? b : need == 1 ? (b & 0x1F) : need == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = need >= 0 && i + static_cast<std::size_t>(need) < n + (need == 0 ? 1 : 0);
    for (int k = 1; ok && k <= need; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (ok && need >= 2 && (cp < (need == 2 ? 0x800u : 0x10000u) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
    if (!ok) {
      wide += static_cast<wchar_t>(0xDC00 + b);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(cp);
    }
    i += static_cast<std::size_t>(need) + 1;
  }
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

#pragma once
// The platform layer: folder identity, the "local" rule, canonical paths, the secure random
// source, SHA-256, version-4 UUIDs and the system's error texts. Linux and Windows
// implementations sit side by side behind these declarations.

#include "result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nolvara::platform {

using vault::Failure;
using vault::Result;
using vault::Status;

// ---- Texts and paths ---------------------------------------------------------------------

// The system's message for an error code (errno on Linux, GetLastError on Windows) in the
// form "No such file or directory (os error 2)".
std::string osErrorText(int code);
// The same for the calling thread's last error (errno / GetLastError()).
std::string lastOsErrorText();

// A path from UTF-8 text, and back. toUtf8 gives nullopt when the path cannot be written as
// text (bytes that are not UTF-8 on Linux, unpaired surrogates on Windows).
std::filesystem::path pathFromUtf8(std::string_view text);
std::optional<std::string> pathToUtf8(const std::filesystem::path& path);
// The same with anything that is not valid Unicode replaced by U+FFFD.
std::string pathToUtf8Lossy(const std::filesystem::path& path);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, <= U+10FFFF).
bool isValidUtf8(std::string_view bytes) noexcept;

// ---- Random, hashing, UUIDs --------------------------------------------------------------

// Fills the buffer from the system's cryptographic random source (getrandom / BCryptGenRandom).
// Throws std::system_error when the source fails (never expected in practice).
void randomBytes(void* out, std::size_t size);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The same, written into out[0..63] (no terminating zero).
void sha256HexInto(std::string_view bytes, char out[64]) noexcept;

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Parses the standard text forms: 32 digits, hyphenated 8-4-4-4-12, the hyphenated form
  // in braces, and "urn:uuid:" before the hyphenated form; letters in either case. The
  // failure text describes what is wrong (e.g. "invalid length: expected length 32 for
  // simple format, found 3").
  static Result<Uuid> parse(std::string_view text);
  // A version-4 UUID from 16 bytes of the secure random source.
  static Uuid random4();

  // 36 characters, groups of 8-4-4-4-12 joined by "-".
  std::string hyphenated(bool upperCase = false) const;
  // 32 lower-case digits without hyphens.
  std::string simple() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
};

// A new journal token: Uuid::random4().hyphenated() (36 lower-case characters).
std::string newToken();

// ---- Folders: identity, canonical form, the local rule ------------------------------------

// What names a folder independent of its path: device and inode on Linux, volume serial
// number and file index on Windows. `complete` is false when the system gave no such values.
struct FolderIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool complete = false;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// A handle kept open on a folder (O_PATH on Linux; no access rights and full sharing on
// Windows, so other programs can still rename or remove the folder).
class FolderHandle {
 public:
  FolderHandle() = default;
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  // Opens the folder and reads its identity. Failure: the system's message.
  static Result<FolderHandle> open(const std::filesystem::path& folder);

  const FolderIdentity& identity() const noexcept { return identity_; }
  bool isOpen() const noexcept;

 private:
  FolderIdentity identity_{};
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// Opens the folder, reads its identity and closes it again (the journal guard's check).
Result<FolderIdentity> folderIdentity(const std::filesystem::path& folder);

// The canonical absolute form of a path, every link resolved (realpath / GetFinalPathNameByHandleW,
// given in the usual C:\... or \\server\share\... form, never with the \\?\ prefix).
// Failure: the system's message.
Result<std::filesystem::path> canonicalPath(const std::filesystem::path& path);

// True when the path is absolute and names an existing folder (links followed).
bool isExistingFolder(const std::filesystem::path& path);

// The "local" rule for a canonical path. Linux: refuses device paths (/dev, /proc, /sys and
// anything on a devtmpfs/proc/sysfs mount) and folders on network file systems (nfs, cifs,
// smb3, sshfs, 9p, afs, ceph, glusterfs, ...) found from /proc/self/mountinfo. Windows: a
// drive letter in plain or extended-length form. Failure: "local".
Status checkLocal(const std::filesystem::path& canonical);

// Decides the Linux rule for a given mount table text (the content of /proc/self/mountinfo),
// so that tests can exercise it without real network mounts.
bool isLocalByMountInfo(std::string_view canonicalPath, std::string_view mountInfo);

// The per-user local application data folder: $XDG_DATA_HOME, else $HOME/.local/share on
// Linux; %LOCALAPPDATA% on Windows. Failure: a text naming what is missing.
Result<std::filesystem::path> localDataFolder();

#ifdef _WIN32
// Windows names that folder from the shell, with no environment variable a test could point
// elsewhere: tests give localDataFolder() a folder of their own here (an empty path gives the
// system's folder back). Only test code calls it; nothing outside the process reaches it.
void setLocalDataFolderForTesting(const std::filesystem::path& folder);
#endif

}  // namespace nolvara::platform

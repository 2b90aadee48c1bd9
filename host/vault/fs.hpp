#pragma once
// The file-system seam: the few file operations the storage code needs, with the Linux and
// Windows implementations behind them, and a fault injector through which tests make any
// step of a write fail with a chosen system error.

#include "platform.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nolvara::platform {

using vault::Result;
using vault::Status;

// ---- Fault injection ---------------------------------------------------------------------

enum class FsStep {
  CreateFolder,   // creating a missing folder (kind folder, version folder, attachments)
  CreateTemp,     // creating the temporary file of a write
  WriteTemp,      // writing the new text into it
  FlushTemp,      // forcing it to the device
  CreateVersion,  // creating a version file
  WriteVersion,   // writing the replaced bytes into it
  FlushVersion,   // forcing the version file to the device
  Rename,         // the rename of the temporary file onto the entry file
  FlushFolder,    // forcing the folder after a rename or a new version
  CreateCopy,     // creating the temporary file of an attachment copy
  WriteCopy,      // writing into it
  FlushCopy,      // forcing it to the device
  RenameVersion,  // the no-replace rename of a written version onto its final name
  RenameCopy,     // the no-replace rename of a written copy onto its stored name
};

// The name of a step, for test messages.
const char* stepName(FsStep step) noexcept;

// Consulted before each step; returning an error code (errno / GetLastError value) makes the
// step fail with that code's system message instead of running it.
class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  virtual std::optional<int> before(FsStep step, const std::filesystem::path& path) = 0;
};

// Installs the injector for the whole process (nullptr removes it). For tests only.
void setFaultInjector(FaultInjector* injector) noexcept;

// A ready-made injector: fails the n-th occurrence (1-based) of one step with one code.
class FailNth final : public FaultInjector {
 public:
  FailNth(FsStep step, int nth, int code) : step_(step), nth_(nth), code_(code) {}
  std::optional<int> before(FsStep step, const std::filesystem::path&) override {
    if (step != step_) return std::nullopt;
    return ++seen_ == nth_ ? std::optional<int>(code_) : std::nullopt;
  }
  int seen() const { return seen_; }

 private:
  FsStep step_;
  int nth_;
  int code_;
  int seen_ = 0;
};

// Removes the injector again at the end of a scope.
struct ScopedFaultInjector {
  explicit ScopedFaultInjector(FaultInjector& injector) { setFaultInjector(&injector); }
  ~ScopedFaultInjector() { setFaultInjector(nullptr); }
  ScopedFaultInjector(const ScopedFaultInjector&) = delete;
  ScopedFaultInjector& operator=(const ScopedFaultInjector&) = delete;
};

// ---- Lookups and reading -----------------------------------------------------------------

enum class NodeKind { Missing, Link, Folder, File, Other };

// Looks a path up without following links. Link covers symbolic links and, on Windows,
// junctions and every other reparse point. Failure (other than "not found"): system message.
Result<NodeKind> lookupNoFollow(const std::filesystem::path& path);
// The same following links; Missing for "not found" (also for a dangling link).
Result<NodeKind> lookupFollow(const std::filesystem::path& path);

// Reads refuse anything but a regular file, and files larger than this, without reading them.
inline constexpr std::uint64_t kMaxReadBytes = 64ull << 20;
// The failure texts of those two refusals (a folder gives the system's "Is a directory").
inline constexpr std::string_view kNotRegularFile = "not a regular file";
inline constexpr std::string_view kTooLarge = "larger than 64 MiB";
// True for the two texts above, which callers complete with the name of the file.
inline bool isReadRefusal(std::string_view failure) noexcept {
  return failure == kNotRegularFile || failure == kTooLarge;
}

// Reads a whole regular file. nullopt when it does not exist; other failures: the system's
// message, or one of the refusals above.
Result<std::optional<std::string>> readFileIfExists(const std::filesystem::path& path);
// Reads a whole regular file; every failure, "not found" included, gives a failure text.
Result<std::string> readFile(const std::filesystem::path& path);

// One entry of a folder listing, described from the listing's own data.
struct DirEntry {
  std::string_view name;  // raw bytes on Linux, UTF-8 on Windows (converted)
  bool nameIsText = true; // false when the name is not valid Unicode
  NodeKind kind = NodeKind::Other;  // File / Folder / Link (any reparse point) / Other
};

// Lists a folder one level deep ("." and ".." left out). The visitor may stop the listing by
// returning a failure, which is then the result. A failure to open the folder or to read an
// entry gives the system's message.
Status listFolder(const std::filesystem::path& folder,
                  const std::function<Status(const DirEntry&)>& visit);

// Reads files of one folder by name, relative to a handle kept open on the folder (openat on
// Linux). The name is one segment; a link there is not followed and gives "link".
class FolderReader {
 public:
  FolderReader() = default;
  FolderReader(FolderReader&& other) noexcept;
  FolderReader& operator=(FolderReader&& other) noexcept;
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  ~FolderReader();

  static Result<FolderReader> open(const std::filesystem::path& folder);
  bool isOpen() const noexcept;
  // Reads the whole file into `out` (replacing its content). Failure: "link" or the system's message.
  Status read(std::string_view name, std::string& out) const;

 private:
  std::filesystem::path folder_;
#ifndef _WIN32
  int fd_ = -1;
#endif
};

// A file open for reading (the source of an attachment copy).
class ReadFile {
 public:
  ReadFile() = default;
  ReadFile(ReadFile&& other) noexcept;
  ReadFile& operator=(ReadFile&& other) noexcept;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  static Result<ReadFile> open(const std::filesystem::path& path);
  // Reads up to `size` bytes; 0 at the end of the file.
  Result<std::size_t> read(char* buffer, std::size_t size);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// ---- Writing -----------------------------------------------------------------------------

// Creates the folder and every missing folder above it; an existing folder is no failure.
Status createFolders(const std::filesystem::path& folder);

// A file open for writing. Closes (without flushing) on destruction.
class WriteFile {
 public:
  enum class Role { Temp, Version, Copy };

  WriteFile() = default;
  WriteFile(WriteFile&& other) noexcept;
  WriteFile& operator=(WriteFile&& other) noexcept;
  WriteFile(const WriteFile&) = delete;
  WriteFile& operator=(const WriteFile&) = delete;
  ~WriteFile();

  // Creates ".tmp" plus six random letters or digits in the folder, drawing another name
  // while the name is taken.
  static Result<WriteFile> createTemp(const std::filesystem::path& folder);
  // Creates a new file; fails when a file of that name exists (it never replaces).
  static Result<WriteFile> createNew(const std::filesystem::path& path, Role role);

  const std::filesystem::path& path() const noexcept { return path_; }
  // The file's name inside its folder (set when a Folder created it).
  const std::string& name() const noexcept { return name_; }
  // Gives this file the permission bits of the file it is about to replace, so a journal file
  // the person made private stays private after a save. Best effort: a file whose bits cannot
  // be read or set keeps the defaults.
  void takePermissionsOf(const std::filesystem::path& replaced) noexcept;
  Status writeAll(std::string_view bytes);
  // Forces the written bytes to the device (fdatasync / FlushFileBuffers).
  Status flush();
  Status close();

 private:
  friend class Folder;
  std::filesystem::path path_;
  std::string name_;
  Role role_ = Role::Temp;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// Renames within one folder. renameNoReplace fails when the target exists (renameat2 with
// RENAME_NOREPLACE, falling back to link + unlink; MoveFileExW without REPLACE_EXISTING).
// renameReplace replaces an existing target; it refuses a read-only target with the
// system's "permission denied" message, as Windows does, on every system.
Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
Status renameReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Forces a folder's entries to the device (fsync of the folder on Linux; nothing on Windows,
// where the rename itself is journaled).
Status flushFolder(const std::filesystem::path& folder);

// Removes a file, ignoring every failure (clean-up of a temporary file).
void removeQuietly(const std::filesystem::path& path) noexcept;

// True for the names this program gives its temporary files: ".tmp" and six letters or digits.
bool isTemporaryName(std::string_view name) noexcept;

// ---- Folders by handle -------------------------------------------------------------------

// A folder held open by a handle. Every operation works relative to that handle with names of
// one segment, so a folder above it that is swapped for a link while a command runs cannot
// redirect anything: a child is opened without following a link (O_NOFOLLOW | O_DIRECTORY,
// FILE_FLAG_OPEN_REPARSE_POINT), created with mkdirat, and every file is created, renamed and
// removed with the *at() calls on this handle. The path is kept only for messages and the
// fault seam; it is never used to reach the folder again.
class Folder {
 public:
  Folder() = default;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // Opens the journal root by its (canonical) path; the root itself is not examined.
  static Result<Folder> openRoot(const std::filesystem::path& root);

  // The child folder `name`: nullopt when missing; "link" for a link or other reparse point;
  // the system's message for anything else (a file there gives "Not a directory").
  Result<std::optional<Folder>> child(std::string_view name) const;
  // The same, creating the folder when it is missing (and forcing this folder to the device).
  Result<Folder> makeChild(std::string_view name) const;

  // What `name` is, links not followed.
  Result<NodeKind> lookup(std::string_view name) const;
  // Reads the regular file `name` whole (at most kMaxReadBytes): nullopt when missing;
  // "link", kNotRegularFile, kTooLarge or the system's message.
  Result<std::optional<std::string>> readIfExists(std::string_view name) const;
  // The same into `out`; a missing file is the system's "not found" message.
  Status read(std::string_view name, std::string& out) const;

  // Lists the folder one level deep, as listFolder does.
  Status list(const std::function<Status(const DirEntry&)>& visit) const;

  // Creates a temporary file (".tmp" plus six random letters or digits) in this folder.
  Result<WriteFile> createTemp(WriteFile::Role role) const;
  // Gives `file` the permission bits of the regular file `name` here (best effort).
  void copyPermissions(WriteFile& file, std::string_view name) const noexcept;

  // Renames `from` to `to` within this folder without ever replacing `to` (renameat2 with
  // RENAME_NOREPLACE, or link + unlink). The step is the seam's name for this rename.
  Status renameNoReplace(std::string_view from, std::string_view to, FsStep step) const;
  // Renames `from` over `to`; a read-only `to` is refused with "permission denied".
  Status renameReplace(std::string_view from, std::string_view to) const;
  // Swaps the two names atomically (renameat2 with RENAME_EXCHANGE; ReplaceFileW with a
  // backup file on Windows). Unsupported when this file system cannot exchange, Missing when
  // either name is gone; nothing moved in both cases. A read-only `to` is refused with
  // "permission denied".
  enum class Exchange { Done, Unsupported, Missing };
  Result<Exchange> exchange(std::string_view from, std::string_view to) const;
  // Removes the file `name` only when it holds exactly `expected` and no other program has it
  // open for writing (a read lease on Linux shows that, and keeps new writers out while the
  // bytes are compared and the name removed). False when it was left alone; a file system
  // without leases is judged by its bytes alone.
  bool removeIfUnchanged(std::string_view name, std::string_view expected) const;
  // Removes the file `name` (never a folder).
  Status remove(std::string_view name) const;
  // Removes `name` when it is a regular file last changed before `before` (seconds since
  // 1970); true when it was removed.
  bool removeIfOlder(std::string_view name, long long before) const noexcept;
  // Forces the folder's entries to the device (fsync; nothing on Windows).
  Status flush() const;

  // A second handle on the same folder.
  Result<Folder> duplicate() const;

  FolderIdentity identity() const noexcept { return identity_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  bool isOpen() const noexcept;

 private:
  std::filesystem::path path_;
  FolderIdentity identity_{};
#ifdef _WIN32
  // Checks, before a rename, that the handle's final path is still the path it was reached by.
  Status checkFinalPath() const;
  void* handle_ = nullptr;
  std::wstring finalPath_;  // the final path the handle had when it was opened
#else
  int fd_ = -1;
#endif
};

// The journal root that the journal guard opened and checked for the command running on this
// thread. While one is installed, Folder::openRoot of that path hands out a second handle on
// it instead of opening the path again, so the root is opened once per command and a folder
// put in its place after the guard's check is never used.
class CommandRoot {
 public:
  explicit CommandRoot(const Folder& root) noexcept;
  ~CommandRoot();
  CommandRoot(const CommandRoot&) = delete;
  CommandRoot& operator=(const CommandRoot&) = delete;
  static const Folder* current() noexcept;

 private:
  const Folder* previous_;
};

}  // namespace nolvara::platform

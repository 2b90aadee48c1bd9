#pragma once
// The file-system seam: the few file operations the storage code needs, with the Linux and
// Windows implementations behind them, and a fault injector through which tests make any
// step of a write fail with a chosen system error.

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
  CreateCopy,     // creating an attachment copy
  WriteCopy,      // writing into an attachment copy
};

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

// Reads a whole file. nullopt when it does not exist; other failures: the system's message.
Result<std::optional<std::string>> readFileIfExists(const std::filesystem::path& path);
// Reads a whole file; every failure, "not found" included, gives the system's message.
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
  // Gives this file the permission bits of the file it is about to replace, so a journal file
  // the person made private stays private after a save. Best effort: a file whose bits cannot
  // be read or set keeps the defaults.
  void takePermissionsOf(const std::filesystem::path& replaced) noexcept;
  Status writeAll(std::string_view bytes);
  // Forces the written bytes to the device (fdatasync / FlushFileBuffers).
  Status flush();
  Status close();

 private:
  std::filesystem::path path_;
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

}  // namespace nolvara::platform

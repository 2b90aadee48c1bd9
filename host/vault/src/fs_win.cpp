// Windows implementation of the file-system seam (built only on Windows). Links are every
// reparse point: symbolic links, junctions and the rest.

#include "fault.hpp"
#include "fs.hpp"
#include "platform.hpp"
#include "win_util.hpp"

#include <algorithm>

namespace nolvara::platform {

using vault::done;

namespace {

Failure osFailure(DWORD code) { return Failure{osErrorText(static_cast<int>(code))}; }
Failure lastFailure() { return osFailure(::GetLastError()); }

Status injectedFailure(FsStep step, const std::filesystem::path& path) {
  if (auto code = detail::injected(step, path)) return Failure{osErrorText(*code)};
  return done();
}

NodeKind kindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NodeKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NodeKind::Folder;
  return NodeKind::File;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path that cannot be found because a file stands where one of its folders should be is
// "not a folder" (ERROR_DIRECTORY, Linux's ENOTDIR), never just missing: a join through a
// file must not pass as a new path. Windows and Wine say "path not found" or "invalid name"
// there; this looks at the folders above to tell.
bool fileStandsAbove(const std::filesystem::path& path) {
  for (std::filesystem::path up = path.parent_path(); !up.empty() && up != up.parent_path(); up = up.parent_path()) {
    DWORD attributes = ::GetFileAttributesW(up.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  return false;
}

bool mayBeAFileAbove(DWORD code) {
  return code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME;
}

Status readAll(HANDLE file, std::string& out) {
  LARGE_INTEGER size{};
  std::size_t known = ::GetFileSizeEx(file, &size) ? static_cast<std::size_t>(size.QuadPart) : 0;
  out.resize(known + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) out.resize(out.size() * 2);
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - have, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, out.data() + have, chunk, &got, nullptr)) return lastFailure();
    if (got == 0) break;
    have += got;
    if (have == known && have < out.size()) break;
  }
  out.resize(have);
  return done();
}

Status readPath(const std::filesystem::path& path, std::string& out, bool* notFound) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (notFound && win::isNotFound(code)) {
      *notFound = true;
      return done();
    }
    return osFailure(code);
  }
  Status status = readAll(file, out);
  ::CloseHandle(file);
  return status;
}

}  // namespace

Result<NodeKind> lookupNoFollow(const std::filesystem::path& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = ::GetLastError();
    if (mayBeAFileAbove(code) && fileStandsAbove(path)) return osFailure(ERROR_DIRECTORY);
    if (win::isNotFound(code)) return NodeKind::Missing;
    return osFailure(code);
  }
  return kindOfAttributes(attributes);
}

Result<NodeKind> lookupFollow(const std::filesystem::path& path) {
  HANDLE handle = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (mayBeAFileAbove(code) && fileStandsAbove(path)) return osFailure(ERROR_DIRECTORY);
    if (win::isNotFound(code)) return NodeKind::Missing;
    return osFailure(code);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL ok = ::GetFileInformationByHandle(handle, &info);
  DWORD code = ::GetLastError();
  ::CloseHandle(handle);
  if (!ok) return osFailure(code);
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeKind::Folder : NodeKind::File;
}

Result<std::optional<std::string>> readFileIfExists(const std::filesystem::path& path) {
  std::string bytes;
  bool notFound = false;
  if (auto status = readPath(path, bytes, &notFound); !status) return std::move(status).takeFailure();
  if (notFound) return std::optional<std::string>();
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> readFile(const std::filesystem::path& path) {
  std::string bytes;
  if (auto status = readPath(path, bytes, nullptr); !status) return std::move(status).takeFailure();
  return bytes;
}

Status listFolder(const std::filesystem::path& folder, const std::function<Status(const DirEntry&)>& visit) {
  WIN32_FIND_DATAW data{};
  std::filesystem::path pattern = folder / L"*";
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return osFailure(ERROR_DIRECTORY);
    return osFailure(code);
  }
  for (;;) {
    std::wstring_view wide(data.cFileName);
    if (wide != L"." && wide != L"..") {
      auto strict = win::toUtf8(wide, true);
      std::string name = strict ? std::move(*strict) : win::toUtf8(wide, false).value_or(std::string());
      DirEntry entry;
      entry.name = name;
      entry.nameIsText = strict.has_value();
      entry.kind = kindOfAttributes(data.dwFileAttributes);
      Status status = visit(entry);
      if (!status) {
        ::FindClose(find);
        return status;
      }
    }
    if (!::FindNextFileW(find, &data)) {
      DWORD code = ::GetLastError();
      ::FindClose(find);
      if (code == ERROR_NO_MORE_FILES) return done();
      return osFailure(code);
    }
  }
}

// ---- FolderReader ------------------------------------------------------------------------

FolderReader::FolderReader(FolderReader&& other) noexcept : folder_(std::move(other.folder_)) {}
FolderReader& FolderReader::operator=(FolderReader&& other) noexcept {
  folder_ = std::move(other.folder_);
  return *this;
}
FolderReader::~FolderReader() = default;

bool FolderReader::isOpen() const noexcept { return !folder_.empty(); }

Result<FolderReader> FolderReader::open(const std::filesystem::path& folder) {
  FolderReader reader;
  reader.folder_ = folder;
  return reader;
}

Status FolderReader::read(std::string_view name, std::string& out) const {
  std::filesystem::path path = folder_ / pathFromUtf8(name);
  // Opened without following a reparse point, so that one is seen rather than read through.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastFailure();
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ::CloseHandle(file);
    return Failure{"link"};
  }
  Status status = readAll(file, out);
  ::CloseHandle(file);
  return status;
}

// ---- ReadFile ----------------------------------------------------------------------------

ReadFile::ReadFile(ReadFile&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (handle_) ::CloseHandle(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}
ReadFile::~ReadFile() {
  if (handle_) ::CloseHandle(handle_);
}

Result<ReadFile> ReadFile::open(const std::filesystem::path& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastFailure();
  ReadFile result;
  result.handle_ = file;
  return result;
}

Result<std::size_t> ReadFile::read(char* buffer, std::size_t size) {
  DWORD got = 0;
  DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(handle_, buffer, chunk, &got, nullptr)) return lastFailure();
  return static_cast<std::size_t>(got);
}

// ---- Writing -----------------------------------------------------------------------------

namespace {

Status makeFolders(const std::filesystem::path& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return done();
  DWORD code = ::GetLastError();
  if (code == ERROR_ALREADY_EXISTS) {
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return done();
    return osFailure(code);
  }
  if (code != ERROR_PATH_NOT_FOUND || folder.parent_path() == folder) return osFailure(code);
  if (fileStandsAbove(folder)) return osFailure(ERROR_DIRECTORY);
  if (auto status = makeFolders(folder.parent_path()); !status) return status;
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return done();
  return lastFailure();
}

}  // namespace

Status createFolders(const std::filesystem::path& folder) {
  DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return done();
  if (auto status = injectedFailure(FsStep::CreateFolder, folder); !status) return status;
  return makeFolders(folder);
}

WriteFile::WriteFile(WriteFile&& other) noexcept
    : path_(std::move(other.path_)), role_(other.role_), handle_(other.handle_) {
  other.handle_ = nullptr;
}
WriteFile& WriteFile::operator=(WriteFile&& other) noexcept {
  if (this != &other) {
    if (handle_) ::CloseHandle(handle_);
    path_ = std::move(other.path_);
    role_ = other.role_;
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}
WriteFile::~WriteFile() {
  if (handle_) ::CloseHandle(handle_);
}

Result<WriteFile> WriteFile::createTemp(const std::filesystem::path& folder) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (auto status = injectedFailure(FsStep::CreateTemp, folder); !status) return std::move(status).takeFailure();
  for (int attempt = 0;; ++attempt) {
    unsigned char random[6];
    randomBytes(random, sizeof random);
    std::wstring name = L".tmp";
    for (unsigned char r : random) name += static_cast<wchar_t>(kAlphabet[r % 62]);
    std::filesystem::path path = folder / name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      WriteFile result;
      result.path_ = std::move(path);
      result.role_ = Role::Temp;
      result.handle_ = file;
      return result;
    }
    DWORD code = ::GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt >= 1 << 16) return osFailure(code);
  }
}

Result<WriteFile> WriteFile::createNew(const std::filesystem::path& path, Role role) {
  FsStep step = role == Role::Version ? FsStep::CreateVersion : role == Role::Copy ? FsStep::CreateCopy : FsStep::CreateTemp;
  if (auto status = injectedFailure(step, path); !status) return std::move(status).takeFailure();
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastFailure();
  WriteFile result;
  result.path_ = path;
  result.role_ = role;
  result.handle_ = file;
  return result;
}

Status WriteFile::writeAll(std::string_view bytes) {
  FsStep step = role_ == Role::Version ? FsStep::WriteVersion : role_ == Role::Copy ? FsStep::WriteCopy : FsStep::WriteTemp;
  if (auto status = injectedFailure(step, path_); !status) return status;
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(handle_, bytes.data(), chunk, &put, nullptr)) return lastFailure();
    bytes.remove_prefix(put);
  }
  return done();
}

// Windows keeps no permission bits in the file itself worth carrying over; the read-only
// attribute of the replaced file refuses the save instead.
void WriteFile::takePermissionsOf(const std::filesystem::path&) noexcept {}

Status WriteFile::flush() {
  FsStep step = role_ == Role::Version ? FsStep::FlushVersion : FsStep::FlushTemp;
  if (auto status = injectedFailure(step, path_); !status) return status;
  if (!::FlushFileBuffers(handle_)) return lastFailure();
  return done();
}

Status WriteFile::close() {
  if (!handle_) return done();
  HANDLE handle = handle_;
  handle_ = nullptr;
  if (!::CloseHandle(handle)) return lastFailure();
  return done();
}

Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto status = injectedFailure(FsStep::Rename, to); !status) return status;
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return lastFailure();
  return done();
}

Status renameReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto status = injectedFailure(FsStep::Rename, to); !status) return status;
  // A read-only entry is never replaced. Windows refuses the rename with "Access is denied";
  // Wine (and some network file systems) let it through, so the attribute is checked first.
  DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return osFailure(ERROR_ACCESS_DENIED);
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return lastFailure();
  return done();
}

Status flushFolder(const std::filesystem::path& folder) {
  // NTFS journals the rename itself (and MOVEFILE_WRITE_THROUGH waits for it); folders cannot
  // be flushed on their own there.
  return injectedFailure(FsStep::FlushFolder, folder);
}

void removeQuietly(const std::filesystem::path& path) noexcept { ::DeleteFileW(path.c_str()); }

}  // namespace nolvara::platform

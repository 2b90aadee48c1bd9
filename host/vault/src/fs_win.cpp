// Windows implementation of the file-system seam (built only on Windows). Links are every
// reparse point: symbolic links, junctions and the rest.

#include "fault.hpp"
#include "fs.hpp"
#include "fs_shared.hpp"
#include "platform.hpp"
#include "win_util.hpp"

#include <algorithm>

namespace nolvara::platform {

using vault::done;
using detail::createStep;
using detail::randomTempName;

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


// Reads a whole open file that must be a regular file of at most kMaxReadBytes. A device, a
// pipe or a console is refused before anything is read.
Status readAll(HANDLE file, std::string& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK) return Failure{std::string(kNotRegularFile)};
  if (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return osFailure(ERROR_DIRECTORY);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return lastFailure();
  if (static_cast<std::uint64_t>(size.QuadPart) > kMaxReadBytes) return Failure{std::string(kTooLarge)};
  std::size_t known = static_cast<std::size_t>(size.QuadPart);
  out.resize(known + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) out.resize(std::min<std::size_t>(out.size() * 2, kMaxReadBytes + 1));
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - have, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, out.data() + have, chunk, &got, nullptr)) return lastFailure();
    if (got == 0) break;
    have += got;
    if (have > kMaxReadBytes) return Failure{std::string(kTooLarge)};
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
  // Only a regular file is copied: a folder or a device would leave an empty or endless copy.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
    bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    ::CloseHandle(file);
    return folder ? osFailure(ERROR_DIRECTORY) : Failure{std::string(kNotRegularFile)};
  }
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
    : path_(std::move(other.path_)), name_(std::move(other.name_)), role_(other.role_), handle_(other.handle_) {
  other.handle_ = nullptr;
}
WriteFile& WriteFile::operator=(WriteFile&& other) noexcept {
  if (this != &other) {
    if (handle_) ::CloseHandle(handle_);
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    role_ = other.role_;
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}
WriteFile::~WriteFile() {
  if (handle_) ::CloseHandle(handle_);
}

namespace {
// A new file under a fresh temporary name in the folder, open for writing.
struct NewTempFile {
  std::filesystem::path path;
  std::string name;
  HANDLE handle;
};

Result<NewTempFile> createUniqueTemp(const std::filesystem::path& folder) {
  for (int attempt = 0;; ++attempt) {
    std::string name = randomTempName();
    std::filesystem::path path = folder / pathFromUtf8(name);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return NewTempFile{std::move(path), std::move(name), file};
    DWORD code = ::GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt >= 1 << 16) return osFailure(code);
  }
}
}  // namespace

Result<WriteFile> WriteFile::createTemp(const std::filesystem::path& folder) {
  if (auto status = injectedFailure(FsStep::CreateTemp, folder); !status) return std::move(status).takeFailure();
  auto made = createUniqueTemp(folder);
  if (!made) return std::move(made).takeFailure();
  WriteFile result;
  result.path_ = std::move(made->path);
  result.name_ = std::move(made->name);
  result.role_ = Role::Temp;
  result.handle_ = made->handle;
  return result;
}

Result<WriteFile> WriteFile::createNew(const std::filesystem::path& path, Role role) {
  if (auto status = injectedFailure(createStep(role), path); !status) return std::move(status).takeFailure();
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastFailure();
  WriteFile result;
  result.path_ = path;
  result.name_ = pathToUtf8Lossy(path.filename());
  result.role_ = role;
  result.handle_ = file;
  return result;
}

Status WriteFile::writeAll(std::string_view bytes) {
  if (auto status = injectedFailure(detail::writeStep(role_), path_); !status) return status;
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
  if (auto status = injectedFailure(detail::flushStep(role_), path_); !status) return status;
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

// ---- Folder ------------------------------------------------------------------------------
//
// Windows has no openat: a folder is held by a handle opened without following a reparse
// point (FILE_FLAG_OPEN_REPARSE_POINT, and a reparse point is refused) and WITHOUT delete
// sharing, so that while a command works in it nobody can rename it, remove it or put a link
// in its place; every name below it therefore still leads to the folder the handle holds.
// Before each rename the handle's final path is compared with the path it was reached by.

namespace {

// Other programs may read and write in the folder, but not rename or remove it meanwhile.
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::wstring finalPathOf(HANDLE handle) {
  std::wstring buffer(512, L'\0');
  for (;;) {
    DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::wstring();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length + 1);
  }
}

struct OpenedFolder {
  HANDLE handle = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info{};
};

// Opens a folder handle; `noFollow` opens a reparse point itself instead of its target.
Result<OpenedFolder> openFolderHandle(const std::filesystem::path& path, bool noFollow, bool* notFound = nullptr) {
  OpenedFolder opened;
  opened.handle = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareNoDelete,
                                nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (opened.handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (notFound) *notFound = win::isNotFound(code);
    return osFailure(code);
  }
  if (!::GetFileInformationByHandle(opened.handle, &opened.info)) {
    DWORD code = ::GetLastError();
    ::CloseHandle(opened.handle);
    return osFailure(code);
  }
  return opened;
}

FolderIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FolderIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

bool isReadOnly(const std::filesystem::path& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

// Marks an open file for removal when its handle closes.
bool removeByHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// A regular file opened for reading by name, not through a reparse point.
Result<HANDLE> openFileNoFollow(const std::filesystem::path& path, DWORD access, DWORD share, bool* notFound = nullptr) {
  HANDLE file = ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (notFound) *notFound = win::isNotFound(code);
    return osFailure(code);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ::CloseHandle(file);
    return Failure{"link"};
  }
  return file;
}

}  // namespace

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)), identity_(other.identity_), handle_(other.handle_),
      finalPath_(std::move(other.finalPath_)) {
  other.handle_ = nullptr;
}
Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (handle_) ::CloseHandle(handle_);
    path_ = std::move(other.path_);
    identity_ = other.identity_;
    handle_ = other.handle_;
    finalPath_ = std::move(other.finalPath_);
    other.handle_ = nullptr;
  }
  return *this;
}
Folder::~Folder() {
  if (handle_) ::CloseHandle(handle_);
}
bool Folder::isOpen() const noexcept { return handle_ != nullptr; }

Result<Folder> Folder::duplicate() const {
  HANDLE copy = nullptr;
  HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, static_cast<HANDLE>(handle_), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return lastFailure();
  Folder folder;
  folder.handle_ = copy;
  folder.path_ = path_;
  folder.identity_ = identity_;
  folder.finalPath_ = finalPath_;
  return folder;
}

Result<Folder> Folder::openRoot(const std::filesystem::path& root) {
  if (const Folder* checked = CommandRoot::current(); checked && checked->path() == root) return checked->duplicate();
  auto opened = openFolderHandle(root, false);
  if (!opened) return std::move(opened).takeFailure();
  Folder folder;
  folder.handle_ = opened->handle;
  folder.path_ = root;
  folder.identity_ = identityOf(opened->info);
  folder.finalPath_ = finalPathOf(opened->handle);
  return folder;
}

Result<std::optional<Folder>> Folder::child(std::string_view name) const {
  std::filesystem::path path = path_ / pathFromUtf8(name);
  bool notFound = false;
  auto opened = openFolderHandle(path, true, &notFound);
  if (!opened) {
    if (notFound) return std::optional<Folder>();
    return std::move(opened).takeFailure();
  }
  if (opened->info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    ::CloseHandle(opened->handle);
    return Failure{"link"};
  }
  if (!(opened->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(opened->handle);
    return osFailure(ERROR_DIRECTORY);
  }
  Folder folder;
  folder.handle_ = opened->handle;
  folder.path_ = std::move(path);
  folder.identity_ = identityOf(opened->info);
  folder.finalPath_ = finalPathOf(opened->handle);
  return std::optional<Folder>(std::move(folder));
}

Result<Folder> Folder::makeChild(std::string_view name) const {
  auto existing = child(name);
  if (!existing) return std::move(existing).takeFailure();
  if (*existing) return std::move(**existing);
  std::filesystem::path joined = path_ / pathFromUtf8(name);
  if (auto status = injectedFailure(FsStep::CreateFolder, joined); !status) return std::move(status).takeFailure();
  if (!::CreateDirectoryW(joined.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return lastFailure();
  if (auto flushed = flush(); !flushed) return std::move(flushed).takeFailure();
  auto made = child(name);
  if (!made) return std::move(made).takeFailure();
  if (!*made) return osFailure(ERROR_FILE_NOT_FOUND);
  return std::move(**made);
}

Result<NodeKind> Folder::lookup(std::string_view name) const { return lookupNoFollow(path_ / pathFromUtf8(name)); }

Status Folder::read(std::string_view name, std::string& out) const {
  auto file = openFileNoFollow(path_ / pathFromUtf8(name), GENERIC_READ, kShareAll);
  if (!file) return std::move(file).takeFailure();
  Status status = readAll(*file, out);
  ::CloseHandle(*file);
  return status;
}

Result<std::optional<std::string>> Folder::readIfExists(std::string_view name) const {
  bool notFound = false;
  auto file = openFileNoFollow(path_ / pathFromUtf8(name), GENERIC_READ, kShareAll, &notFound);
  if (!file) {
    if (notFound) return std::optional<std::string>();
    return std::move(file).takeFailure();
  }
  std::string bytes;
  Status status = readAll(*file, bytes);
  ::CloseHandle(*file);
  if (!status) return std::move(status).takeFailure();
  return std::optional<std::string>(std::move(bytes));
}

Status Folder::list(const std::function<Status(const DirEntry&)>& visit) const { return listFolder(path_, visit); }

Result<WriteFile> Folder::createTemp(WriteFile::Role role) const {
  if (auto status = injectedFailure(createStep(role), path_); !status) return std::move(status).takeFailure();
  auto made = createUniqueTemp(path_);
  if (!made) return std::move(made).takeFailure();
  WriteFile result;
  result.path_ = std::move(made->path);
  result.name_ = std::move(made->name);
  result.role_ = role;
  result.handle_ = made->handle;
  return result;
}

// Windows keeps no permission bits worth carrying over; a read-only file refuses the save.
void Folder::copyPermissions(WriteFile&, std::string_view) const noexcept {}

Status Folder::checkFinalPath() const {
  if (finalPath_.empty()) return done();
  std::wstring now = finalPathOf(static_cast<HANDLE>(handle_));
  if (now.empty()) return lastFailure();
  if (::CompareStringOrdinal(now.data(), static_cast<int>(now.size()), finalPath_.data(),
                             static_cast<int>(finalPath_.size()), TRUE) != CSTR_EQUAL)
    return Failure{"link"};
  return done();
}

Status Folder::renameNoReplace(std::string_view from, std::string_view to, FsStep step) const {
  std::filesystem::path target = path_ / pathFromUtf8(to);
  if (auto status = injectedFailure(step, target); !status) return status;
  if (auto status = checkFinalPath(); !status) return status;
  if (!::MoveFileExW((path_ / pathFromUtf8(from)).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return lastFailure();
  return done();
}

Status Folder::renameReplace(std::string_view from, std::string_view to) const {
  std::filesystem::path target = path_ / pathFromUtf8(to);
  if (auto status = injectedFailure(FsStep::Rename, target); !status) return status;
  if (auto status = checkFinalPath(); !status) return status;
  if (isReadOnly(target)) return osFailure(ERROR_ACCESS_DENIED);
  if (!::MoveFileExW((path_ / pathFromUtf8(from)).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return lastFailure();
  return done();
}

// Windows has no atomic exchange (ReplaceFileW moves the replaced file aside and then the
// replacement in, and under Wine a file created between the two is overwritten). The swap is
// made of three renames that never replace anything: `to` aside to a backup name, `from` to
// `to`, the backup to `from`. A file another program creates under `to` in the moment between
// makes the second rename fail instead of being overwritten: then nothing of ours took its
// place, the displaced file stays under the backup name (never a temporary name, so the
// clean-up leaves it) and the answer is Missing, which the write reports as a conflict.
Result<Folder::Exchange> Folder::exchange(std::string_view from, std::string_view to) const {
  const std::filesystem::path source = path_ / pathFromUtf8(from);
  const std::filesystem::path target = path_ / pathFromUtf8(to);
  if (auto status = injectedFailure(FsStep::Rename, target); !status) return std::move(status).takeFailure();
  if (auto status = checkFinalPath(); !status) return std::move(status).takeFailure();
  if (isReadOnly(target)) return osFailure(ERROR_ACCESS_DENIED);
  const std::filesystem::path backup = path_ / pathFromUtf8(std::string(from) + "-displaced");
  if (!::MoveFileExW(target.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DWORD code = ::GetLastError();
    if (win::isNotFound(code)) return Exchange::Missing;
    return osFailure(code);
  }
  if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DWORD code = ::GetLastError();
    // Nothing came in meanwhile: put the displaced file back (never over anything).
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
      ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
      return osFailure(code);
    }
    return Exchange::Missing;
  }
  if (!::MoveFileExW(backup.c_str(), source.c_str(), MOVEFILE_WRITE_THROUGH)) return lastFailure();
  return Exchange::Done;
}

bool Folder::removeIfUnchanged(std::string_view name, std::string_view expected) const {
  // Shared for reading only: the open fails while another program has the file open for
  // writing, and nobody can open it for writing while it is compared and removed.
  auto file = openFileNoFollow(path_ / pathFromUtf8(name), GENERIC_READ | DELETE, FILE_SHARE_READ);
  if (!file) return false;
  std::string bytes;
  bool removed = readAll(*file, bytes).ok() && bytes == expected && removeByHandle(*file);
  ::CloseHandle(*file);
  return removed;
}

Status Folder::remove(std::string_view name) const {
  if (!::DeleteFileW((path_ / pathFromUtf8(name)).c_str())) return lastFailure();
  return done();
}

bool Folder::removeIfOlder(std::string_view name, long long before) const noexcept {
  HANDLE file = ::CreateFileW((path_ / pathFromUtf8(name)).c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool removed = false;
  if (::GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    // FILETIME counts 100 ns steps since 1601.
    ULARGE_INTEGER written;
    written.LowPart = info.ftLastWriteTime.dwLowDateTime;
    written.HighPart = info.ftLastWriteTime.dwHighDateTime;
    long long seconds = static_cast<long long>(written.QuadPart / 10000000ULL) - 11644473600LL;
    if (seconds < before) removed = removeByHandle(file);
  }
  ::CloseHandle(file);
  return removed;
}

Status Folder::flush() const {
  // As for flushFolder: NTFS journals the folder's entries, and the renames write through.
  return injectedFailure(FsStep::FlushFolder, path_);
}

}  // namespace nolvara::platform

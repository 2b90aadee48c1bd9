// Linux implementation of the file-system seam.

#include "fault.hpp"
#include "fs.hpp"
#include "fs_shared.hpp"
#include "platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nolvara::platform {

using vault::done;
using detail::createStep;
using detail::randomTempName;

namespace {

// A named pipe under a file's name would make a blocking open wait for a writer, holding the
// journal lock (and, for `history`, the window's thread) for good. O_NONBLOCK lets such an
// open return at once; it changes nothing for regular files.
constexpr int kOpenForReading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

Failure osFailure(int code) { return Failure{osErrorText(code)}; }
Failure lastFailure() { return osFailure(errno); }

NodeKind kindOfMode(mode_t mode) {
  if (S_ISLNK(mode)) return NodeKind::Link;
  if (S_ISDIR(mode)) return NodeKind::Folder;
  if (S_ISREG(mode)) return NodeKind::File;
  return NodeKind::Other;
}

// Reads everything from fd into out, at most kMaxReadBytes. `known` is the size fstat gave:
// asking for one byte more than that ends the common case in a single read, since a short
// read of a regular file means its end; a file that grew meanwhile is read on to its end, or
// to the limit.
Status readAll(int fd, std::string& out, std::size_t known) {
  out.resize(known + 1);
  std::size_t have = 0;
  for (;;) {
    ssize_t got = ::read(fd, out.data() + have, out.size() - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      return lastFailure();
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (have > kMaxReadBytes) return Failure{std::string(kTooLarge)};
    if (have == known && have < out.size()) break;
    if (have == out.size()) out.resize(std::min<std::size_t>(out.size() * 2, kMaxReadBytes + 1));
  }
  out.resize(have);
  return done();
}

// Reads a whole open file that must be a regular file of at most kMaxReadBytes; closes it.
// A device node or a pipe is refused before anything is read.
Status readAndClose(int fd, std::string& out) {
  struct stat st {};
  Status status = done();
  if (::fstat(fd, &st) != 0) {
    status = lastFailure();
  } else if (S_ISDIR(st.st_mode)) {
    status = osFailure(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    status = Failure{std::string(kNotRegularFile)};
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) {
    status = Failure{std::string(kTooLarge)};
  } else {
    status = readAll(fd, out, static_cast<std::size_t>(st.st_size));
  }
  ::close(fd);
  return status;
}

// A one-segment name as a C string, without a heap allocation for the usual short names.
class CName {
 public:
  explicit CName(std::string_view name) {
    if (name.size() < sizeof stack_) {
      std::memcpy(stack_, name.data(), name.size());
      stack_[name.size()] = '\0';
      ptr_ = stack_;
    } else {
      heap_.assign(name);
      ptr_ = heap_.c_str();
    }
  }
  const char* c_str() const { return ptr_; }

 private:
  char stack_[256];
  std::string heap_;
  const char* ptr_;
};

// Visits every entry of an open listing but "." and ".."; closes it. A visit that fails ends
// the listing with its failure.
Status listAndClose(DIR* dir, const std::function<Status(const DirEntry&)>& visit) {
  for (;;) {
    errno = 0;
    struct dirent* item = ::readdir(dir);
    if (!item) {
      int code = errno;
      ::closedir(dir);
      if (code != 0) return osFailure(code);
      return done();
    }
    std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    entry.nameIsText = isValidUtf8(name);
    switch (item->d_type) {
      case DT_REG: entry.kind = NodeKind::File; break;
      case DT_DIR: entry.kind = NodeKind::Folder; break;
      case DT_LNK: entry.kind = NodeKind::Link; break;
      case DT_UNKNOWN: {
        // Some file systems leave the type out of the listing; ask without following links.
        struct stat st {};
        if (::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          int code = errno;
          ::closedir(dir);
          return osFailure(code);
        }
        entry.kind = kindOfMode(st.st_mode);
        break;
      }
      default: entry.kind = NodeKind::Other; break;
    }
    Status status = visit(entry);
    if (!status) {
      ::closedir(dir);
      return status;
    }
  }
}

// Reads the regular file `name` in the open folder dirFd without following a link.
Status readNoFollow(int dirFd, std::string_view name, std::string& out) {
  int fd = ::openat(dirFd, CName(name).c_str(), kOpenForReading | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ELOOP) return Failure{"link"};
    return lastFailure();
  }
  return readAndClose(fd, out);
}

Status injectedFailure(FsStep step, const std::filesystem::path& path) {
  if (auto code = detail::injected(step, path)) return osFailure(*code);
  return done();
}

}  // namespace

Result<NodeKind> lookupNoFollow(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return NodeKind::Missing;
    return lastFailure();
  }
  return kindOfMode(st.st_mode);
}

Result<NodeKind> lookupFollow(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return NodeKind::Missing;
    return lastFailure();
  }
  return kindOfMode(st.st_mode);
}

Result<std::optional<std::string>> readFileIfExists(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), kOpenForReading);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return lastFailure();
  }
  std::string bytes;
  if (auto status = readAndClose(fd, bytes); !status) return std::move(status).takeFailure();
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> readFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), kOpenForReading);
  if (fd < 0) return lastFailure();
  std::string bytes;
  if (auto status = readAndClose(fd, bytes); !status) return std::move(status).takeFailure();
  return bytes;
}

Status listFolder(const std::filesystem::path& folder, const std::function<Status(const DirEntry&)>& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return lastFailure();
  return listAndClose(dir, visit);
}

// ---- FolderReader ------------------------------------------------------------------------

FolderReader::FolderReader(FolderReader&& other) noexcept : folder_(std::move(other.folder_)), fd_(other.fd_) {
  other.fd_ = -1;
}
FolderReader& FolderReader::operator=(FolderReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    folder_ = std::move(other.folder_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
FolderReader::~FolderReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderReader::isOpen() const noexcept { return fd_ >= 0; }

Result<FolderReader> FolderReader::open(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastFailure();
  FolderReader reader;
  reader.folder_ = folder;
  reader.fd_ = fd;
  return reader;
}

Status FolderReader::read(std::string_view name, std::string& out) const { return readNoFollow(fd_, name, out); }

// ---- ReadFile ----------------------------------------------------------------------------

ReadFile::ReadFile(ReadFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<ReadFile> ReadFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), kOpenForReading);
  if (fd < 0) return lastFailure();
  // Only a regular file is copied: a folder or a device would leave an empty or endless copy.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int code = errno;
    bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder) return osFailure(EISDIR);
    if (st.st_mode == 0) return osFailure(code);
    return Failure{std::string(kNotRegularFile)};
  }
  ReadFile file;
  file.fd_ = fd;
  return file;
}

Result<std::size_t> ReadFile::read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return lastFailure();
  }
}

// ---- Writing -----------------------------------------------------------------------------

namespace {

// Forces a folder's entries to the device.
Status syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastFailure();
  if (::fsync(fd) != 0) {
    int code = errno;
    ::close(fd);
    return osFailure(code);
  }
  ::close(fd);
  return done();
}

// mkdir -p; fsyncs the parent of every folder it creates, so a new folder survives a crash.
Status makeFolders(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) {
    return folder.has_parent_path() ? syncFolder(folder.parent_path()) : done();
  }
  int code = errno;
  if (code == EEXIST) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return done();
    return osFailure(code);
  }
  if (code != ENOENT || !folder.has_parent_path() || folder.parent_path() == folder) return osFailure(code);
  if (auto status = makeFolders(folder.parent_path()); !status) return status;
  if (::mkdir(folder.c_str(), 0777) != 0) {
    code = errno;
    struct stat st {};
    if (code == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return done();
    return osFailure(code);
  }
  return syncFolder(folder.parent_path());
}

}  // namespace

Status createFolders(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return done();
  if (auto status = injectedFailure(FsStep::CreateFolder, folder); !status) return status;
  return makeFolders(folder);
}

WriteFile::WriteFile(WriteFile&& other) noexcept
    : path_(std::move(other.path_)), name_(std::move(other.name_)), role_(other.role_), fd_(other.fd_) {
  other.fd_ = -1;
}
WriteFile& WriteFile::operator=(WriteFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    role_ = other.role_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
WriteFile::~WriteFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<WriteFile> WriteFile::createTemp(const std::filesystem::path& folder) {
  if (auto status = injectedFailure(FsStep::CreateTemp, folder); !status) return std::move(status).takeFailure();
  for (int attempt = 0;; ++attempt) {
    std::string name = randomTempName();
    std::filesystem::path path = folder / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      WriteFile file;
      file.path_ = std::move(path);
      file.name_ = std::move(name);
      file.role_ = Role::Temp;
      file.fd_ = fd;
      return file;
    }
    if (errno != EEXIST || attempt >= 1 << 16) return lastFailure();
  }
}

Result<WriteFile> WriteFile::createNew(const std::filesystem::path& path, Role role) {
  if (auto status = injectedFailure(createStep(role), path); !status) return std::move(status).takeFailure();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return lastFailure();
  WriteFile file;
  file.path_ = path;
  file.name_ = path.filename().native();
  file.role_ = role;
  file.fd_ = fd;
  return file;
}

void WriteFile::takePermissionsOf(const std::filesystem::path& replaced) noexcept {
  struct stat st {};
  if (fd_ < 0 || ::lstat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  (void)::fchmod(fd_, st.st_mode & 07777);
}

Status WriteFile::writeAll(std::string_view bytes) {
  if (auto status = injectedFailure(detail::writeStep(role_), path_); !status) return status;
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return lastFailure();
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return done();
}

Status WriteFile::flush() {
  if (auto status = injectedFailure(detail::flushStep(role_), path_); !status) return status;
  // fdatasync writes the data and the size, which is all a later read depends on.
  if (::fdatasync(fd_) != 0) return lastFailure();
  return done();
}

Status WriteFile::close() {
  if (fd_ < 0) return done();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return lastFailure();
  return done();
}

Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto status = injectedFailure(FsStep::Rename, to); !status) return status;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return done();
  int code = errno;
  if (code != EINVAL && code != ENOSYS && code != ENOTSUP) return osFailure(code);
  // The file system cannot rename without replacing: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return lastFailure();
  ::unlink(from.c_str());
  return done();
}

Status renameReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto status = injectedFailure(FsStep::Rename, to); !status) return status;
  // A read-only entry file is not replaced (the rename on Windows refuses it too).
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return osFailure(EACCES);
  if (::rename(from.c_str(), to.c_str()) != 0) return lastFailure();
  return done();
}

Status flushFolder(const std::filesystem::path& folder) {
  if (auto status = injectedFailure(FsStep::FlushFolder, folder); !status) return status;
  return syncFolder(folder);
}

void removeQuietly(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

// ---- Folder ------------------------------------------------------------------------------

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// The device and inode of an open folder; closes fd when they cannot be asked.
Result<FolderIdentity> identityOrClose(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int code = errno;
    ::close(fd);
    return osFailure(code);
  }
  return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

bool isReadOnlyFile(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

}  // namespace

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)), identity_(other.identity_), fd_(other.fd_) {
  other.fd_ = -1;
}
Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    identity_ = other.identity_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}
bool Folder::isOpen() const noexcept { return fd_ >= 0; }

Result<Folder> Folder::duplicate() const {
  int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return lastFailure();
  Folder copy;
  copy.fd_ = fd;
  copy.path_ = path_;
  copy.identity_ = identity_;
  return copy;
}

Result<Folder> Folder::openRoot(const std::filesystem::path& root) {
  if (const Folder* checked = CommandRoot::current(); checked && checked->path() == root) return checked->duplicate();
  int fd = ::open(root.c_str(), kOpenFolder);
  if (fd < 0) return lastFailure();
  auto identity = identityOrClose(fd);
  if (!identity) return std::move(identity).takeFailure();
  Folder folder;
  folder.fd_ = fd;
  folder.path_ = root;
  folder.identity_ = *identity;
  return folder;
}

Result<std::optional<Folder>> Folder::child(std::string_view name) const {
  CName cname(name);
  int fd = ::openat(fd_, cname.c_str(), kOpenFolder | O_NOFOLLOW);
  if (fd < 0) {
    int code = errno;
    if (code == ENOENT) return std::optional<Folder>();
    // O_NOFOLLOW | O_DIRECTORY on a link gives ELOOP, or ENOTDIR on some kernels: ask.
    if (code == ELOOP || code == ENOTDIR) {
      struct stat st {};
      if (::fstatat(fd_, cname.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return Failure{"link"};
      if (code == ELOOP) return Failure{"link"};
    }
    return osFailure(code);
  }
  auto identity = identityOrClose(fd);
  if (!identity) return std::move(identity).takeFailure();
  Folder folder;
  folder.fd_ = fd;
  folder.path_ = path_ / std::filesystem::path(std::string(name));
  folder.identity_ = *identity;
  return std::optional<Folder>(std::move(folder));
}

Result<Folder> Folder::makeChild(std::string_view name) const {
  auto existing = child(name);
  if (!existing) return std::move(existing).takeFailure();
  if (*existing) return std::move(**existing);
  std::filesystem::path joined = path_ / std::filesystem::path(std::string(name));
  if (auto status = injectedFailure(FsStep::CreateFolder, joined); !status) return std::move(status).takeFailure();
  if (::mkdirat(fd_, CName(name).c_str(), 0777) != 0 && errno != EEXIST) return lastFailure();
  // The new folder's name must survive a crash as well as what goes into it.
  if (auto flushed = flush(); !flushed) return std::move(flushed).takeFailure();
  auto made = child(name);
  if (!made) return std::move(made).takeFailure();
  if (!*made) return osFailure(ENOENT);  // removed again at once by someone else
  return std::move(**made);
}

Result<NodeKind> Folder::lookup(std::string_view name) const {
  struct stat st {};
  if (::fstatat(fd_, CName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return NodeKind::Missing;
    return lastFailure();
  }
  return kindOfMode(st.st_mode);
}

Status Folder::read(std::string_view name, std::string& out) const { return readNoFollow(fd_, name, out); }

Result<std::optional<std::string>> Folder::readIfExists(std::string_view name) const {
  int fd = ::openat(fd_, CName(name).c_str(), kOpenForReading | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    if (errno == ELOOP) return Failure{"link"};
    return lastFailure();
  }
  std::string bytes;
  if (auto status = readAndClose(fd, bytes); !status) return std::move(status).takeFailure();
  return std::optional<std::string>(std::move(bytes));
}

Status Folder::list(const std::function<Status(const DirEntry&)>& visit) const {
  // fdopendir takes the descriptor over: give it a copy opened afresh on the same folder.
  int fd = ::openat(fd_, ".", kOpenFolder);
  if (fd < 0) return lastFailure();
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int code = errno;
    ::close(fd);
    return osFailure(code);
  }
  return listAndClose(dir, visit);
}

Result<WriteFile> Folder::createTemp(WriteFile::Role role) const {
  if (auto status = injectedFailure(createStep(role), path_); !status) return std::move(status).takeFailure();
  for (int attempt = 0;; ++attempt) {
    std::string name = randomTempName();
    int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      WriteFile file;
      file.path_ = path_ / name;
      file.name_ = std::move(name);
      file.role_ = role;
      file.fd_ = fd;
      return file;
    }
    if (errno != EEXIST || attempt >= 1 << 16) return lastFailure();
  }
}

void Folder::copyPermissions(WriteFile& file, std::string_view name) const noexcept {
  struct stat st {};
  if (file.fd_ < 0 || ::fstatat(fd_, CName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return;
  (void)::fchmod(file.fd_, st.st_mode & 07777);
}

Status Folder::renameNoReplace(std::string_view from, std::string_view to, FsStep step) const {
  CName cfrom(from), cto(to);
  if (auto status = injectedFailure(step, path_ / std::filesystem::path(std::string(to))); !status) return status;
  if (::renameat2(fd_, cfrom.c_str(), fd_, cto.c_str(), RENAME_NOREPLACE) == 0) return done();
  int code = errno;
  if (code != EINVAL && code != ENOSYS && code != ENOTSUP) return osFailure(code);
  // The file system cannot rename without replacing: a hard link fails when the name is taken.
  if (::linkat(fd_, cfrom.c_str(), fd_, cto.c_str(), 0) != 0) return lastFailure();
  ::unlinkat(fd_, cfrom.c_str(), 0);
  return done();
}

Status Folder::renameReplace(std::string_view from, std::string_view to) const {
  CName cfrom(from), cto(to);
  if (auto status = injectedFailure(FsStep::Rename, path_ / std::filesystem::path(std::string(to))); !status)
    return status;
  if (isReadOnlyFile(fd_, cto.c_str())) return osFailure(EACCES);
  if (::renameat(fd_, cfrom.c_str(), fd_, cto.c_str()) != 0) return lastFailure();
  return done();
}

Result<Folder::Exchange> Folder::exchange(std::string_view from, std::string_view to) const {
  CName cfrom(from), cto(to);
  if (auto status = injectedFailure(FsStep::Rename, path_ / std::filesystem::path(std::string(to))); !status)
    return std::move(status).takeFailure();
  if (isReadOnlyFile(fd_, cto.c_str())) return osFailure(EACCES);
  if (::renameat2(fd_, cfrom.c_str(), fd_, cto.c_str(), RENAME_EXCHANGE) == 0) return Exchange::Done;
  int code = errno;
  if (code == ENOENT) return Exchange::Missing;
  if (code == EINVAL || code == ENOSYS || code == ENOTSUP) return Exchange::Unsupported;
  return osFailure(code);
}

namespace {
// A broken lease is announced with SIGIO, whose default action ends the process. Nothing in
// this program uses SIGIO, so a default disposition is turned into "ignore" once, before the
// first lease is taken: another program opening a displaced file for writing while it is being
// compared must not end the program.
void ignoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO)) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGIO, &ignore, nullptr);
    }
  });
}
}  // namespace

bool Folder::removeIfUnchanged(std::string_view name, std::string_view expected) const {
  ignoreLeaseBreakSignal();
  CName cname(name);
  int fd = ::openat(fd_, cname.c_str(), kOpenForReading | O_NOFOLLOW);
  if (fd < 0) return false;
  // A program that opened the file before it was displaced may still be writing into it: the
  // lease is refused (EAGAIN) while anyone holds it open for writing.
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN) {
    ::close(fd);
    return false;
  }
  std::string bytes;
  int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // readAndClose closes its descriptor; the lease stays
  if (dup < 0) {
    ::close(fd);
    return false;
  }
  bool same = readAndClose(dup, bytes).ok() && bytes == expected;
  bool removed = same && ::unlinkat(fd_, cname.c_str(), 0) == 0;
  (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  return removed;
}

Status Folder::remove(std::string_view name) const {
  if (::unlinkat(fd_, CName(name).c_str(), 0) != 0) return lastFailure();
  return done();
}

bool Folder::removeIfOlder(std::string_view name, long long before) const noexcept {
  CName cname(name);
  struct stat st {};
  if (::fstatat(fd_, cname.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<long long>(st.st_mtim.tv_sec) >= before) return false;
  return ::unlinkat(fd_, cname.c_str(), 0) == 0;
}

Status Folder::flush() const {
  if (auto status = injectedFailure(FsStep::FlushFolder, path_); !status) return status;
  if (::fsync(fd_) != 0) return lastFailure();
  return done();
}

}  // namespace nolvara::platform

// Linux implementation of the platform layer.

#include "platform.hpp"
#include "text.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace nolvara::platform {

std::string osErrorText(int code) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be into the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  std::string text(message);
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

std::string lastOsErrorText() { return osErrorText(errno); }

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::optional<std::string> pathToUtf8(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (!isValidUtf8(native)) return std::nullopt;
  return native;
}

std::string pathToUtf8Lossy(const std::filesystem::path& path) { return vault::text::lossyUtf8(path.native()); }

void randomBytes(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    ssize_t got = ::getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
}

namespace {
const EVP_MD* sha256Md() {
  static const EVP_MD* md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  return md;
}
}  // namespace

void sha256HexInto(std::string_view bytes, char out[64]) noexcept {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256Md(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
}

std::string sha256Hex(std::string_view bytes) {
  std::string hex(64, '0');
  sha256HexInto(bytes, hex.data());
  return hex;
}

// ---- Folders -----------------------------------------------------------------------------

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : identity_(other.identity_), fd_(other.fd_) {
  other.fd_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    identity_ = other.identity_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderHandle::isOpen() const noexcept { return fd_ >= 0; }

Result<FolderHandle> FolderHandle::open(const std::filesystem::path& folder) {
  // O_PATH needs no access right on the folder and keeps nobody from renaming or removing it.
  int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure{lastOsErrorText()};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int code = errno;
    ::close(fd);
    return Failure{osErrorText(code)};
  }
  FolderHandle handle;
  handle.fd_ = fd;
  handle.identity_ = FolderIdentity{static_cast<std::uint64_t>(st.st_dev),
                                    static_cast<std::uint64_t>(st.st_ino), true};
  return handle;
}

Result<FolderIdentity> folderIdentity(const std::filesystem::path& folder) {
  auto handle = FolderHandle::open(folder);
  if (!handle) return std::move(handle).takeFailure();
  return handle->identity();
}

Result<std::filesystem::path> canonicalPath(const std::filesystem::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return Failure{lastOsErrorText()};
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

bool isExistingFolder(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- The local rule ----------------------------------------------------------------------

namespace {

// Network and cluster file systems, by their mount-table type ("fuse." subtypes included).
bool isNetworkType(std::string_view type) {
  static constexpr std::string_view kNetwork[] = {
      "nfs",    "nfs4",      "cifs",   "smb3",    "smbfs",  "smb2",   "ncpfs", "ncp",
      "9p",     "afs",       "ceph",   "glusterfs", "lustre", "coda", "orangefs", "pvfs2",
      "beegfs", "gpfs",      "davfs",  "sshfs",
  };
  static constexpr std::string_view kFuseNetwork[] = {
      "sshfs",  "glusterfs", "ceph",   "cephfs",  "s3fs",   "rclone", "davfs2", "gcsfuse",
      "goofys", "smbnetfs",  "curlftpfs", "httpfs", "httpdirfs", "gvfsd-fuse", "ftpfs",
      "nfs",    "moosefs",   "mfs",    "lizardfs", "juicefs", "seaweedfs", "blobfuse",
      "blobfuse2", "onedriver", "google-drive-ocamlfuse", "mountpoint-s3", "wdfs",
  };
  for (auto name : kNetwork)
    if (type == name) return true;
  for (std::string_view prefix : {std::string_view("fuse."), std::string_view("fuseblk.")}) {
    if (type.substr(0, prefix.size()) == prefix) {
      std::string_view sub = type.substr(prefix.size());
      for (auto name : kFuseNetwork)
        if (sub == name) return true;
    }
  }
  return false;
}

// Pseudo file systems whose folders are devices or kernel views, never a journal.
bool isDeviceType(std::string_view type) {
  static constexpr std::string_view kDevice[] = {
      "proc",   "sysfs",    "devtmpfs", "devpts", "debugfs", "tracefs", "securityfs",
      "cgroup", "cgroup2",  "configfs", "bpf",    "pstore",  "efivarfs", "mqueue",
      "hugetlbfs", "binfmt_misc", "fusectl", "autofs", "rpc_pipefs", "nfsd",
  };
  for (auto name : kDevice)
    if (type == name) return true;
  return false;
}

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo.
std::string unescapeMountField(std::string_view field) {
  auto isOct = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && isOct(field[i + 1]) && isOct(field[i + 2]) &&
        isOct(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

// True when mountPoint is the path itself or one of its ancestors (component-wise).
bool covers(std::string_view mountPoint, std::string_view path) {
  if (mountPoint == "/") return true;
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

bool underDevicePath(std::string_view path) {
  for (std::string_view top : {std::string_view("/dev"), std::string_view("/proc"), std::string_view("/sys")})
    if (covers(top, path)) return true;
  return false;
}

}  // namespace

bool isLocalByMountInfo(std::string_view canonicalPath, std::string_view mountInfo) {
  if (underDevicePath(canonicalPath)) return false;
  // The mount that holds the path is the last one listed with the longest covering mount point.
  std::size_t bestLength = 0;
  bool found = false;
  std::string bestType;
  std::string bestSource;
  std::size_t pos = 0;
  while (pos < mountInfo.size()) {
    std::size_t end = mountInfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountInfo.size();
    std::string_view line = mountInfo.substr(pos, end - pos);
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> fields;
    std::size_t f = 0;
    while (f < line.size()) {
      std::size_t space = line.find(' ', f);
      if (space == std::string_view::npos) space = line.size();
      if (space > f) fields.push_back(line.substr(f, space - f));
      f = space + 1;
    }
    if (fields.size() < 7) continue;
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 1 >= fields.size()) continue;  // no type after the separator
    std::string mountPoint = unescapeMountField(fields[4]);
    if (!covers(mountPoint, canonicalPath)) continue;
    if (!found || mountPoint.size() >= bestLength) {
      found = true;
      bestLength = mountPoint.size();
      bestType = std::string(fields[dash + 1]);
      bestSource = dash + 2 < fields.size() ? unescapeMountField(fields[dash + 2]) : std::string();
    }
  }
  if (!found) return true;
  if (isNetworkType(bestType) || isDeviceType(bestType)) return false;
  // A network share mounted under a type we do not know still names its server.
  if (bestSource.rfind("//", 0) == 0) return false;
  return true;
}

Status checkLocal(const std::filesystem::path& canonical) {
  const std::string& path = canonical.native();
  if (underDevicePath(path)) return Failure{"local"};
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  if (!in) return vault::done();  // no mount table to go by: nothing says it is remote
  std::stringstream content;
  content << in.rdbuf();
  if (!isLocalByMountInfo(path, content.str())) return Failure{"local"};
  return vault::done();
}

Result<std::filesystem::path> localDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share";
  return Failure{"no local data folder: neither XDG_DATA_HOME nor HOME is set"};
}

}  // namespace nolvara::platform

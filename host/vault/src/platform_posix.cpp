// Linux implementation of the platform layer.

#include "digest.hpp"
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

// Carries out the platform layer with Linux system calls, OpenSSL and the mount table in /proc.
// Functions that return a Result turn a failed system call into a Failure whose text is built from
// errno, while randomBytes throws. A folder's identity comes from FolderHandle::open, which ties
// an open descriptor to the device and inode numbers read through it; folderIdentity uses such a
// handle for a single call.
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

// Must run directly after the failing call, because a cleanup call in between may overwrite errno.
std::string lastOsErrorText() { return osErrorText(errno); }

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

// Linux names are plain bytes, so nothing is converted: the bytes are returned as they are, or
// nullopt when they are not UTF-8.
std::optional<std::string> pathToUtf8(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (!isValidUtf8(native)) return std::nullopt;
  return native;
}

std::string pathToUtf8Lossy(const std::filesystem::path& path) { return vault::text::lossyUtf8(path.native()); }

namespace detail {

void sha256Digest(std::string_view bytes, unsigned char out[32]) noexcept {
  // The lambda runs once, on the first call, under the thread-safe initialisation of statics.
  // Later digests reuse the fetched method instead of looking it up again.
  static const EVP_MD* md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
}

}  // namespace detail

void randomBytes(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    // getrandom may deliver less than asked, so the loop moves on by what arrived: 256 bytes of a
    // 300 byte request leave 44 for the next round.
    ssize_t got = ::getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
}

// ---- Folders -----------------------------------------------------------------------------

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : identity_(other.identity_), fd_(other.fd_) {
  // -1 marks the source as empty; otherwise both destructors would close the same descriptor.
  other.fd_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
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
    // Saved first because close may change errno.
    int code = errno;
    ::close(fd);
    return Failure{osErrorText(code)};
  }
  // From here the handle owns fd, and its destructor closes it.
  FolderHandle handle;
  handle.fd_ = fd;
  handle.identity_ = FolderIdentity{static_cast<std::uint64_t>(st.st_dev),
                                    static_cast<std::uint64_t>(st.st_ino), true};
  return handle;
}

Result<FolderIdentity> folderIdentity(const std::filesystem::path& folder) {
  auto handle = FolderHandle::open(folder);
  if (!handle) return std::move(handle).takeFailure();
  // The handle closes on return. Once the folder is removed, the file system may give its inode
  // number to a new one.
  return handle->identity();
}

Result<std::filesystem::path> canonicalPath(const std::filesystem::path& path) {
  // With a null buffer realpath allocates the result itself, hence the free below. It resolves
  // links and fails if a component is missing.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return Failure{lastOsErrorText()};
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

bool isExistingFolder(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  struct stat st {};
  // stat follows links, so a link to a folder counts; an error of any kind reads as false.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- The local rule ---------------------------------------------------------------------

namespace detail {
bool underDevicePath(std::string_view path);
}

Status checkLocal(const std::filesystem::path& canonical) {
  const std::string& path = canonical.native();
  // Decided before the mount table is opened, so a device path is refused even when /proc cannot
  // be read.
  if (detail::underDevicePath(path)) return Failure{"local"};
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  if (!in) return vault::done();  // no mount table to go by: nothing says it is remote
  std::stringstream content;
  content << in.rdbuf();
  if (!isLocalByMountInfo(path, content.str())) return Failure{"local"};
  return vault::done();
}

Result<std::filesystem::path> localDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over: with XDG_DATA_HOME=data and HOME=/home/u the answer is
  // /home/u/.local/share.
  if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share";
  return Failure{"no local data folder: neither XDG_DATA_HOME nor HOME is set"};
}

}  // namespace nolvara::platform

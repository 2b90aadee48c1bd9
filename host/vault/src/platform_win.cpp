// Windows implementation of the platform layer (built only on Windows).

#include "digest.hpp"
#include "platform.hpp"
#include "text.hpp"
#include "win_util.hpp"

#include <bcrypt.h>
#include <shlobj.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace nolvara::platform {

// Carries out the platform layer with Win32 and BCrypt calls, converting between UTF-16 and UTF-8
// through the win helpers. FolderHandle::open and canonicalPath both start from openFolder and
// must close the raw handle themselves on their failure paths. Error text comes from GetLastError,
// so it is taken before any cleanup call. The data folder is the system's unless a process-wide
// override, guarded by a mutex, is set.
std::string osErrorText(int code) {
  wchar_t* buffer = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the text and store its pointer, which is why the
  // address of buffer is passed and LocalFree follows. IGNORE_INSERTS leaves marks such as %1
  // alone, since no arguments are supplied.
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer) {
    // System messages end in a line break that would split the result: code 5 becomes "Access is
    // denied. (os error 5)" on one line.
    std::wstring_view wide(buffer, length);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n')) wide.remove_suffix(1);
    message = win::toUtf8(wide, false).value_or(std::string());
  }
  if (buffer) ::LocalFree(buffer);
  // Covers both a code the system has no text for and a text that could not be converted.
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(code) + ")";
}

std::string lastOsErrorText() { return osErrorText(static_cast<int>(::GetLastError())); }

std::filesystem::path pathFromUtf8(std::string_view text) { return std::filesystem::path(win::toWide(text)); }

std::optional<std::string> pathToUtf8(const std::filesystem::path& path) { return win::toUtf8(path.native(), true); }

std::string pathToUtf8Lossy(const std::filesystem::path& path) {
  return win::toUtf8(path.native(), false).value_or(std::string());
}

void randomBytes(void* out, std::size_t size) {
  // The null algorithm handle goes with the system-preferred flag, which tells BCrypt to choose
  // the generator itself.
  NTSTATUS status = ::BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(size),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status != 0) throw std::system_error(static_cast<int>(status), std::system_category(), "BCryptGenRandom");
}

namespace detail {

// BCrypt's SHA-256 provider, opened once (a thread-safe static) and used from every thread;
// the hash objects are per call.
void sha256Digest(std::string_view bytes, unsigned char out[32]) noexcept {
  // A failed open is kept as null for the life of the process; ok then starts false and no hash
  // call is made.
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) handle = nullptr;
    return handle;
  }();
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = algorithm && ::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  // BCryptHashData takes at most 4 GiB per call.
  while (ok && !bytes.empty()) {
    // Pieces of at most 1 GiB fit a ULONG: 2.5 GiB goes in as 1, 1 and 0.5. Empty input skips the
    // loop and is simply finished.
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
    ok = ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), chunk, 0) == 0;
    bytes.remove_prefix(chunk);
  }
  ok = ok && ::BCryptFinishHash(hash, out, 32, 0) == 0;
  // Tests hash rather than ok, so the object is also released when a later step failed.
  if (hash) ::BCryptDestroyHash(hash);
  if (!ok) std::fill(out, out + 32, 0);  // never expected: the provider is part of the system
}

}  // namespace detail

// ---- Folders -----------------------------------------------------------------------------

namespace {

// No access rights, full sharing: other programs can still change, rename or remove the folder.
HANDLE openFolder(const std::filesystem::path& folder) {
  // CreateFileW opens a folder only with backup semantics. Links are followed, because the flag
  // for opening the reparse point itself is not given. Failure is INVALID_HANDLE_VALUE, not null.
  return ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : identity_(other.identity_), handle_(other.handle_) {
  // Null marks the source as empty, so that only the new owner closes the handle.
  other.handle_ = nullptr;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  // A self-move would otherwise close the handle that is about to be kept.
  if (this != &other) {
    if (handle_) ::CloseHandle(handle_);
    identity_ = other.identity_;
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  if (handle_) ::CloseHandle(handle_);
}

bool FolderHandle::isOpen() const noexcept { return handle_ != nullptr; }

Result<FolderHandle> FolderHandle::open(const std::filesystem::path& folder) {
  HANDLE handle = openFolder(folder);
  // This value must not get into a FolderHandle: isOpen and the destructor treat anything but null
  // as an open handle.
  if (handle == INVALID_HANDLE_VALUE) return Failure{lastOsErrorText()};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    // Read before CloseHandle, which may replace the last error.
    std::string text = lastOsErrorText();
    ::CloseHandle(handle);
    return Failure{text};
  }
  // Backup semantics open files as well as folders: a file is refused as Linux refuses it.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    // No call has failed here, so GetLastError has nothing to report and a fixed code supplies the
    // text.
    return Failure{osErrorText(ERROR_DIRECTORY)};
  }
  FolderHandle result;
  result.handle_ = handle;
  // The file index arrives in two 32-bit halves. The high one is widened before the shift, which
  // would be undefined at 32 bits; high 1 and low 2 give 4294967298.
  result.identity_ = FolderIdentity{info.dwVolumeSerialNumber,
                                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                                    true};
  return result;
}

Result<FolderIdentity> folderIdentity(const std::filesystem::path& folder) {
  auto handle = FolderHandle::open(folder);
  if (!handle) return std::move(handle).takeFailure();
  return handle->identity();
}

Result<std::filesystem::path> canonicalPath(const std::filesystem::path& path) {
  HANDLE handle = openFolder(path);
  if (handle == INVALID_HANDLE_VALUE) return Failure{lastOsErrorText()};
  std::vector<wchar_t> buffer(MAX_PATH);
  // When the path fits, the call returns its length without the terminator; otherwise it returns
  // the size needed with it. A 300 character path first yields 301 against 260, the buffer grows
  // to 302, and the next call returns 300. Looping also covers a rename to a longer path between
  // calls.
  for (;;) {
    DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      std::string text = lastOsErrorText();
      ::CloseHandle(handle);
      return Failure{text};
    }
    if (length < buffer.size()) {
      ::CloseHandle(handle);
      // The system answers in extended-length form (\\?\C:\... or \\?\UNC\server\share\...),
      // which the standard library does not count as absolute and people do not write: the
      // usual form is kept, shown and handed to other programs.
      std::wstring_view text(buffer.data(), length);
      // Must come before the shorter prefix test, which matches this form too and would leave
      // UNC\server\share instead of \\server\share.
      if (text.substr(0, 8) == L"\\\\?\\UNC\\") return std::filesystem::path(L"\\\\" + std::wstring(text.substr(8)));
      if (text.substr(0, 4) == L"\\\\?\\") text.remove_prefix(4);
      return std::filesystem::path(std::wstring(text));
    }
    buffer.resize(length + 1);
  }
}

bool isExistingFolder(const std::filesystem::path& path) {
  // On Windows this also refuses \folder, which has no drive, and C:folder, which depends on the
  // drive's current folder.
  if (!path.is_absolute()) return false;
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A drive letter, in plain (C:\) or extended-length (\\?\C:\) form; server shares (\\server,
// \\?\UNC\...) and device paths (\\.\...) are refused.
Status checkLocal(const std::filesystem::path& canonical) {
  std::wstring_view p = canonical.native();
  // After this, \\?\UNC\server starts with "UNC" and fails the colon test below.
  if (p.substr(0, 4) == L"\\\\?\\") p.remove_prefix(4);
  auto isLetter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
  // C: alone passes, but C:x is refused because it is relative to the drive's current folder.
  if (p.size() >= 2 && isLetter(p[0]) && p[1] == L':' && (p.size() == 2 || p[2] == L'\\' || p[2] == L'/'))
    return vault::done();
  return Failure{"local"};
}

namespace {
std::mutex gTestDataMutex;
std::filesystem::path gTestDataFolder;
}  // namespace

void setLocalDataFolderForTesting(const std::filesystem::path& folder) {
  std::lock_guard lock(gTestDataMutex);
  gTestDataFolder = folder;
}

Result<std::filesystem::path> localDataFolder() {
  {
    std::lock_guard lock(gTestDataMutex);
    // An empty path means no override, so setting an empty one restores the system's answer. The
    // copy is made while the lock is held.
    if (!gTestDataFolder.empty()) return gTestDataFolder;
  }
  PWSTR path = nullptr;
  HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  if (FAILED(result) || !path) {
    // The caller frees this buffer whether or not the call succeeded.
    if (path) ::CoTaskMemFree(path);
    // HRESULT_CODE keeps the low 16 bits, so 0x80070005 is reported as error 5.
    return Failure{osErrorText(static_cast<int>(HRESULT_CODE(result)))};
  }
  std::filesystem::path folder(path);
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace nolvara::platform

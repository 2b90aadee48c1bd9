// Windows watches the whole subtree with one ReadDirectoryChangesW call on the root, re-armed
// after every batch. A batch that does not fit the buffer comes back empty (or as
// ERROR_NOTIFY_ENUM_DIR): the changes are lost, so the interface is told to read everything.

#include "change_filter.hpp"
#include "change_watcher.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace nolvara {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION |
                          FILE_NOTIFY_CHANGE_SECURITY;
constexpr DWORD kBufferBytes = 64 * 1024;  // the limit for a watch on a network share, too

class DirectoryChangesWatcher final : public ChangeWatcher {
 public:
  DirectoryChangesWatcher(fs::path root, std::string token, JournalChangeSink sink)
      : root_(std::move(root)), token_(std::move(token)), sink_(std::move(sink)),
        buffer_(kBufferBytes / sizeof(DWORD)) {}

  ~DirectoryChangesWatcher() override {
    stop();
    if (folder_ != INVALID_HANDLE_VALUE) ::CloseHandle(folder_);
    if (ioDone_ != nullptr) ::CloseHandle(ioDone_);
    if (stopped_ != nullptr) ::CloseHandle(stopped_);
  }

  bool start() {
    // Full sharing, so that other programs can still rename or remove the journal folder.
    folder_ = ::CreateFileW(root_.c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder_ == INVALID_HANDLE_VALUE) return false;
    ioDone_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stopped_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ioDone_ == nullptr || stopped_ == nullptr) return false;
    if (!arm()) return false;
    thread_ = std::thread([this] { loop(); });
    return true;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    ::SetEvent(stopped_);
    thread_.join();
  }

 private:
  bool arm() {
    ::ResetEvent(ioDone_);
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = ioDone_;
    return ::ReadDirectoryChangesW(folder_, buffer_.data(), kBufferBytes, TRUE, kFilter, nullptr,
                                   &overlapped_, nullptr) != 0;
  }

  void loop() {
    const HANDLE waits[2] = {stopped_, ioDone_};
    for (;;) {
      const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (woke != WAIT_OBJECT_0 + 1) break;  // stopped, or the wait itself failed
      DWORD bytes = 0;
      if (!::GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE)) {
        const DWORD error = ::GetLastError();
        emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
        // ERROR_NOTIFY_ENUM_DIR is an overflow; anything else (the folder is gone) ends it.
        if (error != ERROR_NOTIFY_ENUM_DIR || !arm()) return;
        continue;
      }
      if (bytes == 0) {
        emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
      } else {
        // Copy the batch out before re-arming, so no change is missed while it is handled.
        std::vector<DWORD> batch(buffer_.begin(), buffer_.begin() + (bytes + sizeof(DWORD) - 1) / sizeof(DWORD));
        const bool armed = arm();
        handleBatch(reinterpret_cast<const char*>(batch.data()), bytes);
        if (!armed) {
          emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
          return;
        }
        continue;
      }
      if (!arm()) {
        emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
        return;
      }
    }
    // Cancel the pending read and wait until the system is done with the buffer.
    ::CancelIoEx(folder_, &overlapped_);
    DWORD ignored = 0;
    ::GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
  }

  void handleBatch(const char* data, DWORD bytes) {
    for (DWORD at = 0; at < bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(data + at);
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
      if (stopping()) return;
      emitFor(ChangeNotice{ChangeNotice::Kind::Other, {root_ / name}});
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }

  bool stopping() const { return ::WaitForSingleObject(stopped_, 0) == WAIT_OBJECT_0; }

  void emitFor(const ChangeNotice& notice) {
    auto paths = journalChangeFor(root_, notice);
    if (!paths) return;
    try {
      sink_(token_, *paths);
    } catch (...) {
      // A failure to emit is ignored: the interface reloads on its own as well.
    }
  }

  const fs::path root_;
  const std::string token_;
  const JournalChangeSink sink_;
  HANDLE folder_ = INVALID_HANDLE_VALUE;
  HANDLE ioDone_ = nullptr;
  HANDLE stopped_ = nullptr;
  OVERLAPPED overlapped_{};
  std::vector<DWORD> buffer_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ChangeWatcher> startChangeWatcher(const fs::path& root, std::string token,
                                                  JournalChangeSink sink) {
  try {
    auto watcher = std::make_unique<DirectoryChangesWatcher>(root, std::move(token), std::move(sink));
    if (!watcher->start()) return nullptr;
    return watcher;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace nolvara

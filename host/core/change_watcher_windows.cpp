// Windows watches the root and each kind folder in it, each with its own ReadDirectoryChangesW
// call (not one call on the whole subtree): entry files lie exactly one level below the root,
// deeper changes are never reported, and a subtree watch would also wake for every version
// written under "История". It also works where a subtree watch misses changes inside folders
// that existed before it started (Wine). Kind folders that appear later get their watch when
// the root's watch sees them, and what they already hold is reported by listing them once.
// A batch that does not fit a buffer comes back empty (or as ERROR_NOTIFY_ENUM_DIR): the
// changes are lost, so the interface is told to read everything.

#include "change_filter.hpp"
#include "change_watcher.hpp"

#include "vault.hpp"
#include "platform.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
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

// One folder's pending ReadDirectoryChangesW.
struct FolderWatch {
  fs::path path;
  std::string kindName;  // empty for the root
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE done = nullptr;
  OVERLAPPED overlapped{};
  std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));

  ~FolderWatch() {
    if (folder != INVALID_HANDLE_VALUE) {
      // Cancel the pending read and wait until the system is done with the buffer.
      ::CancelIoEx(folder, &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(folder, &overlapped, &ignored, TRUE);
      ::CloseHandle(folder);
    }
    if (done != nullptr) ::CloseHandle(done);
  }

  bool open() {
    // Full sharing, so that other programs can still rename or remove the folder.
    folder = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    // Backup semantics open a file as well: only a folder can be watched.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return done != nullptr && arm();
  }

  bool arm() {
    ::ResetEvent(done);
    overlapped = OVERLAPPED{};
    overlapped.hEvent = done;
    return ::ReadDirectoryChangesW(folder, buffer.data(), kBufferBytes, FALSE, kFilter, nullptr, &overlapped,
                                   nullptr) != 0;
  }
};

bool isKindFolderName(const std::string& name) {
  for (const auto& kind : vault::kKindFolders) {
    if (name == kind) return true;
  }
  return false;
}

class DirectoryChangesWatcher final : public ChangeWatcher {
 public:
  DirectoryChangesWatcher(fs::path root, std::string token, JournalChangeSink sink)
      : root_(std::move(root)), token_(std::move(token)), sink_(std::move(sink)) {}

  ~DirectoryChangesWatcher() override {
    stop();
    watches_.clear();
    if (stopped_ != nullptr) ::CloseHandle(stopped_);
  }

  bool start() {
    stopped_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stopped_ == nullptr) return false;
    auto root = std::make_unique<FolderWatch>();
    root->path = root_;
    if (!root->open()) return false;
    watches_.push_back(std::move(root));
    syncKindFolders(/*report=*/false);
    thread_ = std::thread([this] { loop(); });
    return true;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    ::SetEvent(stopped_);
    thread_.join();
  }

 private:
  void loop() {
    for (;;) {
      std::vector<HANDLE> waits{stopped_};
      for (const auto& watch : watches_) waits.push_back(watch->done);
      const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
      if (woke <= WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + waits.size()) return;  // stopped, or the wait failed
      const std::size_t index = woke - WAIT_OBJECT_0 - 1;
      if (!serve(index)) return;
    }
  }

  // Handles the finished read of one watch; false ends the watcher (the root is gone).
  bool serve(std::size_t index) {
    FolderWatch& watch = *watches_[index];
    const bool isRoot = index == 0;
    DWORD bytes = 0;
    if (!::GetOverlappedResult(watch.folder, &watch.overlapped, &bytes, FALSE)) {
      const DWORD error = ::GetLastError();
      emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
      // ERROR_NOTIFY_ENUM_DIR is an overflow; anything else means the folder is gone.
      if (error == ERROR_NOTIFY_ENUM_DIR && watch.arm()) return true;
      if (isRoot) return false;
      watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(index));
      return true;
    }
    if (bytes == 0) {
      // Overflow: changes were lost, kind folders may have come or gone meanwhile.
      emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
      const bool armed = watch.arm();
      if (!armed && isRoot) return false;
      if (!armed) watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(index));
      syncKindFolders(/*report=*/false);
      return true;
    }
    // Copy the batch out before re-arming, so no change is missed while it is handled.
    std::vector<DWORD> batch(watch.buffer.begin(), watch.buffer.begin() + (bytes + sizeof(DWORD) - 1) / sizeof(DWORD));
    const fs::path folder = watch.path;
    const bool armed = watch.arm();
    bool kindFoldersChanged = false;
    const char* data = reinterpret_cast<const char*>(batch.data());
    for (DWORD at = 0; at < bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(data + at);
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
      if (stopping()) return false;
      emitFor(ChangeNotice{ChangeNotice::Kind::Other, {folder / name}});
      if (isRoot && isKindFolderName(platform::pathToUtf8Lossy(fs::path(name)))) {
        kindFoldersChanged = true;
        // A kind folder renamed away or removed: its watch would report stale paths.
        if (info->Action == FILE_ACTION_RENAMED_OLD_NAME || info->Action == FILE_ACTION_REMOVED)
          forget(platform::pathToUtf8Lossy(fs::path(name)));
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    if (!armed) {
      emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
      if (isRoot) return false;
      forget(watches_[index]->kindName);
    }
    if (kindFoldersChanged) syncKindFolders(/*report=*/true);
    return true;
  }

  // Watches every kind folder in the root that has no watch yet (never through a link). With
  // `report`, every name found in a newly watched folder is passed on as a change, since it
  // was put there before the watch took.
  void syncKindFolders(bool report) {
    for (const auto& kind : vault::kKindFolders) {
      const std::string name(kind);
      bool watched = false;
      for (const auto& watch : watches_) watched = watched || watch->kindName == name;
      if (watched) continue;
      const fs::path path = root_ / platform::pathFromUtf8(name);
      const DWORD attributes = ::GetFileAttributesW(path.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        continue;
      auto watch = std::make_unique<FolderWatch>();
      watch->path = path;
      watch->kindName = name;
      if (!watch->open()) continue;
      watches_.push_back(std::move(watch));
      if (report) reportContents(path);
    }
  }

  void reportContents(const fs::path& folder) {
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      const std::wstring_view name(data.cFileName);
      if (name != L"." && name != L"..") emitFor(ChangeNotice{ChangeNotice::Kind::Other, {folder / data.cFileName}});
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }

  void forget(const std::string& kindName) {
    for (auto it = watches_.begin() + 1; it != watches_.end(); ++it) {
      if ((*it)->kindName == kindName) {
        watches_.erase(it);
        return;
      }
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
  HANDLE stopped_ = nullptr;
  std::vector<std::unique_ptr<FolderWatch>> watches_;  // the root first, then the kind folders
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

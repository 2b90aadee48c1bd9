// inotify has no recursive mode: folders get their own watch, folders that appear later get
// one as their creation is seen, and whatever was put into such a folder before its watch
// took is reported by listing it once.
//
// Only the root and the folders directly in it are watched. Nothing deeper can ever name an
// entry file (entries lie exactly one level below the root, and a change to a deeper path is
// never reported), while a watch per folder under "История" (one per entry with versions)
// would cost kernel memory and could use up the user's watch limit before the kind folders
// were reached.

#include "change_filter.hpp"
#include "change_watcher.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

namespace nolvara {
namespace {

namespace fs = std::filesystem;

// Folders down to this depth below the root are watched (the root is depth 0).
constexpr int kDeepestWatched = 1;

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_DONT_FOLLOW | IN_ONLYDIR | IN_EXCL_UNLINK;

class InotifyWatcher final : public ChangeWatcher {
 public:
  InotifyWatcher(fs::path root, std::string token, JournalChangeSink sink)
      : root_(std::move(root)), token_(std::move(token)), sink_(std::move(sink)) {}

  ~InotifyWatcher() override {
    stop();
    if (inotify_ >= 0) ::close(inotify_);
    if (wake_ >= 0) ::close(wake_);
  }

  bool start() {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0) return false;
    const int rootWatch = ::inotify_add_watch(inotify_, root_.c_str(), kWatchMask);
    if (rootWatch < 0) return false;
    folders_[rootWatch] = Folder{root_, 0};
    watchBelow(root_, 0, /*report=*/false);
    thread_ = std::thread([this] { loop(); });
    return true;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    stopping_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }

 private:
  void loop() {
    // A watch limit met while starting is reported once the loop runs.
    if (limitReached_) {
      limitReached_ = false;
      emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
    }
    alignas(struct inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
        return;
      }
      if (fds[1].revents != 0 || stopRequested()) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
        return;
      }
      for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got < 0) {
          if (errno == EINTR) continue;
          if (errno == EAGAIN) break;
          emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
          return;
        }
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
          at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
          handle(*event);
          if (stopRequested()) return;
        }
      }
    }
  }

  bool stopRequested() const { return stopping_.load(std::memory_order_acquire); }

  void handle(const struct inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Events were lost, folders created meanwhile may lack a watch: watch them now and
      // let the interface read everything again.
      watchBelow(root_, 0, /*report=*/false);
      emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
      return;
    }
    if (event.mask & IN_IGNORED) {
      folders_.erase(event.wd);
      return;
    }
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    fs::path path = folder->second.path;
    const int depth = folder->second.depth + 1;
    if (event.len > 0 && event.name[0] != '\0') path /= event.name;
    const bool isDir = (event.mask & IN_ISDIR) != 0;

    if (isDir && (event.mask & IN_MOVED_FROM)) forgetBelow(path);
    emitFor(ChangeNotice{ChangeNotice::Kind::Other, {path}});
    if (isDir && (event.mask & (IN_CREATE | IN_MOVED_TO)) && depth <= kDeepestWatched) {
      if (addWatch(path, depth)) watchBelow(path, depth, /*report=*/true);
    }
    if (limitReached_) {
      limitReached_ = false;
      emitFor(ChangeNotice{ChangeNotice::Kind::Failure, {}});
    }
  }

  // Adds a watch for one folder; false when it cannot be watched (gone, not a folder, or
  // the watch limit was reached, which is remembered and reported).
  bool addWatch(const fs::path& folder, int depth) {
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kWatchMask);
    if (wd < 0) {
      if (errno == ENOSPC) limitReached_ = true;
      return false;
    }
    folders_[wd] = Folder{folder, depth};
    return true;
  }

  // Watches the folders below `folder` (at `depth`) down to the deepest watched depth; links
  // are never followed. With `report`, every name found is passed on as a change, since it
  // was created before its folder's watch.
  void watchBelow(const fs::path& folder, int depth, bool report) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<fs::path> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      fs::path path = folder / name;
      bool isDir = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info {};
        isDir = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      }
      if (report) emitFor(ChangeNotice{ChangeNotice::Kind::Other, {path}});
      if (isDir) subfolders.push_back(std::move(path));
    }
    ::closedir(dir);
    if (depth + 1 > kDeepestWatched) return;
    for (const auto& sub : subfolders) {
      if (addWatch(sub, depth + 1)) watchBelow(sub, depth + 1, report);
    }
  }

  // A folder moved away: its watches and those below it would report stale paths.
  void forgetBelow(const fs::path& folder) {
    const auto& prefix = folder.native();
    for (auto it = folders_.begin(); it != folders_.end();) {
      const auto& native = it->second.path.native();
      const bool below = native == prefix || (native.size() > prefix.size() &&
                                              native.compare(0, prefix.size(), prefix) == 0 &&
                                              native[prefix.size()] == '/');
      if (below) {
        ::inotify_rm_watch(inotify_, it->first);
        it = folders_.erase(it);
      } else {
        ++it;
      }
    }
  }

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
  int inotify_ = -1;
  int wake_ = -1;
  bool limitReached_ = false;
  std::atomic<bool> stopping_{false};
  struct Folder {
    fs::path path;  // absolute
    int depth;      // below the root
  };
  std::map<int, Folder> folders_;  // by watch descriptor
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ChangeWatcher> startChangeWatcher(const fs::path& root, std::string token,
                                                  JournalChangeSink sink) {
  try {
    auto watcher = std::make_unique<InotifyWatcher>(root, std::move(token), std::move(sink));
    if (!watcher->start()) return nullptr;
    return watcher;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace nolvara

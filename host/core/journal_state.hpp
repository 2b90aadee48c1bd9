#pragma once
// The journal state: at most one open journal, behind the one journal lock. The guard in
// front of every command that touches the journal folder lives here, and so does the rule
// that an abnormal failure inside the lock breaks the lock for the rest of the run.

#include "change_watcher.hpp"
#include "platform.hpp"
#include "result.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace nolvara {

inline constexpr std::string_view kClosed = "closed";
inline constexpr std::string_view kChanged = "changed";
inline constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

// A command's answer: JSON text, or one failure text.
using Answer = vault::Result<std::string>;

// The text for an abnormal failure (a C++ exception rather than a failure text).
std::string describeAbnormalFailure(std::exception_ptr error);

// One open journal. Discarding it stops its watcher and closes its folder handle.
struct Journal {
  platform::FolderHandle folder;            // identity of the folder, kept open
  std::unique_ptr<ChangeWatcher> watcher;   // none when it failed to start
  std::filesystem::path root;               // canonical absolute path
  std::string token;                        // this opening's journal token

  ~Journal();
};

class JournalState {
 public:
  using Body = std::function<Answer(const std::filesystem::path& root)>;

  // The journal guard: takes the lock (waiting for it), refuses a broken lock, no journal,
  // another token, or another folder under the root's path, then runs the body with the
  // root while holding the lock. An exception out of the body breaks the lock for good.
  Answer guarded(std::string_view token, const Body& body);

  // Puts `next` (may be null, for "close") in place of the open journal and hands back the
  // one it replaces, for the caller to discard once the lock is released (its watcher
  // thread is joined then, outside the lock). Failure: the broken-lock text; `next` is
  // then discarded.
  vault::Result<std::unique_ptr<Journal>> exchange(std::unique_ptr<Journal> next);

  // Takes the open journal's watcher out (to stop it at program end); null when none.
  std::unique_ptr<ChangeWatcher> takeWatcher();

  bool poisoned() const;

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  std::unique_ptr<Journal> journal_;
};

}  // namespace nolvara

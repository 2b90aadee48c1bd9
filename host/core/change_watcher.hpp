#pragma once
// The change watcher of an open journal: watches the journal folder and everything below it
// and sends journal-change for entry files changed by any program (this one included).
// Linux uses inotify with one watch per folder; Windows uses ReadDirectoryChangesW on the
// whole subtree. The watcher works only from its own copies of the root and the token and
// never takes the journal lock.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolvara {

// Receives (token, entry paths); an empty list means "read everything again". Called on the
// watcher's own thread; an exception it throws is swallowed.
using JournalChangeSink =
    std::function<void(const std::string& token, const std::vector<std::string>& paths)>;

class ChangeWatcher {
 public:
  virtual ~ChangeWatcher() = default;
  // Stops watching and waits for the watcher's thread: no event is sent once this returns.
  // Must not be called from inside the sink.
  virtual void stop() = 0;
};

// Starts watching `root` (canonical, absolute). nullptr when the facility cannot be created
// or the root cannot be watched; the journal then works without change notices.
std::unique_ptr<ChangeWatcher> startChangeWatcher(const std::filesystem::path& root,
                                                  std::string token, JournalChangeSink sink);

}  // namespace nolvara

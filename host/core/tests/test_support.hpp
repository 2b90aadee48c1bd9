#pragma once
// Helpers shared by the core tests: temporary folders, files, entry texts, a fake shell that
// answers dialogs from a queue and records what it was asked to open and every event.

#include "command_layer.hpp"
#include "platform.hpp"
#include "system_under_test.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolvara::test {

namespace fs = std::filesystem;
namespace os = nolvara::testing::os;
using nolvara::testing::utf8;

// The system's text for an error code, as the journal's commands report it.
inline std::string osText(int code) { return platform::osErrorText(code); }

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() : path_(testing::makeTempFolder("nolvara-core-")) {}
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / testing::u8(rel); }

 private:
  fs::path path_;
};

inline void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string entryText(const std::string& uid, const std::string& body = "text\n") {
  return "---\nnolvara: 1\ntitle: \"t\"\nuid: \"" + uid + "\"\n---\n" + body;
}

// Points the per-user data folder (XDG_DATA_HOME; on Windows the tests' own setting) at a
// temporary folder for the test's lifetime.
class DataHome {
 public:
  DataHome() {
#ifdef _WIN32
    platform::setLocalDataFolderForTesting(folder_.path());
#else
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_ = old;
    testing::setEnv("XDG_DATA_HOME", folder_.path().string());
#endif
  }
  ~DataHome() {
#ifdef _WIN32
    platform::setLocalDataFolderForTesting({});
#else
    if (old_) testing::setEnv("XDG_DATA_HOME", *old_);
    else testing::unsetEnv("XDG_DATA_HOME");
#endif
  }
  fs::path settingsFolder(const std::string& appId) const { return folder_.path() / appId; }
  fs::path journalJson(const std::string& appId) const { return settingsFolder(appId) / "journal.json"; }

 private:
  TempFolder folder_;
  std::optional<std::string> old_;
};

struct Event {
  std::string token;
  std::vector<std::string> paths;
};

// Collects journal-change events and lets a test wait for one without a timed assertion:
// the wait cap only keeps a broken watcher from hanging the run.
class EventLog {
 public:
  void add(const std::string& token, const std::vector<std::string>& paths) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({token, paths});
    }
    changed_.notify_all();
  }

  // Waits for the first event (after those already taken) that names `path`, and returns
  // every event up to and including it, removing them from the log.
  std::vector<Event> takeThrough(const std::string& path) {
    return takeUntil([&](const Event& e) {
      for (const auto& p : e.paths) {
        if (p == path) return true;
      }
      return false;
    });
  }
  std::vector<Event> takeThroughEmptyList() {
    return takeUntil([](const Event& e) { return e.paths.empty(); });
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  template <class Pred>
  std::vector<Event> takeUntil(Pred pred) {
    std::unique_lock lock(mutex_);
    std::vector<Event> out;
    const auto found = [&] {
      for (const auto& e : events_) {
        if (pred(e)) return true;
      }
      return false;
    };
    if (!changed_.wait_for(lock, std::chrono::seconds(30), found)) {
      ADD_FAILURE() << "the expected journal-change event never arrived";
      out.assign(events_.begin(), events_.end());
      events_.clear();
      return out;
    }
    while (!events_.empty()) {
      out.push_back(std::move(events_.front()));
      events_.pop_front();
      if (pred(out.back())) break;
    }
    return out;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
};

// The shell as the command layer sees it: dialogs answered from a queue (nullopt = cancel).
class FakeShell : public ShellServices {
 public:
  std::deque<std::optional<std::string>> dialogAnswers;
  std::vector<std::string> opened;
  std::optional<std::string> openerFailure;
  bool openerThrows = false;
  bool lastPickWasMarkdown = false;
  EventLog events;

  std::optional<std::string> pickFolder() override { return next(); }
  std::optional<std::string> pickFile(bool markdownOnly) override {
    lastPickWasMarkdown = markdownOnly;
    return next();
  }
  std::optional<std::string> openWithSystem(const std::string& target, bool) override {
    if (openerThrows) throw std::logic_error("opener exploded");
    opened.push_back(target);
    return openerFailure;
  }
  void journalChanged(const std::string& token, const std::vector<std::string>& paths) override {
    events.add(token, paths);
  }

 private:
  std::optional<std::string> next() {
    if (dialogAnswers.empty()) return std::nullopt;
    auto answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
};

// Runs a command and returns its JSON result, failing the test when it fails.
inline nlohmann::json ok(CommandLayer& layer, std::string_view name, const nlohmann::json& args) {
  const CommandResult r = layer.run(name, args);
  EXPECT_TRUE(r.ok) << name << " failed: " << r.failure;
  if (!r.ok) return nullptr;
  return nlohmann::json::parse(r.json);
}

// Runs a command that must fail and returns its failure text.
inline std::string failure(CommandLayer& layer, std::string_view name, const nlohmann::json& args) {
  const CommandResult r = layer.run(name, args);
  EXPECT_FALSE(r.ok) << name << " answered " << r.json;
  return r.failure;
}

}  // namespace nolvara::test

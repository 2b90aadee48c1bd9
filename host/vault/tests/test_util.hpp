#pragma once
// Real temporary journal folders for the storage tests.

#include "vault/fs.hpp"
#include "vault/vault.hpp"

#include "system_under_test.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace nolvara::vault::testing {

namespace fs = std::filesystem;
namespace os = nolvara::testing::os;
using nolvara::testing::u8;
using nolvara::testing::utf8;

// The system's text for an error code, as the storage code reports it.
inline std::string osText(int code) { return platform::osErrorText(code); }

inline const std::string kUidA = "8c3f6b2e-4d1a-4e2b-9f00-1a2b3c4d5e6f";
inline const std::string kUidB = "0b9c8d7e-6f5a-4b3c-8d2e-1f0a9b8c7d6e";

// An entry text with the given uid and body (header fields sorted by name, values as JSON).
inline std::string entryText(const std::string& uid, const std::string& body = "Текст.\n",
                             const std::string& title = "Запись") {
  return "---\nnolvara: 1\ntitle: \"" + title + "\"\nuid: \"" + uid + "\"\n---\n" + body;
}

class TempJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = nolvara::testing::makeTempFolder("nolvara-vault-");
  }
  void TearDown() override {
    platform::setFaultInjector(nullptr);
    std::error_code ec;
    // Read-only files and folders left by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); ++it)
      fs::permissions(it->path(), fs::perms::owner_all,
                      fs::perm_options::add | (nolvara::testing::kWindows ? fs::perm_options{} : fs::perm_options::nofollow), ec);
    fs::remove_all(root_, ec);
  }

  fs::path at(const std::string& relative) const { return root_ / u8(relative); }

  void put(const std::string& relative, const std::string& bytes) const {
    fs::path path = at(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string get(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(at(relative))); }

  // File names in a folder, sorted.
  std::vector<std::string> names(const std::string& relative) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(at(relative), ec)) out.push_back(utf8(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<std::string> versions(const std::string& uidUpper) const {
    return names(std::string(kHistoryFolder) + "/" + uidUpper);
  }

  const fs::path& root() const { return root_; }

  fs::path root_;
};

#ifndef _WIN32
// Runs `body` while a named pipe lies in the journal and answers whether it came back on its
// own. A body stuck opening the pipe is set free by opening the pipe for writing (so that a
// failing test ends instead of hanging), and then counts as not having come back.
template <class Body>
bool returnsDespiteANamedPipe(const fs::path& pipe, Body body) {
  auto running = std::async(std::launch::async, body);
  if (running.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return true;
  while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  return false;
}

inline void makeNamedPipe(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}
#else
// Never reached: the tests that use them skip first on Windows.
template <class Body>
bool returnsDespiteANamedPipe(const fs::path&, Body body) {
  body();
  return true;
}
inline void makeNamedPipe(const fs::path&) { ADD_FAILURE() << "no named pipes on this system"; }
#endif

// Wine cannot store a Windows name that is not Unicode (an unpaired surrogate); Windows can.
#define NOLVARA_SKIP_WHEN_NOT_STORED(relative)                                                     \
  do {                                                                                             \
    if (nolvara::testing::kWindows && !exists(relative))                                          \
      GTEST_SKIP() << "this system cannot store a file name that is not Unicode (Wine)";         \
  } while (0)

// Named pipes in folders exist on POSIX systems only (Windows keeps its pipes apart).
#define NOLVARA_NEEDS_NAMED_PIPES() NOLVARA_SKIP_ON_WINDOWS("Windows has no named pipes in folders")

// One step the fault seam saw.
struct RecordedStep {
  platform::FsStep step;
  fs::path path;
};

// Records every step of the fault seam, in order, and lets each one run.
class StepRecorder final : public platform::FaultInjector {
 public:
  std::optional<int> before(platform::FsStep step, const fs::path& path) override {
    std::lock_guard lock(mutex_);
    steps_.push_back(RecordedStep{step, path});
    return std::nullopt;
  }
  std::vector<RecordedStep> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedStep> steps_;
};

// Runs an action at the n-th occurrence of a step, then lets the step go on.
class StepHook final : public platform::FaultInjector {
 public:
  StepHook(platform::FsStep step, int nth, std::function<void()> action)
      : step_(step), nth_(nth), action_(std::move(action)) {}
  std::optional<int> before(platform::FsStep step, const fs::path&) override {
    if (step == step_ && ++seen_ == nth_) action_();
    return std::nullopt;
  }

 private:
  platform::FsStep step_;
  int nth_;
  std::function<void()> action_;
  int seen_ = 0;
};

// Every regular file below a folder, as paths relative to it, sorted.
inline std::vector<std::string> filesBelow(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink()) continue;
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), folder).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// True when some file below the folder has one of this program's temporary names.
inline bool temporaryFileBelow(const fs::path& folder) {
  for (const auto& f : filesBelow(folder))
    if (platform::isTemporaryName(fs::path(f).filename().string())) return true;
  return false;
}

inline std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace nolvara::vault::testing

// nolvara-journal through its line protocol: a real process, real pipes, real folders, and
// a stand-in xdg-open on PATH that records what it was asked to open.

#include "system_under_test.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using nlohmann::json;
namespace fs = std::filesystem;
using nolvara::testing::kWindows;
using nolvara::testing::u8;
using nolvara::testing::utf8;

namespace {

constexpr const char* kUid = "5b1e7c3a-2f4d-4e6a-8b9c-0d1e2f3a4b5c";

class TempFolder {
 public:
  TempFolder() : path_(nolvara::testing::makeTempFolder("nolvara-driver-")) {}
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string entryText(const std::string& body) {
  return std::string("---\nnolvara: 1\nuid: \"") + kUid + "\"\n---\n" + body;
}

// One running driver. Every stdout line is kept; tests wait for lines by content. The wait
// cap only keeps a broken driver from hanging the run.
class Driver {
 public:
  // With readOutput false the driver's output pipe is closed at once: a reader that went away.
  Driver(const fs::path& dataHome, const fs::path& binFolder, bool readOutput = true) {
#ifdef _WIN32
    (void)binFolder;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0) || !::CreatePipe(&outRead, &outWrite, &inherit, 0))
      throw std::runtime_error("pipe");
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    // The tests' build of the driver reads its per-user data folder from here.
    ::_wputenv_s(L"NOLVARA_TEST_LOCAL_DATA", dataHome.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    std::wstring command = L"\"" + u8(NOLVARA_JOURNAL_BIN).wstring() + L"\"";
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
    ::CloseHandle(info.hThread);
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    process_ = info.hProcess;
    input_ = inWrite;
    output_ = outRead;
#else
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
      // Only the test's own folder: a real xdg-open must never be found.
      ::setenv("PATH", binFolder.c_str(), 1);
      ::execl(NOLVARA_JOURNAL_BIN, "nolvara-journal", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
#endif
    if (readOutput) {
      reader_ = std::thread([this] { readLines(); });
    } else {
      closeHandle(output_);
    }
  }
  ~Driver() {
    closeInput();
    exitCode();
  }

  void send(const std::string& line) {
    const std::string bytes = line + "\n";
#ifdef _WIN32
    DWORD put = 0;
    ASSERT_TRUE(::WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    ASSERT_EQ(put, bytes.size());
#else
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
#endif
  }
  void send(const json& request) { send(request.dump()); }

  // The answer with this id (removed from the unread lines).
  json answer(const json& id) {
    return take([&](const json& line) { return line.contains("id") && line["id"] == id; });
  }
  // The next journal-change event naming `path` (or with an empty list, for "").
  json eventFor(const std::string& path) {
    return take([&](const json& line) {
      if (!line.contains("event")) return false;
      const json& paths = line["payload"][1];
      if (path.empty()) return paths.empty();
      return std::find(paths.begin(), paths.end(), path) != paths.end();
    });
  }
  // Every line read so far, in order, events included.
  std::vector<json> allLines() {
    std::lock_guard lock(mutex_);
    return all_;
  }

  void closeInput() { closeHandle(input_); }
  // Waits for the process to end (after closeInput) and returns its exit code (-1 when a
  // signal ended it).
  int exitCode() {
#ifdef _WIN32
    if (process_ != nullptr) {
      ::WaitForSingleObject(process_, INFINITE);
      DWORD code = 0;
      ::GetExitCodeProcess(process_, &code);
      code_ = static_cast<int>(code);
      ::CloseHandle(process_);
      process_ = nullptr;
      if (reader_.joinable()) reader_.join();
      closeHandle(output_);
    }
#else
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      if (reader_.joinable()) reader_.join();
      closeHandle(output_);
    }
#endif
    return code_;
  }

 private:
  template <class Pred>
  json take(Pred pred) {
    std::unique_lock lock(mutex_);
    json found;
    const bool ok = arrived_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (auto it = unread_.begin(); it != unread_.end(); ++it) {
        if (pred(*it)) {
          found = *it;
          unread_.erase(it);
          return true;
        }
      }
      return false;
    });
    if (!ok) ADD_FAILURE() << "the expected line never arrived";
    return found;
  }

  void readLines() {
    std::string pending;
    char buffer[65536];
    for (;;) {
#ifdef _WIN32
      DWORD got = 0;
      if (!::ReadFile(output_, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
#else
      const ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got <= 0) break;
#endif
      pending.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        json parsed = json::parse(line, nullptr, false);
        if (parsed.is_discarded()) parsed = json{{"unparsable", line}};
        {
          std::lock_guard lock(mutex_);
          unread_.push_back(parsed);
          all_.push_back(parsed);
        }
        arrived_.notify_all();
      }
    }
  }

#ifdef _WIN32
  using Handle = HANDLE;
  static constexpr HANDLE kClosed = nullptr;
  static void closeHandle(HANDLE& h) {
    if (h != kClosed) ::CloseHandle(h);
    h = kClosed;
  }
  HANDLE process_ = nullptr;
#else
  using Handle = int;
  static constexpr int kClosed = -1;
  static void closeHandle(int& fd) {
    if (fd != kClosed) ::close(fd);
    fd = kClosed;
  }
  pid_t pid_ = -1;
#endif
  Handle input_ = kClosed;
  Handle output_ = kClosed;
  int code_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<json> unread_;
  std::vector<json> all_;
};

class DriverProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in opener appends each target to a file and exits.
    if (!kWindows) {
      const fs::path opener = bin / "xdg-open";
      writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedLog.string() + "'\n");
      fs::permissions(opener, fs::perms::owner_all);
    }
    fs::create_directories(journal);
  }

  // Waits until the stand-in opener has recorded `count` targets.
  std::vector<std::string> opened(std::size_t count) {
    for (int i = 0; i < 3000; ++i) {
      std::vector<std::string> lines;
      std::ifstream in(openedLog);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "xdg-open was not started " << count << " times";
    return {};
  }

  std::string open(Driver& driver) {
    driver.send(json{{"id", "open"}, {"cmd", "choose"}, {"args", {{"mode", "open"}}}, {"dialog", utf8(journal)}});
    const json answer = driver.answer("open");
    EXPECT_TRUE(answer.contains("ok")) << answer;
    return answer["ok"]["token"];
  }

  TempFolder temp;
  fs::path dataHome = temp.path() / "data";
  fs::path bin = temp.path() / "bin";
  fs::path journal = temp.path() / "journal";
  fs::path openedLog = temp.path() / "opened.txt";
};

TEST_F(DriverProtocol, LinesThatAreNoRequest) {
  Driver driver(dataHome, bin);
  struct Case {
    std::string line;
    json id;
    std::string errorStart;
  };
  const std::vector<Case> cases = {
      {"not json", nullptr, "not a JSON object: "},
      {"[1,2]", nullptr, "not a JSON object: "},
      {"\"text\"", nullptr, "not a JSON object: "},
      {R"({"id":1})", 1, "the request has no command name `cmd` as a text"},
      {R"({"id":"u","cmd":"delete","args":{}})", "u", "unknown command `delete`"},
      {R"({"id":3,"cmd":"load"})", 3, "invalid args `token` for command `load`: missing key"},
      {R"({"id":4,"cmd":"link","args":{"index":-1}})", 4, "invalid args `index` for command `link`: "},
      {R"({"id":5,"cmd":"load","args":{"token":""}})", 5, "closed"},
      {R"({"id":6,"cmd":"link","args":{"index":5}})", 6, "link"},
  };
  for (const auto& c : cases) driver.send(c.line);
  driver.send(std::string("   "));  // a blank line is skipped, not answered
  driver.closeInput();
  EXPECT_EQ(driver.exitCode(), 0);

  const auto lines = driver.allLines();
  ASSERT_EQ(lines.size(), cases.size());
  for (const auto& c : cases) {
    // Answers of worker commands may come in any order: find each by its id and text.
    bool found = false;
    for (const auto& line : lines) {
      if (line["id"] == c.id && line.contains("error") && line.size() == 2 &&
          line["error"].get<std::string>().rfind(c.errorStart, 0) == 0) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.line;
  }
}

TEST_F(DriverProtocol, AJournalSession) {
  writeFile(journal / u8("Дни/2026-12-17.md"), entryText("day\n"));
  Driver driver(dataHome, bin);

  // A cancelled dialog answers null; the picked folder opens the journal.
  driver.send(json{{"id", 0}, {"cmd", "choose"}, {"args", {{"mode", "open"}}}, {"dialog", nullptr}});
  EXPECT_EQ(driver.answer(0), (json{{"id", 0}, {"ok", nullptr}}));
  const std::string token = open(driver);
  EXPECT_EQ(readFile(dataHome / "app.nolvara.desktop" / "journal.json"), json(utf8(journal)).dump());

  driver.send(json{{"id", 1}, {"cmd", "load"}, {"args", {{"token", token}, {"paths", json::array()}}}});
  const json loaded = driver.answer(1)["ok"];
  ASSERT_EQ(loaded.size(), 1u);
  const std::string hash = loaded[0]["hash"];

  driver.send(json{{"id", 2}, {"cmd", "write"},
                   {"args", {{"token", token},
                             {"files", json::array({{{"path", "Дни/2026-12-17.md"}, {"text", entryText("evening\n")}, {"hash", hash}}})}}}});
  EXPECT_EQ(driver.answer(2)["ok"][0]["text"], entryText("evening\n"));
  driver.eventFor("Дни/2026-12-17.md");  // the program's own write is reported too

  // An outside edit reaches the protocol as an event with the token and the path.
  writeFile(journal / u8("Дела/new.md"), "outside");
  const json event = driver.eventFor("Дела/new.md");
  EXPECT_EQ(event, (json{{"event", "journal-change"}, {"payload", json::array({token, json::array({"Дела/new.md"})})}}));

  driver.send(json{{"id", 3}, {"cmd", "history"}, {"args", {{"token", token}, {"id", kUid}}}});
  const json history = driver.answer(3)["ok"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["text"], entryText("day\n"));

  // show and link go through xdg-open on PATH. (On Windows they go to the shell, which a
  // test cannot stand in for; the command layer's own tests check what it is handed.)
  if (!kWindows) {
  driver.send(json{{"id", 4}, {"cmd", "show"}, {"args", {{"token", token}, {"attachments", false}}}});
  EXPECT_EQ(driver.answer(4), (json{{"id", 4}, {"ok", nullptr}}));
  driver.send(json{{"id", 5}, {"cmd", "link"}, {"args", {{"index", 4}}}});
  EXPECT_EQ(driver.answer(5), (json{{"id", 5}, {"ok", nullptr}}));
  // The driver does not wait for the opener, so the two may record in either order.
  auto targets = opened(2);
  std::sort(targets.begin(), targets.end());
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], utf8(journal));
  EXPECT_EQ(targets[1].rfind("https://", 0), 0u);
  }

  // Closing stops the watcher: a later outside change sends nothing, and guarded commands
  // answer "closed".
  driver.send(json{{"id", 6}, {"cmd", "choose"}, {"args", {{"mode", "close"}}}});
  EXPECT_EQ(driver.answer(6), (json{{"id", 6}, {"ok", nullptr}}));
  writeFile(journal / u8("Дела/late.md"), "late");
  driver.send(json{{"id", 7}, {"cmd", "load"}, {"args", {{"token", token}}}});
  EXPECT_EQ(driver.answer(7), (json{{"id", 7}, {"error", "closed"}}));
  driver.closeInput();
  EXPECT_EQ(driver.exitCode(), 0);
  for (const auto& line : driver.allLines()) {
    if (line.contains("event")) EXPECT_NE(line["payload"][1], json::array({"Дела/late.md"}));
  }
}

TEST_F(DriverProtocol, MainThreadCommandsAnswerInOrderAndEveryAnswerComesBeforeExit) {
  Driver driver(dataHome, bin);
  const std::string token = open(driver);
  constexpr int kCount = 40;
  std::vector<int> mainIds;
  for (int i = 0; i < kCount; ++i) {
    // Worker writes of new entries, main-thread commands in between.
    driver.send(json{{"id", "w" + std::to_string(i)}, {"cmd", "write"},
                     {"args", {{"token", token},
                               {"files", json::array({{{"path", "Дела/" + std::to_string(i) + ".md"},
                                                       {"text", "---\nnolvara: 1\nuid: 5b1e7c3a-2f4d-4e6a-8b9c-" +
                                                                    std::string(12 - std::to_string(i).size(), '0') +
                                                                    std::to_string(i) + "\n---\n"}}})}}}});
    driver.send(json{{"id", i}, {"cmd", i % 2 ? "link" : "history"},
                     {"args", {{"token", token}, {"id", kUid}, {"index", 7}}}});
    mainIds.push_back(i);
  }
  driver.closeInput();
  EXPECT_EQ(driver.exitCode(), 0);

  std::vector<int> mainOrder;
  std::set<std::string> written;
  for (const auto& line : driver.allLines()) {
    if (!line.contains("id")) continue;
    if (line["id"].is_number()) mainOrder.push_back(line["id"]);
    if (line["id"].is_string() && line.contains("ok")) written.insert(line["id"].get<std::string>());
  }
  EXPECT_EQ(mainOrder, mainIds);
  EXPECT_EQ(written.size(), static_cast<std::size_t>(kCount) + 1);  // the writes and "open"
  EXPECT_EQ(std::distance(fs::directory_iterator(journal / u8("Дела")), fs::directory_iterator{}), kCount);
}

TEST_F(DriverProtocol, OpenerMissingFromPath) {
  NOLVARA_SKIP_ON_WINDOWS("xdg-open on PATH is the Linux opener; Windows hands targets to the shell");
  fs::remove(bin / "xdg-open");
  Driver driver(dataHome, bin);
  driver.send(json{{"id", 1}, {"cmd", "link"}, {"args", {{"index", 0}}}});
  EXPECT_EQ(driver.answer(1), (json{{"id", 1}, {"error", "xdg-open was not found on PATH"}}));
}

// A reader that goes away (the window closed, a script ended) must not kill the driver: it
// finishes every request and exits normally, where an unguarded SIGPIPE would end it.
TEST_F(DriverProtocol, AReaderThatGoesAwayDoesNotEndTheDriver) {
  Driver driver(dataHome, bin, /*readOutput=*/false);
  driver.send(json{{"id", "open"}, {"cmd", "choose"}, {"args", {{"mode", "open"}}}, {"dialog", utf8(journal)}});
  for (int i = 0; i < 20; ++i)
    driver.send(json{{"id", i}, {"cmd", "write"},
                     {"args", {{"token", "stale"}, {"files", json::array()}}}});
  driver.closeInput();
  EXPECT_EQ(driver.exitCode(), 0);
  // The journal was opened although nobody read the answer.
  EXPECT_EQ(readFile(dataHome / "app.nolvara.desktop" / "journal.json"), json(utf8(journal)).dump());
}

}  // namespace

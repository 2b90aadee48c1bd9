#pragma once
// The command-line driver: the command layer behind a line protocol on stdin and stdout.
// Each input line is one request {"id", "cmd", "args", "dialog"}; each answer is one line
// {"id", "ok"} or {"id", "error"}; watcher events are lines {"event": "journal-change", ...}.
// Worker commands run on a pool (answers in any order), main-thread commands in order.

#include "command_layer.hpp"
#include "worker_pool.hpp"

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolvara {

class JournalDriver final : public ShellServices {
 public:
  JournalDriver(std::FILE* out, std::string appId, unsigned workers);
  ~JournalDriver() override;

  // Handles one input line; worker commands are queued, main-thread commands run now.
  void handleLine(std::string_view line);
  // Waits for every answer, then stops the watcher.
  void finish();

  // ShellServices: dialogs answer from the request's "dialog" member.
  std::optional<std::string> pickFolder() override;
  std::optional<std::string> pickFile(bool markdownOnly) override;
  std::optional<std::string> openWithSystem(const std::string& target, bool isAddress) override;
  void journalChanged(const std::string& token, const std::vector<std::string>& paths) override;

 private:
  void writeLine(const std::string& line);
  void answer(const std::string& idJson, const CommandResult& result);

  std::FILE* out_;
  std::mutex outMutex_;
  CommandLayer layer_;
  WorkerPool pool_;
  bool finished_ = false;
};

}  // namespace nolvara

/*
 * Turns each input line into a command for layer_ and writes the result to out_ as one JSON line.
 * handleLine checks the request, then either runs the command at once or queues it on pool_; both
 * paths end in answer and writeLine. The dialog text travels beside the args in a thread-local, so
 * pickFolder and pickFile see it only when called on the thread that runs the request. No line may
 * be handled after finish, which stops the pool.
 */
#include "journal_driver.hpp"

#include "system_opener.hpp"

#include <nlohmann/json.hpp>

namespace nolvara {

using nlohmann::json;

namespace {

// The dialog answer of the request that the current worker thread is running.
thread_local std::optional<std::string> tDialogAnswer;

// Failure texts may carry bytes of a path that are not UTF-8; never let that break a line.
std::string jsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

JournalDriver::JournalDriver(std::FILE* out, std::string appId, unsigned workers)
    : out_(out), layer_(*this, std::move(appId)), pool_(workers) {}

JournalDriver::~JournalDriver() { finish(); }

void JournalDriver::writeLine(const std::string& line) {
  // Pool workers and the caller of handleLine both write here, so one lock spans text, newline and
  // flush to keep lines whole.
  std::lock_guard lock(outMutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void JournalDriver::answer(const std::string& idJson, const CommandResult& result) {
  std::string line = "{\"id\":" + idJson;
  if (result.ok) {
    // The result is spliced in as it is and must already be valid JSON, while a failure is plain
    // text that jsonText quotes and escapes.
    line += ",\"ok\":" + result.json + "}";
  } else {
    line += ",\"error\":" + jsonText(result.failure) + "}";
  }
  writeLine(line);
}

void JournalDriver::handleLine(std::string_view line) {
  if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return;  // blank line
  json request;
  try {
    request = json::parse(line);
  } catch (const json::exception& e) {
    answer("null", CommandResult{false, {}, std::string("not a JSON object: ") + e.what()});
    return;
  }
  if (!request.is_object()) {
    answer("null", CommandResult{false, {}, "not a JSON object: the line holds " +
                                                std::string(request.type_name())});
    return;
  }
  const auto idIt = request.find("id");
  // Kept as JSON text, so an id "u" is echoed with its quotes and 3 stays a number.
  const std::string idJson = idIt == request.end() ? "null" : jsonText(*idIt);

  const auto cmdIt = request.find("cmd");
  if (cmdIt == request.end() || !cmdIt->is_string()) {
    answer(idJson, CommandResult{false, {}, "the request has no command name `cmd` as a text"});
    return;
  }
  std::string name = cmdIt->get<std::string>();
  const auto where = CommandLayer::threadOf(name);
  if (!where) {
    answer(idJson, CommandResult{false, {}, "unknown command `" + name + "`"});
    return;
  }

  std::optional<std::string> dialog;
  // A missing and a null `dialog` both leave the optional empty, which the pickers return as no
  // choice.
  if (const auto it = request.find("dialog"); it != request.end() && !it->is_null()) {
    if (!it->is_string()) {
      answer(idJson, CommandResult{false, {}, "the request's `dialog` is neither a text nor null"});
      return;
    }
    dialog = it->get<std::string>();
  }
  json args = json::object();
  if (const auto it = request.find("args"); it != request.end()) args = std::move(*it);

  if (*where == CommandThread::Main) {
    tDialogAnswer = std::move(dialog);
    answer(idJson, layer_.run(name, args));
    tDialogAnswer.reset();
    return;
  }
  pool_.submit([this, idJson, name = std::move(name), args = std::move(args),
                dialog = std::move(dialog)]() mutable {
    tDialogAnswer = std::move(dialog);
    const CommandResult result = layer_.run(name, args);
    // Pool threads are reused, so a leftover answer would reach the next request on this thread.
    tDialogAnswer.reset();
    answer(idJson, result);
  });
}

void JournalDriver::finish() {
  if (finished_) return;
  finished_ = true;
  // Queued tasks still call layer_, so the pool has to drain before the layer shuts down.
  pool_.finish();
  layer_.shutdown();
}

std::optional<std::string> JournalDriver::pickFolder() { return tDialogAnswer; }

std::optional<std::string> JournalDriver::pickFile(bool) { return tDialogAnswer; }

std::optional<std::string> JournalDriver::openWithSystem(const std::string& target, bool) {
  return openWithSystemOpener(target);
}

void JournalDriver::journalChanged(const std::string& token, const std::vector<std::string>& paths) {
  json payload = json::array({token, paths});
  writeLine("{\"event\":\"journal-change\",\"payload\":" + jsonText(payload) + "}");
}

}  // namespace nolvara

#include "command_bridge.hpp"

#include "split_json.hpp"

#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace nolvara {

namespace {
// A large answer leaves hundreds of MB freed in the workers' heaps (file texts, JSON); hand them
// back to the system instead of keeping them for the next opening.
void giveBackFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Ends a split answer: the skeleton, or when the JSON could not be split the whole JSON text,
// which the page tells from a skeleton by its leading space (the strings sent so far are then
// ignored). False in that case. Frees the JSON text either way.
bool finishSkeleton(BulkText& skeleton, BulkText& strings, std::optional<std::string> split, std::string& json) {
  strings.finish();
  const bool splittable = split.has_value();
  if (splittable) {
    skeleton.finishWith(std::move(*split));
  } else {
    json.insert(json.begin(), ' ');
    skeleton.finishWith(std::move(json));
  }
  json = std::string();
  giveBackFreedMemory();
  return splittable;
}
}  // namespace

CommandBridge::CommandBridge(CommandLayer& layer, BulkAnswers& bulk, QObject* parent)
    : QObject(parent), layer_(layer), bulk_(bulk) {
  // Dialogs hold a worker while they are open, so keep enough threads for storage work besides.
  pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
  pool_.setObjectName(QStringLiteral("nolvara-commands"));
  // The end-to-end tests hold the bodies of a headers-first answer back for this long, to use
  // the window before they arrive.
  holdBodies_ = std::chrono::milliseconds(qEnvironmentVariableIntValue("NOLVARA_TEST_HOLD_BODIES_MS"));
}

CommandBridge::~CommandBridge() { drain(); }

void CommandBridge::drain() { pool_.waitForDone(); }

CommandBridge::Answer CommandBridge::runCommand(const std::string& name, const QString& argsJson,
                                                const std::vector<std::string>& laterFolders) {
  nlohmann::json args;
  try {
    args = nlohmann::json::parse(argsJson.toStdString());
  } catch (const std::exception&) {
    return {Failure, QStringLiteral("%1: the arguments are not valid JSON").arg(QString::fromStdString(name))};
  }
  if (!args.is_object())
    return {Failure, QStringLiteral("%1: the arguments must be an object").arg(QString::fromStdString(name))};

  CommandResult result;
  try {
    result = layer_.run(name, args);
  } catch (const std::exception& e) {
    return {Failure, QStringLiteral("%1 failed: %2").arg(QString::fromStdString(name), QString::fromUtf8(e.what()))};
  } catch (...) {
    return {Failure, QStringLiteral("%1 failed with an internal error").arg(QString::fromStdString(name))};
  }
  if (!result.ok) return {Failure, QString::fromStdString(result.failure)};
  if (result.json.size() >= BulkAnswers::kThreshold && !laterFolders.empty()) {
    // Headers first: the page reads every header while the bodies are still being cut out and
    // sent in chunks. Enough parts are parked for the most chunks the answer can give; those not
    // needed are finished empty and forgotten once the split knows how many it used.
    auto skeleton = std::make_shared<BulkText>();
    auto strings = std::make_shared<BulkText>();
    strings->reserve(result.json.size());
    const std::size_t chunkBytes = 4 * 1024 * 1024;
    std::vector<BulkAnswers::Text> parts = {skeleton, strings};
    const std::size_t maxChunks = result.json.size() / chunkBytes + 1;
    for (std::size_t i = 0; i < maxChunks; ++i) parts.push_back(std::make_shared<BulkText>());
    const QString id = bulk_.park(parts);
    Answer answer{HeadersFirst, id};
    answer.then = [this, id, parts, skeleton, strings, laterFolders, chunkBytes, json = std::move(result.json)]() mutable {
      // The page asks for the bodies only once it has the skeleton, so they are handed over
      // after it.
      std::vector<std::string> chunks;
      const LaterBodies later{laterFolders, chunkBytes,
                              [&](std::size_t, std::string chunk) { chunks.push_back(std::move(chunk)); }};
      const SplitProgress progress = [&](std::size_t ready) { strings->publish(ready); };
      auto split = splitJsonInto(json, strings->buffer(), progress, &later);
      // The whole JSON text went to the page, as from invoke: no body part is read.
      if (!finishSkeleton(*skeleton, *strings, std::move(split), json)) chunks.clear();
      if (holdBodies_.count() > 0 && !chunks.empty()) std::this_thread::sleep_for(holdBodies_);
      // Never more chunks than parked: each but the last holds at least chunkBytes.
      for (std::size_t part = 2; part < parts.size(); ++part) {
        const std::size_t chunk = part - 2;
        if (chunk < chunks.size()) {
          parts[part]->finishWith(std::move(chunks[chunk]));
        } else {
          parts[part]->finish();
          bulk_.forget(id, part);
        }
      }
    };
    return answer;
  }
  if (result.json.size() >= BulkAnswers::kThreshold) {
    // The page starts reading the strings while the rest is still being split; the texts are
    // moved, never copied.
    auto skeleton = std::make_shared<BulkText>();
    auto strings = std::make_shared<BulkText>();
    strings->reserve(result.json.size());
    Answer answer{BulkResult, bulk_.park({skeleton, strings})};
    answer.then = [skeleton, strings, json = std::move(result.json)]() mutable {
      auto split = splitJsonInto(json, strings->buffer(), [&](std::size_t ready) { strings->publish(ready); });
      finishSkeleton(*skeleton, *strings, std::move(split), json);
    };
    return answer;
  }
  return {Result, QString::fromStdString(result.json)};
}

void CommandBridge::invoke(int callId, const QString& name, const QString& argsJson) {
  dispatch(callId, name, argsJson, {});
}

void CommandBridge::invokeLater(int callId, const QString& name, const QString& argsJson, const QStringList& laterFolders) {
  std::vector<std::string> folders;
  for (const QString& folder : laterFolders) folders.push_back(folder.toStdString());
  dispatch(callId, name, argsJson, std::move(folders));
}

void CommandBridge::dispatch(int callId, const QString& name, const QString& argsJson, std::vector<std::string> laterFolders) {
  const std::string command = name.toStdString();
  const auto thread = CommandLayer::threadOf(command);
  if (!thread) {
    emit answered(callId, Failure, QStringLiteral("unknown command: %1").arg(name));
    return;
  }
  if (*thread == CommandThread::Main) {
    const Answer a = runCommand(command, argsJson, laterFolders);
    if (a.then) a.then();
    emit answered(callId, a.kind, a.payload);
    return;
  }
  // Leave the main thread at once: decoding, the work and the encoding all happen on a worker.
  pool_.start([this, callId, command, argsJson, laterFolders = std::move(laterFolders)] {
    Answer a = runCommand(command, argsJson, laterFolders);
    auto then = std::move(a.then);
    QMetaObject::invokeMethod(
        this, [this, callId, kind = a.kind, payload = a.payload] { emit answered(callId, kind, payload); },
        Qt::QueuedConnection);
    if (then) then();
  });
}

void CommandBridge::sendJournalChange(const QString& payloadJson) { emit journalChange(payloadJson); }

}  // namespace nolvara

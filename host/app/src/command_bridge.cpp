#include "command_bridge.hpp"

#include "split_json.hpp"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <string>
#include <vector>

namespace nolvara {

CommandBridge::CommandBridge(CommandLayer& layer, BulkAnswers& bulk, QObject* parent)
    : QObject(parent), layer_(layer), bulk_(bulk) {
  // Dialogs hold a worker while they are open, so keep enough threads for storage work besides.
  pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
  pool_.setObjectName(QStringLiteral("nolvara-commands"));
}

CommandBridge::~CommandBridge() { drain(); }

void CommandBridge::drain() { pool_.waitForDone(); }

CommandBridge::Answer CommandBridge::runCommand(const std::string& name, const QString& argsJson) {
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
  if (result.json.size() >= BulkAnswers::kThreshold) {
    // The page starts reading the strings while the rest is still being split; the texts are
    // moved, never copied.
    auto skeleton = std::make_shared<BulkText>();
    auto strings = std::make_shared<BulkText>();
    strings->reserve(result.json.size());
    Answer answer{BulkResult, bulk_.park({skeleton, strings})};
    answer.then = [skeleton, strings, json = std::move(result.json)]() mutable {
      auto split = splitJsonInto(json, strings->buffer(), [&](std::size_t ready) { strings->publish(ready); });
      strings->finish();
      if (split) {
        skeleton->finishWith(std::move(*split));
      } else {
        // Not splittable: the whole JSON text, which the page tells from a skeleton by its
        // leading space; the strings sent so far are ignored.
        json.insert(json.begin(), ' ');
        skeleton->finishWith(std::move(json));
      }
    };
    return answer;
  }
  return {Result, QString::fromStdString(result.json)};
}

void CommandBridge::invoke(int callId, const QString& name, const QString& argsJson) {
  const std::string command = name.toStdString();
  const auto thread = CommandLayer::threadOf(command);
  if (!thread) {
    emit answered(callId, Failure, QStringLiteral("unknown command: %1").arg(name));
    return;
  }
  if (*thread == CommandThread::Main) {
    const Answer a = runCommand(command, argsJson);
    if (a.then) a.then();
    emit answered(callId, a.kind, a.payload);
    return;
  }
  // Leave the main thread at once: decoding, the work and the encoding all happen on a worker.
  pool_.start([this, callId, command, argsJson] {
    Answer a = runCommand(command, argsJson);
    auto then = std::move(a.then);
    QMetaObject::invokeMethod(
        this, [this, callId, kind = a.kind, payload = a.payload] { emit answered(callId, kind, payload); },
        Qt::QueuedConnection);
    if (then) then();
  });
}

void CommandBridge::sendJournalChange(const QString& payloadJson) { emit journalChange(payloadJson); }

}  // namespace nolvara

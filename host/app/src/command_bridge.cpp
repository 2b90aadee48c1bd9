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
    // The texts are moved, never copied: a journal's answer is tens of MB.
    std::vector<std::string> parts;
    if (auto split = splitJson(result.json)) {
      result.json = std::string();  // freed before the answer is parked
      parts.push_back(std::move(split->skeleton));
      parts.push_back(std::move(split->strings));
      return {SplitResult, bulk_.park(std::move(parts))};
    }
    parts.push_back(std::move(result.json));
    return {BulkResult, bulk_.park(std::move(parts))};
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
    emit answered(callId, a.kind, a.payload);
    return;
  }
  // Leave the main thread at once: decoding, the work and the encoding all happen on a worker.
  pool_.start([this, callId, command, argsJson] {
    Answer a = runCommand(command, argsJson);
    QMetaObject::invokeMethod(
        this, [this, callId, a = std::move(a)] { emit answered(callId, a.kind, a.payload); },
        Qt::QueuedConnection);
  });
}

void CommandBridge::sendJournalChange(const QString& payloadJson) { emit journalChange(payloadJson); }

}  // namespace nolvara

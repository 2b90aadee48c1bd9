#pragma once
// The page's side of the message bridge, registered on the web channel as "host".
// The page calls invoke(callId, name, argsJson); every call is answered exactly once through
// the signal answered(callId, kind, payload):
//   kind 0: payload is the result as JSON text;
//   kind 1: payload is the failure text;
//   kind 2: payload is the id of a large answer in the split form (split_json.hpp), fetched
//           from nolvara://bridge/answer/<id>/<part>: the skeleton is part 0, the strings
//           part 1. A part 0 beginning with a space is instead the whole answer's JSON text.
//   kind 3: the same for invokeLater: the strings hold the records' headers only, and the
//           bodies of the records in the named folders follow in parts 2, 3, ... (their count is
//           in the skeleton; split_json.hpp). The page can read the headers and go on while the
//           bodies are still coming.
// Worker commands run on a thread pool; main-thread commands run here, to completion, before
// the next message of the window is handled.

#include "bulk_answers.hpp"
#include "command_layer.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nolvara {

class CommandBridge : public QObject {
  Q_OBJECT
 public:
  enum AnswerKind { Result = 0, Failure = 1, BulkResult = 2, HeadersFirst = 3 };

  CommandBridge(CommandLayer& layer, BulkAnswers& bulk, QObject* parent = nullptr);
  ~CommandBridge() override;

  // Waits for every worker command to finish (dialogs must have been cancelled first).
  void drain();

  Q_INVOKABLE void invoke(int callId, const QString& name, const QString& argsJson);
  // The same command; a large answer's file records in `laterFolders` send their bodies after
  // every header (kind 3). A small answer comes as from invoke.
  Q_INVOKABLE void invokeLater(int callId, const QString& name, const QString& argsJson, const QStringList& laterFolders);

  // Sends journal-change to the page; the payload is the JSON list [token, paths].
  void sendJournalChange(const QString& payloadJson);

 signals:
  void answered(int callId, int kind, const QString& payload);
  void journalChange(const QString& payload);

 private:
  struct Answer {
    AnswerKind kind;
    QString payload;
    // Work that finishes a large answer after the page was told where to read it.
    std::function<void()> then = {};
  };
  Answer runCommand(const std::string& name, const QString& argsJson, const std::vector<std::string>& laterFolders);
  void dispatch(int callId, const QString& name, const QString& argsJson, std::vector<std::string> laterFolders);

  CommandLayer& layer_;
  BulkAnswers& bulk_;
  QThreadPool pool_;
  std::chrono::milliseconds holdBodies_{0};
};

}  // namespace nolvara

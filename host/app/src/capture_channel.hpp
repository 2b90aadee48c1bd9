#pragma once
// The local channel through which `nolvara --capture` reaches a window that is already open,
// so that a captured thought goes through that window's journal state (one program, one
// journal) instead of a second one. The first window of a settings folder listens; a
// request is one JSON line, {"open": true} (show the quick-capture dialog) or {"text": "…"}
// (save it), answered by one JSON line {"ok": true, "path": "…"} or {"ok": false,
// "failure": "…"}. Only the same user can connect.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLocalServer;

namespace nolvara {

// The channel's name for the settings folder of this user: a socket inside that folder on
// Linux (a short fallback name when its path is too long for a socket), a named pipe on Windows.
QString captureChannelName(const QString& settingsFolder);

class CaptureServer : public QObject {
  Q_OBJECT
 public:
  // Answers one request; `reply` may be called later, once, with the answer object.
  using Handler = std::function<void(const QJsonObject& request, std::function<void(QJsonObject)> reply)>;

  CaptureServer(QString name, Handler handler, QObject* parent = nullptr);
  // False when another window already listens (that window then takes the requests).
  bool listen();

 private:
  void accept();
  QString name_;
  Handler handler_;
  QLocalServer* server_;
};

// Sends a request to the window listening on the channel and waits for its answer; nullopt
// when no window listens. A window that does not answer in time gives a failure answer.
std::optional<QJsonObject> askRunningWindow(const QString& name, const QJsonObject& request, int timeoutMs);

}  // namespace nolvara

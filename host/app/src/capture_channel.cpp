#include "capture_channel.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace nolvara {

namespace {
// Longest request accepted: a thought is one line, this is far beyond any.
constexpr qint64 kMostRequestBytes = 1 << 20;
}  // namespace

QString captureChannelName(const QString& settingsFolder) {
  const QByteArray digest =
      QCryptographicHash::hash(settingsFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
#ifdef Q_OS_WIN
  return QStringLiteral("nolvara-capture-") + QString::fromLatin1(digest);
#else
  // A socket file's path must fit into about 100 bytes.
  const QString inside = QDir(settingsFolder).filePath(QStringLiteral("capture.sock"));
  if (inside.toUtf8().size() < 100) return inside;
  return QDir(QDir::tempPath()).filePath(QStringLiteral("nolvara-capture-") + QString::fromLatin1(digest));
#endif
}

CaptureServer::CaptureServer(QString name, Handler handler, QObject* parent)
    : QObject(parent), name_(std::move(name)), handler_(std::move(handler)), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &CaptureServer::accept);
}

bool CaptureServer::listen() {
  if (server_->listen(name_)) return true;
  // A socket left behind by a program that ended abruptly answers nobody: take its place.
  // One that answers belongs to a running window, which keeps it.
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(500)) return false;
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

void CaptureServer::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->property("taken").toBool()) return;
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMostRequestBytes) socket->abort();
        return;
      }
      socket->setProperty("taken", true);
      const QJsonDocument doc = QJsonDocument::fromJson(socket->readLine());
      auto reply = [socket = QPointer<QLocalSocket>(socket)](QJsonObject answer) {
        if (!socket) return;
        socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
        socket->disconnectFromServer();
      };
      if (!doc.isObject()) {
        reply(QJsonObject{{"ok", false}, {"failure", QStringLiteral("the request is not a JSON object")}});
        return;
      }
      handler_(doc.object(), reply);
    });
  }
}

std::optional<QJsonObject> askRunningWindow(const QString& name, const QJsonObject& request, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(1000)) return std::nullopt;
  socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  if (!socket.waitForBytesWritten(1000)) return std::nullopt;
  QByteArray line;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) {
      if (socket.canReadLine()) break;
      return QJsonObject{{"ok", false}, {"failure", QStringLiteral("the open Nolvara window did not answer")}};
    }
  }
  line = socket.readLine();
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  if (!doc.isObject()) return QJsonObject{{"ok", false}, {"failure", QStringLiteral("the open Nolvara window gave no answer")}};
  return doc.object();
}

}  // namespace nolvara

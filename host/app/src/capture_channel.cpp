#include "capture_channel.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace nolvara {

namespace {
// Longest request accepted: a thought is one line, this is far beyond any.
constexpr qint64 kMostRequestBytes = 1 << 20;

// Only a program of the same user may hand over or take a thought: the socket's permissions
// say so where it lives in the settings folder, and the peer's credentials say so always
// (also for the fallback name in the shared temporary folder). On Windows the pipe's access
// list admits only the user.
bool sameUser(const QLocalSocket& socket) {
#if defined(Q_OS_LINUX)
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid();
#elif defined(Q_OS_UNIX)
  uid_t uid = 0;
  gid_t gid = 0;
  if (getpeereid(int(socket.socketDescriptor()), &uid, &gid) != 0) return false;
  return uid == geteuid();
#else
  (void)socket;
  return true;
#endif
}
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
    if (!sameUser(*socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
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
  // A socket of another user under our name is no window of ours: nothing is handed to it.
  if (!sameUser(socket)) return std::nullopt;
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

/*
 * Listens with TLS on a loopback port and answers each request from tables the test fills by path.
 * answer() gathers a socket's bytes until the request header is complete, counts the request, then
 * sends one reply and closes the connection. A path that was never set up gets a 404, and one
 * marked as hanging gets no answer.
 */
#include "https_test_server.hpp"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <stdexcept>

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates, QObject* parent)
    : QObject(parent), server_(new QSslServer(this)) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificates.server);
  tls.setPrivateKey(certificates.serverKey);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the client is not asked for a certificate
  server_->setSslConfiguration(tls);
  connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  // Port 0 lets the system choose a free port, so test runs side by side do not collide; origin()
  // reports the one chosen.
  if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("test server cannot listen");
}

HttpsTestServer::~HttpsTestServer() { server_->close(); }

void HttpsTestServer::serve(const QString& path, const QByteArray& body, int status) {
  replies_[path] = Reply{status, body};
}

void HttpsTestServer::redirect(const QString& path, const QString& location) {
  replies_[path] = Reply{302, "moved", location.toUtf8()};
}

void HttpsTestServer::hang(const QString& path) { hanging_.insert(path); }

QString HttpsTestServer::origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_->serverPort()); }

void HttpsTestServer::answer(QTcpSocket* socket) {
  // A request may arrive in several pieces, so what has come so far is kept on the socket itself
  // until the blank line ends the header.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  if (!request.contains("\r\n\r\n")) return;
  QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
  QString path = firstLine.size() >= 2 ? QString::fromLatin1(firstLine[1]) : QString();
  // Counted before the hanging check, so requestsFor() includes requests that are held open.
  requests_[path] += 1;
  if (hanging_.contains(path)) return;
  Reply reply = replies_.value(path, Reply{404, "not found", {}});
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Length: " +
                    QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n";
  if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
  head += "\r\n";
  socket->write(head + reply.body);
  // Qt closes the socket only after the pending bytes are written, so the reply is not cut off.
  socket->disconnectFromHost();
}

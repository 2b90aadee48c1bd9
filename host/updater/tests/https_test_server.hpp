#pragma once
// A small HTTPS server on 127.0.0.1 for the updater tests, living in the test's own event loop:
// it serves fixed answers by path, or holds a request open without answering (a slow service).

#include "test_tls.hpp"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class QSslServer;
class QTcpSocket;

class HttpsTestServer : public QObject {
  Q_OBJECT
 public:
  explicit HttpsTestServer(const TestCertificates& certificates, QObject* parent = nullptr);
  ~HttpsTestServer() override;

  void serve(const QString& path, const QByteArray& body, int status = 200);
  void hang(const QString& path);
  void redirect(const QString& path, const QString& location);
  QString origin() const;  // "https://127.0.0.1:<port>"
  int requestsFor(const QString& path) const { return requests_.value(path); }

 private:
  void answer(QTcpSocket* socket);

  struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray location;
  };
  QSslServer* server_;
  QMap<QString, Reply> replies_;
  QSet<QString> hanging_;
  QMap<QString, int> requests_;
};

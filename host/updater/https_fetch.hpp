#pragma once
// HTTPS requests of the updater: full certificate verification, never plain http, redirects only
// to https, a deadline for the manifest and a stall limit for the package download.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace nolvara::updater {

class HttpsFetcher : public QObject {
  Q_OBJECT
 public:
  // trustedCas replaces the system's certificate authorities when set (only tests set it).
  explicit HttpsFetcher(std::optional<QList<QSslCertificate>> trustedCas, QObject* parent = nullptr);

  // The whole answer within deadlineMs and at most maxBytes, or the failure text.
  void fetchBytes(const QUrl& url, int deadlineMs, qint64 maxBytes,
                  std::function<void(std::optional<QByteArray> body, QString error)> done);

  // Streams the answer into filePath; fails when no byte arrives for stallMs.
  void fetchToFile(const QUrl& url, const QString& filePath, int stallMs,
                   std::function<void(std::optional<QString> error)> done);

  // Why a URL is refused before any connection is made; empty when it may be fetched.
  static QString refusalFor(const QUrl& url);

 private:
  QNetworkRequest requestFor(const QUrl& url) const;

  QNetworkAccessManager* network_;
  std::optional<QList<QSslCertificate>> trustedCas_;
};

}  // namespace nolvara::updater

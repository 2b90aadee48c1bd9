/*
 * Fetches over HTTPS with Qt's asynchronous network classes, either into memory under a size and
 * time limit or into a file under a stall limit. Both ways check the URL first, send a request
 * built by requestFor and report through done. The handlers of one request share an outcome
 * string: a handler that aborts the request writes its reason there first, and the finished
 * handler prefers that reason to Qt's own error.
 */
#include "https_fetch.hpp"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace nolvara::updater {
namespace {

// Returns an empty string for success. The redirect error is tested first, because the redirecting
// answer can have a status of its own, such as 302, which would be reported instead.
QString failureOf(QNetworkReply* reply) {
  if (reply->error() == QNetworkReply::InsecureRedirectError)
    return QStringLiteral("Updates are fetched only over HTTPS; refused a redirect to plain http");
  int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // An answer that is not a success is reported by its status, whatever error Qt maps it to.
  if (status != 0 && (status < 200 || status > 299))
    return QStringLiteral("The update service answered HTTP %1").arg(status);
  // Reached with status 0, when no HTTP answer came, or with a 2xx answer whose transfer broke
  // off.
  if (reply->error() != QNetworkReply::NoError)
    return QStringLiteral("The update service is unreachable: %1").arg(reply->errorString());
  return {};
}

}  // namespace

HttpsFetcher::HttpsFetcher(std::optional<QList<QSslCertificate>> trustedCas, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), trustedCas_(std::move(trustedCas)) {}

QString HttpsFetcher::refusalFor(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("The update address is not valid");
  if (url.scheme() != QLatin1String("https"))
    return QStringLiteral("Updates are fetched only over HTTPS; refused %1").arg(url.toDisplayString());
  return {};
}

QNetworkRequest HttpsFetcher::requestFor(const QUrl& url) const {
  QNetworkRequest request(url);
  // Redirects are followed only from https to https.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // Replaces the list of authorities instead of adding to it, and only in this request's copy of
  // the default configuration.
  if (trustedCas_) tls.setCaCertificates(*trustedCas_);
  request.setSslConfiguration(tls);
  return request;
}

void HttpsFetcher::fetchBytes(const QUrl& url, int deadlineMs, qint64 maxBytes,
                              std::function<void(std::optional<QByteArray>, QString)> done) {
  if (QString refusal = refusalFor(url); !refusal.isEmpty()) {
    // The zero timer delivers the refusal from the event loop, so done does not run before
    // fetchBytes has returned.
    QTimer::singleShot(0, this, [done, refusal] { done(std::nullopt, refusal); });
    return;
  }
  QNetworkReply* reply = network_->get(requestFor(url));
  auto outcome = std::make_shared<QString>();  // set when we end the request ourselves
  // The timer belongs to the reply and goes with it. Arriving data does not restart it, so it
  // limits the whole request, body included.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, [reply, outcome, deadlineMs] {
    *outcome = QStringLiteral("The update service did not answer within %1 seconds").arg(deadlineMs / 1000.0);
    // abort leads to the finished signal, whose handler reads outcome, so the reason must be set
    // before this call.
    reply->abort();
  });
  deadline->start(deadlineMs);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, outcome, maxBytes](qint64 received, qint64) {
    // Counts the bytes received, not the announced length. A body of exactly maxBytes is accepted.
    if (received > maxBytes && outcome->isEmpty()) {
      *outcome = QStringLiteral("The update information is too large");
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [reply, outcome, done] {
    reply->deleteLater();
    if (!outcome->isEmpty()) return done(std::nullopt, *outcome);
    if (QString failure = failureOf(reply); !failure.isEmpty()) return done(std::nullopt, failure);
    done(reply->readAll(), {});
  });
}

void HttpsFetcher::fetchToFile(const QUrl& url, const QString& filePath, int stallMs,
                               std::function<void(std::optional<QString>)> done) {
  if (QString refusal = refusalFor(url); !refusal.isEmpty()) {
    QTimer::singleShot(0, this, [done, refusal] { done(refusal); });
    return;
  }
  auto file = std::make_shared<QFile>(filePath);
  // Opened before the request, so an unwritable path costs no download. Truncate discards what the
  // file held before.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    QString error = QStringLiteral("The update cannot be saved: %1").arg(file->errorString());
    QTimer::singleShot(0, this, [done, error] { done(error); });
    return;
  }
  QNetworkRequest request = requestFor(url);
  // This limit starts again whenever bytes move, so a slow but steady download may take longer
  // than stallMs in total.
  request.setTransferTimeout(stallMs);
  QNetworkReply* reply = network_->get(request);
  auto outcome = std::make_shared<QString>();
  connect(reply, &QNetworkReply::readyRead, reply, [reply, file, outcome] {
    // Only a successful answer's body is the package.
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) return;
    QByteArray chunk = reply->readAll();
    if (file->write(chunk) != chunk.size() && outcome->isEmpty()) {
      *outcome = QStringLiteral("The update cannot be saved: %1").arg(file->errorString());
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [reply, file, outcome, done, stallMs] {
    reply->deleteLater();
    // A failed write sets outcome before it aborts, so a cancelled request without a reason here
    // is taken as the transfer timeout.
    if (outcome->isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
      *outcome = QStringLiteral("The download of the update stalled for %1 seconds").arg(stallMs / 1000.0);
    if (outcome->isEmpty()) *outcome = failureOf(reply);
    if (outcome->isEmpty()) {
      QByteArray rest = reply->readAll();
      // QFile buffers its writes, so a full disk may show only at the flush; success is not
      // reported before that.
      if (file->write(rest) != rest.size() || !file->flush())
        *outcome = QStringLiteral("The update cannot be saved: %1").arg(file->errorString());
    }
    // Closed before done runs, so the caller finds the complete file.
    file->close();
    done(outcome->isEmpty() ? std::nullopt : std::optional<QString>(*outcome));
  });
}

}  // namespace nolvara::updater

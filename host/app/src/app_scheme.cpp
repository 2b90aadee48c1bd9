/*
 * Serves the page's requests on the program's own scheme. The request handler decides by host: the
 * bridge host hands out parts of parked answers, streamed through a BulkTextDevice, the own origin
 * gets interface files from memory, and any other address is denied. Both kinds of reply device
 * belong to the request job and go away with it.
 */
#include "app_scheme.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace nolvara {

QUrl startPageUrl() {
  return QUrl(QStringLiteral("%1://%2/index.html").arg(kScheme, kAppHost));
}

bool isOwnOrigin(const QUrl& url) {
  // A port of -1 means the address names none, so the same host with an explicit port does not
  // count as the own origin.
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kAppHost) && url.port() == -1;
}

void registerAppScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AppSchemeHandler::AppSchemeHandler(InterfaceFiles& files, BulkAnswers& answers, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), files_(files), answers_(answers) {}

namespace {
void reply(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, QByteArray body) {
  auto* buffer = new QBuffer(job);
  // The data goes in before opening, because QBuffer does not accept setData while open.
  buffer->setData(std::move(body));
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeType, buffer);
}
}  // namespace

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() == QLatin1String(kBridgeHost)) {
    const QString path = url.path();
    const QString prefix = QStringLiteral("/answer/");
    if (job->requestMethod() != "GET" || !path.startsWith(prefix)) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    // <id>/<part number>
    const QStringList address = path.mid(prefix.size()).split(u'/');
    // Both tests must hold: "abc/1" asks for part 1, while "abc", "abc/x" and "abc/1/2" end as not
    // found without touching the parked answers.
    bool numbered = address.size() == 2;
    const uint part = numbered ? address[1].toUInt(&numbered, 10) : 0;
    BulkAnswers::Text text = numbered ? answers_.collect(address[0], part) : nullptr;
    if (text) {
      job->reply("text/plain; charset=utf-8", new BulkTextDevice(std::move(text), job));
    } else {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
    return;
  }
  if (!isOwnOrigin(url)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  ServedFile file = files_.serve(url.path());
  if (file.mimeType.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  reply(job, file.mimeType, std::move(file.body));
}

}  // namespace nolvara

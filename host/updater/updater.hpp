#pragma once
// The two objects the page calls directly over the web channel:
//
//   updater.check(id, timeoutMs)          -> updater.answered(id, {ok, update | error})
//   updater.downloadAndInstall(id, handle) -> updater.answered(id, {ok, error?})
//   process.restart(id)                    -> the program starts again, or process.answered(id, {ok:false, error})
//
// `update` is null (up to date) or {handle, version, currentVersion, date, body, install};
// `install` says how this copy takes the update: "self", "system" (the package manager) or
// "other" (it cannot replace itself). The site, key
// and version are the build-time settings; only the test variant of the library can change them.

#include "release_manifest.hpp"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace nolvara::updater {

class HttpsFetcher;

// The longest a check may wait for the manifest.
inline constexpr int kCheckTimeoutMs = 12000;

#ifdef NOLVARA_UPDATER_TESTING
struct UpdaterTestOptions {
  QString site;                          // e.g. "https://127.0.0.1:4431"
  QString publicKeyBase64;               // Base64 of the test's minisign public-key file
  QString currentVersion = QStringLiteral("1.9.0");
  QList<QSslCertificate> trustedCas;     // replaces the system's authorities
  QString programPath;                   // the installed executable an install replaces
  int downloadStallMs = 30000;
};
#endif

class Updater : public QObject {
  Q_OBJECT
 public:
  // programPath: the running executable as it was at start (its folder is the program folder).
  explicit Updater(const QString& programPath, QObject* parent = nullptr);
#ifdef NOLVARA_UPDATER_TESTING
  explicit Updater(const UpdaterTestOptions& options, QObject* parent = nullptr);
#endif
  ~Updater() override;

  // Fetches the manifest, waiting at most timeoutMs (capped at 12000).
  Q_INVOKABLE void check(int requestId, int timeoutMs);
  // Downloads, verifies and installs the update a check found under handle.
  Q_INVOKABLE void downloadAndInstall(int requestId, const QString& handle);

 signals:
  void answered(int requestId, const QJsonObject& answer);

 private:
  struct Config {
    QString site;
    QString publicKeyBase64;
    QString currentVersion;
    QString programPath;
    int downloadStallMs = 30000;
  };
  Updater(Config config, std::optional<QList<QSslCertificate>> trustedCas, QObject* parent);

  void answerFailure(int requestId, const QString& error);
  void verifyAndInstall(int requestId, const Offer& offer, const QString& packagePath);

  Config config_;
  HttpsFetcher* fetcher_;
  QMap<QString, Offer> offers_;
  int nextHandle_ = 1;
  bool installing_ = false;
  std::unique_ptr<QTemporaryDir> downloadDir_;
  QThreadPool pool_;  // verification and unpacking never run on the main thread
};

class ProcessFacility : public QObject {
  Q_OBJECT
 public:
  using Launcher =
      std::function<bool(const QString& program, const QStringList& arguments, const QString& workingDirectory)>;

  // programPath and the working folder as they were at start.
  explicit ProcessFacility(const QString& programPath, QObject* parent = nullptr);
#ifdef NOLVARA_UPDATER_TESTING
  ProcessFacility(const QString& programPath, const QString& workingDirectory, Launcher launcher,
                  std::function<void()> quit, QObject* parent = nullptr);
#endif

  // Starts the program again with the same arguments, then ends this one.
  Q_INVOKABLE void restart(int requestId);

 signals:
  void answered(int requestId, const QJsonObject& answer);

 private:
  QString programPath_;
  QString workingDirectory_;
  Launcher launcher_;
  std::function<void()> quit_;
};

}  // namespace nolvara::updater

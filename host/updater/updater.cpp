/*
 * Looks for a newer release, downloads and installs it, and starts the program again.
 * Updater::check fetches the manifest and stores an offer under a handle; downloadAndInstall takes
 * that handle, saves the package in a temporary folder and passes it to verifyAndInstall, which
 * works on a pool thread and reports back to the object's own thread. ProcessFacility then
 * launches the program at the path recorded at start and quits this one. Results come through the
 * answered signal, matched to the request by its id.
 */
#include "updater.hpp"

#include "folder_install.hpp"
#include "https_fetch.hpp"
#include "minisign.hpp"
#include "update_settings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <filesystem>

namespace nolvara::updater {
namespace {

// 1 << 20 is 1048576 bytes, the size limit given to the manifest download.
constexpr qint64 kManifestMaxBytes = 1 << 20;

// Without an argument the value is null, which for a check means that there is nothing newer.
QJsonObject okAnswer(const QJsonValue& value = QJsonValue::Null) {
  return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("value"), value}};
}

QJsonObject failureAnswer(const QString& error) {
  return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// Goes through UTF-16 so that names outside ASCII do not depend on the narrow character encoding,
// which on Windows need not be UTF-8.
std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// The package's own file name (an installer keeps its extension), reduced to safe characters.
QString packageFileName(const QUrl& url) {
  // For example "my app(1).tar.gz" becomes "myapp1.tar.gz". An address without a file name gives
  // "update-package", and ".." gives "update-package..", so the result cannot name a parent
  // folder.
  QString name;
  for (QChar c : url.fileName())
    if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')) name += c;
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name = QStringLiteral("update-package") + name;
  return name;
}

// How a found update can be installed on this copy, told to the page with the offer: "self"
// (the program installs it), "system" (the system's package manager owns this copy, so the
// person updates it there) or "other" (a copy that cannot replace itself, e.g. a build tree).
QString installRouteFor(const QString& programPath) {
#ifdef _WIN32
  Q_UNUSED(programPath);
  return QStringLiteral("self");
#else
  // The folder that holds the executable decides, not the executable itself.
  switch (installKindOf(fsPath(QFileInfo(programPath).absolutePath()))) {
    case InstallKind::OwnArchive:
      return QStringLiteral("self");
    case InstallKind::SystemPackage:
      return QStringLiteral("system");
    case InstallKind::Elsewhere:
      break;
  }
  return QStringLiteral("other");
#endif
}

}  // namespace

Updater::Updater(const QString& programPath, QObject* parent)
    : Updater(Config{QString::fromUtf8(settings::kSite), QString::fromUtf8(settings::kPublicKey),
                     QString::fromUtf8(settings::kVersion), programPath},
              std::nullopt, parent) {}

#ifdef NOLVARA_UPDATER_TESTING
Updater::Updater(const UpdaterTestOptions& o, QObject* parent)
    : Updater(Config{o.site, o.publicKeyBase64, o.currentVersion, o.programPath, o.downloadStallMs}, o.trustedCas,
              parent) {}
#endif

Updater::Updater(Config config, std::optional<QList<QSslCertificate>> trustedCas, QObject* parent)
    : QObject(parent), config_(std::move(config)), fetcher_(new HttpsFetcher(std::move(trustedCas), this)) {
  // With one thread, jobs in the pool run one after another and never side by side.
  pool_.setMaxThreadCount(1);
}

// The job in verifyAndInstall uses this, so the object must not go away before the job has ended.
// An install in progress therefore delays destruction.
Updater::~Updater() { pool_.waitForDone(); }

void Updater::answerFailure(int requestId, const QString& error) { emit answered(requestId, failureAnswer(error)); }

// Gives one of three answers: a failure, success with null when nothing is newer, or success with
// the offer.
void Updater::check(int requestId, int timeoutMs) {
  // A caller may shorten the time limit but not extend it: zero, negative and larger values become
  // kCheckTimeoutMs.
  if (timeoutMs <= 0 || timeoutMs > kCheckTimeoutMs) timeoutMs = kCheckTimeoutMs;
  QString site = config_.site;
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  QUrl endpoint(site + QStringLiteral("/updates/desktop.json"));
  // Becomes null when the Updater is destroyed, so a callback that arrives later returns without
  // touching it.
  QPointer<Updater> self(this);
  fetcher_->fetchBytes(endpoint, timeoutMs, kManifestMaxBytes,
                       [self, requestId](std::optional<QByteArray> body, QString error) {
    if (!self) return;
    if (!body) return self->answerFailure(requestId, error);
    auto result = offerFromManifest(std::string_view(body->constData(), static_cast<size_t>(body->size())),
                                    self->config_.currentVersion.toStdString(), runningPlatformKey());
    if (!result.ok()) return self->answerFailure(requestId, QString::fromStdString(result.error));
    if (!result.value->has_value()) return emit self->answered(requestId, okAnswer());
    const Offer& offer = **result.value;
    // The receiver gets a handle and descriptive texts, but not the package address or signature.
    // These stay in offers_, so an install uses exactly what the check stored.
    QString handle = QString::number(self->nextHandle_++);
    self->offers_.insert(handle, offer);
    emit self->answered(requestId, okAnswer(QJsonObject{
                                       {QStringLiteral("handle"), handle},
                                       {QStringLiteral("version"), QString::fromStdString(offer.version)},
                                       {QStringLiteral("currentVersion"), QString::fromStdString(offer.currentVersion)},
                                       {QStringLiteral("date"), QString::fromStdString(offer.date)},
                                       {QStringLiteral("body"), QString::fromStdString(offer.notes)},
                                       {QStringLiteral("install"), installRouteFor(self->config_.programPath)},
                                   }));
  });
}

// Refusals come first, cheapest before costlier, and are answered before this call returns. The
// download then runs on its own, and its callback leads to verifyAndInstall.
void Updater::downloadAndInstall(int requestId, const QString& handle) {
  if (installing_) return answerFailure(requestId, QStringLiteral("An update is already being installed"));
  auto found = offers_.constFind(handle);
  if (found == offers_.constEnd())
    return answerFailure(requestId, QStringLiteral("This update is no longer known; check for updates again"));
  // A copy, because the callback needs the offer after this call has returned, and a later check
  // may change offers_ in the meantime.
  const Offer offer = found.value();
#ifndef _WIN32
  // Refuse before downloading anything when this copy cannot replace itself.
  if (auto refusal = refusalForProgramFolder(fsPath(QFileInfo(config_.programPath).absolutePath()),
                                             config_.site.toStdString()))
    return answerFailure(requestId, QString::fromStdString(*refusal));
#endif
  QUrl url(QString::fromStdString(offer.package.url));
  // Refuses an unsuitable address before a temporary folder is made for it.
  if (QString refusal = HttpsFetcher::refusalFor(url); !refusal.isEmpty()) return answerFailure(requestId, refusal);
  // Held as a member because the package must outlive this call; assigning a new folder also
  // removes one left from an earlier attempt.
  downloadDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/nolvara-update-XXXXXX"));
  if (!downloadDir_->isValid())
    return answerFailure(requestId, QStringLiteral("No temporary folder for the update: %1").arg(downloadDir_->errorString()));
  // Set only after the last early return, since a refusal must not block later attempts. From here
  // on, each way to an answer has to clear it again.
  installing_ = true;
  QString packagePath = downloadDir_->filePath(packageFileName(url));
  QPointer<Updater> self(this);
  fetcher_->fetchToFile(url, packagePath, config_.downloadStallMs,
                        [self, requestId, offer, packagePath](std::optional<QString> error) {
    if (!self) return;
    if (error) {
      self->installing_ = false;
      return self->answerFailure(requestId, *error);
    }
    self->verifyAndInstall(requestId, offer, packagePath);
  });
}

// Runs on the object's own thread but leaves the slow work to the pool, so the event loop keeps
// going during verification and unpacking.
void Updater::verifyAndInstall(int requestId, const Offer& offer, const QString& packagePath) {
  // The worker gets its own copy and reads no member that belongs to the other thread.
  const Config config = config_;
  pool_.start([this, requestId, offer, packagePath, config] {
    // Nothing is installed unless this returns no failure. The version from the manifest goes in
    // too, so a signed package of another version is refused.
    std::optional<std::string> failure =
        checkSignedPackage(fsPath(packagePath), offer.package.signature, config.publicKeyBase64.toStdString(),
                           offer.version);
#ifdef _WIN32
    if (!failure) failure = startWindowsInstaller(fsPath(packagePath), fsPath(config.programPath));
#else
    if (!failure) {
      QFileInfo program(config.programPath);
      failure = installArchiveOverFolder(fsPath(packagePath), fsPath(program.absolutePath()),
                                         program.fileName().toStdString(), config.site.toStdString());
    }
#endif
    // Goes back to the thread of this object, so installing_, downloadDir_ and the signal are used
    // there only. If the object is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(this, [this, requestId, failure] {
      installing_ = false;
      if (failure) {
        downloadDir_.reset();
        return answerFailure(requestId, QString::fromStdString(*failure));
      }
#ifdef _WIN32
      // The installer runs from the temporary folder after we are gone, and restarts the program.
      downloadDir_->setAutoRemove(false);
      emit answered(requestId, okAnswer());
      // Quitting waits for the next pass of the event loop, after the emit above has returned.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
#else
      // The package is no longer needed once unpacked, so its folder is removed before success is
      // announced.
      downloadDir_.reset();
      emit answered(requestId, okAnswer());
#endif
    }, Qt::QueuedConnection);
  });
}

// The working folder is read here and not at restart, so the object has to be constructed before
// anything changes it or an install replaces the program.
ProcessFacility::ProcessFacility(const QString& programPath, QObject* parent)
    : QObject(parent),
      programPath_(programPath),
      workingDirectory_(QDir::currentPath()),
      launcher_([](const QString& program, const QStringList& arguments, const QString& workingDirectory) {
        // A detached process goes on running after this one has quit.
        return QProcess::startDetached(program, arguments, workingDirectory);
      }),
      quit_([] { QCoreApplication::quit(); }) {}

#ifdef NOLVARA_UPDATER_TESTING
// Lets a test choose the working folder and watch the launch and the quit without causing either.
ProcessFacility::ProcessFacility(const QString& programPath, const QString& workingDirectory, Launcher launcher,
                                 std::function<void()> quit, QObject* parent)
    : QObject(parent),
      programPath_(programPath),
      workingDirectory_(workingDirectory),
      launcher_(std::move(launcher)),
      quit_(std::move(quit)) {}
#endif

// Passes on the arguments this process was started with, leaving out the first, which is the
// program name.
void ProcessFacility::restart(int requestId) {
  // Paths recorded at start: after an install the running program's own executable and working
  // folder lie in the folder that was moved aside and removed, while the recorded paths name the
  // new version. A working folder that is gone gives way to the program's folder.
  QStringList arguments = QCoreApplication::arguments().mid(1);
  QString workingDirectory = workingDirectory_;
  if (!QFileInfo(workingDirectory).isDir()) workingDirectory = QFileInfo(programPath_).absolutePath();
  // The launch comes before the answer and the quit: if it fails, this process stays alive and can
  // report it.
  if (!launcher_(programPath_, arguments, workingDirectory)) {
    emit answered(requestId, failureAnswer(QStringLiteral("Nolvara could not be started again from %1").arg(programPath_)));
    return;
  }
  emit answered(requestId, okAnswer());
  // The zero timer lets the answer go out before the program ends. With this as context, the timer
  // does nothing once the object is gone.
  QTimer::singleShot(0, this, [this] { quit_(); });
}

}  // namespace nolvara::updater

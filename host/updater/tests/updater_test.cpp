// The updater end to end: a real HTTPS server on 127.0.0.1 with a test authority, packages
// signed by the real minisign tool, and a real install over a test program folder.
#include "folder_install.hpp"
#include "https_test_server.hpp"
#include "release_manifest.hpp"
#include "test_tls.hpp"
#include "test_tools.hpp"
#include "updater.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

using namespace nolvara::updater;
using namespace updater_test;

namespace {

// Must match the path that Updater::check appends to the site address.
const QString kManifestPath = QStringLiteral("/updates/desktop.json");
// The last part of this path also becomes the name of the downloaded file.
const QString kPackagePath = QStringLiteral("/download/nolvara-1.9.1-linux-x86_64.tar.gz");

// Runs call, then the event loop until the object answers requestId. The guard only keeps a
// broken build from hanging CI; no test depends on how quickly an answer comes.
template <class Facility>
QJsonObject answerOf(Facility* facility, int requestId, const std::function<void()>& call) {
  // The signal is connected before call() runs, because some answers are emitted inside it, such
  // as the refusal of an unknown handle. In that case the loop is not entered at all: a quit()
  // before exec() would be lost, and exec() would wait for the guard.
  QEventLoop loop;
  std::optional<QJsonObject> answer;
  // With the loop as context object, the connection ends together with the locals the lambda
  // refers to, so a late answer cannot reach them.
  QObject::connect(facility, &Facility::answered, &loop, [&](int id, const QJsonObject& a) {
    if (id != requestId) return;
    answer = a;
    loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  call();
  if (!answer) loop.exec();
  if (!answer) ADD_FAILURE() << "no answer to request " << requestId;
  // After a timeout the caller gets an empty object, whose "ok" reads as false, so the test goes
  // on to fail instead of crashing.
  return answer.value_or(QJsonObject{});
}

QString errorOf(const QJsonObject& answer) { return answer.value("error").toString(); }

// Lists the package under the key of the platform the test runs on, so the updater finds an entry
// for itself.
QByteArray manifest(const QString& version, const QString& url, const std::string& signature) {
  QJsonObject platforms{{QString::fromStdString(runningPlatformKey()),
                         QJsonObject{{"url", url}, {"signature", QString::fromStdString(signature)}}}};
  return QJsonDocument(QJsonObject{{"version", version},
                                   {"notes", "Week review shows the season"},
                                   {"pub_date", "2026-12-01T10:00:00Z"},
                                   {"platforms", platforms}})
      .toJson();
}

// Runs an Updater against a local HTTPS server and a program folder on disk. Key pairs,
// certificates and the package are shared by the suite because external tools make them; the
// server and the program folder are new for each test, so an install in one test cannot affect the
// next.
class UpdaterTest : public ::testing::Test {
 protected:
  // Two key pairs are made: options() hands the updater the public key of "trusted", while "other"
  // serves to produce well-formed signatures that must be refused.
  static void SetUpTestSuite() {
    shared = std::make_unique<Shared>();
    shared->trusted = makeKeyPair(shared->dir.path(), "trusted");
    shared->other = makeKeyPair(shared->dir.path(), "other");
    shared->package = makePackage(shared->dir.path(), {.version = "1.9.1"});
  }
  // Destroying Shared also removes its temporary folder with the keys and the package.
  static void TearDownTestSuite() { shared.reset(); }

  // Each test starts with version 1.9.0 installed, marker included, as the only entry in apps.
  // Tests rely on that when they list the folder afterwards.
  void SetUp() override {
    apps = dir.path() / "apps";
    makeProgramFolder(apps / "nolvara", {.version = "1.9.0"});
  }

  // Describes a 1.9.0 copy that accepts the test authority and the "trusted" key. Tests change
  // single fields of the returned value before they construct an Updater.
  UpdaterTestOptions options() const {
    UpdaterTestOptions o;
    o.site = server.origin();
    o.publicKeyBase64 = QString::fromStdString(shared->trusted.publicKeyBase64());
    o.currentVersion = QStringLiteral("1.9.0");
    o.trustedCas = {shared->tls.authority};
    // This names the executable; the folder around it is what an install replaces.
    o.programPath = QString::fromStdString((apps / "nolvara" / "nolvara").string());
    return o;
  }

  // Takes a new id for each request, so answerOf can tell its answer from that of another request.
  QJsonObject check(Updater& updater, int timeoutMs = kCheckTimeoutMs) {
    int id = nextId++;
    return answerOf(&updater, id, [&] { updater.check(id, timeoutMs); });
  }

  QJsonObject install(Updater& updater, const QString& handle) {
    int id = nextId++;
    return answerOf(&updater, id, [&] { updater.downloadAndInstall(id, handle); });
  }

  // Publishes a package and a manifest offering it, checks, and installs what was found.
  QJsonObject checkAndInstall(Updater& updater, const QByteArray& packageBytes, const std::string& signature,
                              const QString& url = {}) {
    server.serve(kPackagePath, packageBytes);
    // An empty url stands for the package on the test server; a test passes its own to try a
    // redirect or a plain-http address.
    server.serve(kManifestPath, manifest("1.9.1", url.isEmpty() ? server.origin() + kPackagePath : url, signature));
    QJsonObject found = check(updater);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. After
    // a failed check the handle is empty, and the install then fails as well.
    EXPECT_TRUE(found.value("ok").toBool()) << errorOf(found).toStdString();
    return install(updater, found.value("value").toObject().value("handle").toString());
  }

  std::string installedVersion() const { return readFile(apps / "nolvara" / "resources" / "version.txt"); }

  // The certificates are made by the member initializer, so constructing Shared is enough to have
  // them.
  struct Shared {
    TempDir dir;
    TestCertificates tls = makeTestCertificates("Nolvara test authority");
    MinisignKeys trusted, other;
    fs::path package;
  };
  static inline std::unique_ptr<Shared> shared;

  TempDir dir;
  fs::path apps;
  // Reads shared while the fixture is being constructed. This works because GoogleTest runs
  // SetUpTestSuite before it constructs the first fixture.
  HttpsTestServer server{shared->tls};
  int nextId = 1;
};

// A greater version is offered with its details, an equal or lower one gives a successful answer
// with a null value. No package is served here, since a check reads only the manifest.
TEST_F(UpdaterTest, CheckOffersOnlyAGreaterVersion) {
  Updater updater(options());
  server.serve(kManifestPath, manifest("1.9.1", server.origin() + kPackagePath, "U0lH"));
  QJsonObject found = check(updater);
  ASSERT_TRUE(found.value("ok").toBool()) << errorOf(found).toStdString();
  QJsonObject update = found.value("value").toObject();
  EXPECT_EQ(update.value("version").toString(), "1.9.1");
  EXPECT_EQ(update.value("currentVersion").toString(), "1.9.0");
  EXPECT_EQ(update.value("date").toString(), "2026-12-01T10:00:00Z");
  EXPECT_EQ(update.value("body").toString(), "Week review shows the season");
  EXPECT_FALSE(update.value("handle").toString().isEmpty());
  EXPECT_EQ(update.value("install").toString(), "self") << "a copy from the archive installs its update";
  {
    UpdaterTestOptions unmarked = options();
    // The same program folder without the marker file: the update is still offered, but with the
    // route "other", because this copy cannot replace itself.
    makeProgramFolder(dir.path() / "by-hand", {.version = "1.9.0", .marker = false});
    unmarked.programPath = QString::fromStdString((dir.path() / "by-hand" / "nolvara").string());
    Updater byHand(unmarked);
    QJsonObject offered = check(byHand);
    EXPECT_EQ(offered.value("value").toObject().value("install").toString(), "other");
  }

  // One equal and one lower version. Having nothing to offer is not an error, so "ok" stays true
  // and only the value is null.
  for (const char* notGreater : {"1.9.0", "1.8.4"}) {
    server.serve(kManifestPath, manifest(notGreater, server.origin() + kPackagePath, "U0lH"));
    QJsonObject none = check(updater);
    EXPECT_TRUE(none.value("ok").toBool()) << notGreater << ": " << errorOf(none).toStdString();
    EXPECT_TRUE(none.value("value").isNull()) << notGreater << " was offered";
  }
}

// Four ways a check can fail before a manifest is read: no answer in time, no listener, an unknown
// authority and plain http. The counters at the end prove that the last two sent no request, which
// the error text alone would not show.
TEST_F(UpdaterTest, CheckFailsWhenTheServiceCannotBeReachedOrTrusted) {
  // A port that was just free: nothing listens there.
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Once the probe is closed, connecting to that number
  // is refused.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 closedPort = probe.serverPort();
  probe.close();
  // A plain-http service that counts the connections it gets.
  QTcpServer plain;
  ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
  int plainConnections = 0;
  QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++plainConnections; });
  // A server whose certificate comes from an authority the updater does not trust.
  HttpsTestServer stranger(makeTestCertificates("Some other authority"));
  stranger.serve(kManifestPath, manifest("1.9.1", stranger.origin() + kPackagePath, "U0lH"));

  // Used by the "slow" case, whose limit of 300 ms appears in the expected message as 0.3 seconds.
  server.hang(kManifestPath);
  // The error is only a part of the expected message, so the wording around it may change without
  // breaking the test.
  struct Case {
    const char* name;
    QString site;
    int timeoutMs;
    const char* error;
  } cases[] = {
      {"slow", server.origin(), 300, "did not answer within 0.3 seconds"},
      {"unreachable", QStringLiteral("https://127.0.0.1:%1").arg(closedPort), kCheckTimeoutMs, "unreachable"},
      {"untrusted certificate", stranger.origin(), kCheckTimeoutMs, "unreachable"},
      {"plain http", QStringLiteral("http://127.0.0.1:%1").arg(plain.serverPort()), kCheckTimeoutMs, "only over HTTPS"},
  };
  // The site is fixed when an Updater is constructed, so each case needs its own.
  for (const auto& c : cases) {
    UpdaterTestOptions o = options();
    o.site = c.site;
    Updater updater(o);
    QJsonObject answer = check(updater, c.timeoutMs);
    EXPECT_FALSE(answer.value("ok").toBool()) << c.name;
    EXPECT_TRUE(errorOf(answer).contains(QLatin1String(c.error))) << c.name << " gave: " << errorOf(answer).toStdString();
  }
  EXPECT_EQ(plainConnections, 0) << "a plain-http address was contacted";
  EXPECT_EQ(stranger.requestsFor(kManifestPath), 0) << "a request went to an untrusted server";
}

// Covers an HTTP error status and a readable manifest that offers a greater version, but only for
// another platform. Both must be failures and not "nothing to offer".
TEST_F(UpdaterTest, CheckFailsOnAnErrorAnswerOrAManifestWithoutThisPlatform) {
  Updater updater(options());
  QJsonObject missing = check(updater);  // nothing served yet: 404
  EXPECT_FALSE(missing.value("ok").toBool());
  EXPECT_TRUE(errorOf(missing).contains("HTTP 404")) << errorOf(missing).toStdString();

  QJsonObject otherPlatformOnly{{"version", "1.9.1"},
                                {"platforms", QJsonObject{{"plan9-mips", QJsonObject{{"url", "https://x.test/p"},
                                                                                     {"signature", "U0lH"}}}}}};
  server.serve(kManifestPath, QJsonDocument(otherPlatformOnly).toJson());
  QJsonObject none = check(updater);
  EXPECT_FALSE(none.value("ok").toBool());
  EXPECT_TRUE(errorOf(none).contains("No update is published for this system")) << errorOf(none).toStdString();
}

// A full update from 1.9.0 to 1.9.1, then the restart that follows it. The restart half uses a
// recording launcher and a counting quit function, so no program is started and the test process
// keeps running.
TEST_F(UpdaterTest, InstallReplacesTheProgramFolderAndRestartsTheInstalledProgram) {
  Updater updater(options());
  QByteArray bytes = QByteArray::fromStdString(readFile(shared->package));
  QJsonObject installed = checkAndInstall(updater, bytes, sign(shared->trusted, shared->package, "version:1.9.1"));
  ASSERT_TRUE(installed.value("ok").toBool()) << errorOf(installed).toStdString();
  // The newline comes from makeProgramFolder, which writes it after the version.
  EXPECT_EQ(installedVersion(), "1.9.1\n");
  // apps must hold the program folder alone: an old version moved aside or a half-unpacked new one
  // would show up here.
  EXPECT_EQ(namesIn(apps), std::vector<std::string>{"nolvara"});

  // The restart starts the program at the path recorded at start, which now holds 1.9.1, from
  // the working folder recorded at start; one that went with the old version gives way to the
  // program folder.
  const QString program = options().programPath;
  const QString programFolder = QString::fromStdString((apps / "nolvara").string());
  // Pairs the working folder recorded at start with the one the new process must get. The third
  // does not exist on disk, so the program folder takes its place.
  struct Case {
    QString workingAtStart;
    QString workingAtRestart;
  } cases[] = {
      {programFolder, programFolder},  // started from inside the program folder
      {QString::fromStdString(dir.path().string()), QString::fromStdString(dir.path().string())},
      {programFolder + "/resources-of-1.9.0", programFolder},
  };
  for (const auto& c : cases) {
    std::vector<QStringList> started;
    int quits = 0;
    // The launcher returns true to report a successful start; what it was given is compared below.
    ProcessFacility process(
        program, c.workingAtStart,
        [&](const QString& p, const QStringList&, const QString& cwd) {
          started.push_back({p, cwd});
          return true;
        },
        [&] { ++quits; });
    QJsonObject restarted = answerOf(&process, 7, [&] { process.restart(7); });
    EXPECT_TRUE(restarted.value("ok").toBool());
    // restart() answers at once and leaves quitting to a zero timer, which needs the event loop to
    // run once more.
    QCoreApplication::processEvents();  // the quit follows the answer
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (QStringList{program, c.workingAtRestart})) << c.workingAtStart.toStdString();
    EXPECT_EQ(quits, 1);
  }

  // The launcher now reports failure. The events are processed before the count is checked, so a
  // quit that was wrongly scheduled would be noticed.
  int quits = 0;
  ProcessFacility failing(
      program, programFolder, [](const QString&, const QStringList&, const QString&) { return false; },
      [&] { ++quits; });
  QJsonObject failed = answerOf(&failing, 8, [&] { failing.restart(8); });
  EXPECT_FALSE(failed.value("ok").toBool());
  EXPECT_TRUE(errorOf(failed).contains("could not be started again")) << errorOf(failed).toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(quits, 0) << "a failed restart must leave the program running";
}

// Each case breaks one condition for an install and expects its own message, with 1.9.0 still in
// place and nothing left beside it. The message matters: it shows that the intended check refused
// the package and not some other one.
TEST_F(UpdaterTest, InstallRefusesWhatItCannotProveAndKeepsTheOldVersion) {
  QByteArray good = QByteArray::fromStdString(readFile(shared->package));
  QByteArray tampered = good;
  // Flips one bit 100 bytes before the end. The size stays the same, so only the content can give
  // the change away.
  tampered[tampered.size() - 100] = static_cast<char>(tampered[tampered.size() - 100] ^ 0x20);
  // Signature text made once for the untouched package and used by three cases, among them the
  // tampered one, where it must no longer fit.
  const std::string signedGood = sign(shared->trusted, shared->package, "version:1.9.1");
  // signature is a function so that signing happens when the case runs. The two cases that sign
  // the good package with the trusted key differ only in the trusted comment: one has no version
  // entry, the other names 1.9.2 although 1.9.1 is offered.
  struct Case {
    const char* name;
    QByteArray served;
    std::function<std::string()> signature;
    QString url;  // empty: the test server's package address
    bool removeMarker;
    const char* error;
  } cases[] = {
      {"another key", good, [] { return sign(shared->other, shared->package, "version:1.9.1"); }, {}, false,
       "key this program does not trust"},
      {"tampered package", tampered, [&] { return signedGood; }, {}, false, "does not match its signature"},
      {"no signed version", good, [] { return sign(shared->trusted, shared->package, ""); }, {}, false,
       "does not state which version"},
      {"another signed version", good, [] { return sign(shared->trusted, shared->package, "version:1.9.2"); }, {},
       false, "for version 1.9.2"},
      {"plain http package", good, [&] { return signedGood; }, QStringLiteral("http://127.0.0.1:9/p.tar.gz"), false,
       "only over HTTPS"},
      {"not installed from the archive", good, [&] { return signedGood; }, {}, true, "not installed from its own"},
  };
  for (const auto& c : cases) {
    // The marker is not put back, and all cases share one program folder, so this case has to stay
    // last; a later one would be refused for the missing marker.
    if (c.removeMarker) fs::remove(apps / "nolvara" / kArchiveInstallMarker);
    // Earlier cases have already downloaded the package, so the count is compared with its value
    // before this case and not with zero.
    int downloadsBefore = server.requestsFor(kPackagePath);
    Updater updater(options());
    QJsonObject answer = checkAndInstall(updater, c.served, c.signature(), c.url);
    EXPECT_FALSE(answer.value("ok").toBool()) << c.name << " was installed";
    EXPECT_TRUE(errorOf(answer).contains(QLatin1String(c.error))) << c.name << " gave: " << errorOf(answer).toStdString();
    EXPECT_EQ(installedVersion(), "1.9.0\n") << c.name;
    EXPECT_EQ(namesIn(apps), std::vector<std::string>{"nolvara"}) << c.name;
    if (c.removeMarker)
      EXPECT_EQ(server.requestsFor(kPackagePath), downloadsBefore) << "downloaded although it could not install";
  }
}

// The manifest names an HTTPS address in both halves, so the check made before a download passes,
// and only the redirect target decides the outcome.
TEST_F(UpdaterTest, InstallFollowsRedirectsOnlyToHttps) {
  // Release files are often served through a redirect to another host.
  const QString redirected = QStringLiteral("/release/asset");
  QByteArray bytes = QByteArray::fromStdString(readFile(shared->package));
  std::string signature = sign(shared->trusted, shared->package, "version:1.9.1");
  QTcpServer plain;
  ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
  int plainConnections = 0;
  QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++plainConnections; });

  // The target is a listening server, so a connection would succeed and be counted if the redirect
  // were followed.
  server.redirect(redirected, QStringLiteral("http://127.0.0.1:%1/p.tar.gz").arg(plain.serverPort()));
  Updater refusing(options());
  QJsonObject down = checkAndInstall(refusing, bytes, signature, server.origin() + redirected);
  EXPECT_FALSE(down.value("ok").toBool()) << "followed a redirect to plain http";
  EXPECT_TRUE(errorOf(down).contains("refused a redirect to plain http")) << errorOf(down).toStdString();
  EXPECT_EQ(installedVersion(), "1.9.0\n");
  EXPECT_EQ(plainConnections, 0);

  // The same address now leads to the real package over HTTPS. The first half left 1.9.0 in place,
  // so this install starts from the same state.
  server.redirect(redirected, server.origin() + kPackagePath);
  Updater following(options());
  QJsonObject installed = checkAndInstall(following, bytes, signature, server.origin() + redirected);
  ASSERT_TRUE(installed.value("ok").toBool()) << errorOf(installed).toStdString();
  EXPECT_EQ(installedVersion(), "1.9.1\n");
}

// Signs with minisign's -l option and expects the same result as for the default signature format.
TEST_F(UpdaterTest, LegacySignatureIsAccepted) {
  Updater updater(options());
  QByteArray bytes = QByteArray::fromStdString(readFile(shared->package));
  QJsonObject installed = checkAndInstall(updater, bytes, sign(shared->trusted, shared->package, "version:1.9.1", true));
  ASSERT_TRUE(installed.value("ok").toBool()) << errorOf(installed).toStdString();
  EXPECT_EQ(installedVersion(), "1.9.1\n");
}

// No check has run on this Updater, so it knows no offers and must refuse any handle, with a
// message that tells the person what to do.
TEST_F(UpdaterTest, InstallNeedsAHandleFromACheck) {
  Updater updater(options());
  QJsonObject answer = install(updater, QStringLiteral("42"));
  EXPECT_FALSE(answer.value("ok").toBool());
  EXPECT_TRUE(errorOf(answer).contains("check for updates again")) << errorOf(answer).toStdString();
}

}  // namespace

// GoogleTest's own main is not enough: Qt's event loop and networking need a QCoreApplication that
// lives as long as the tests run.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

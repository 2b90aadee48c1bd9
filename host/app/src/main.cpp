// Starts the desktop window: the command layer with an empty journal state, the window's
// set-up step, the updater, the bridge to the page, and the window's event loop.

#include "app_scheme.hpp"
#include "bulk_answers.hpp"
#include "command_bridge.hpp"
#include "command_layer.hpp"
#include "desktop_integration.hpp"
#include "desktop_services.hpp"
#include "interface_files.hpp"
#include "main_window.hpp"
#include "quit_on_signal.hpp"
#include "updater_hook.hpp"
#include "desktop_extras.hpp"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

constexpr char kAppId[] = NOLVARA_APP_ID;
constexpr char kVersion[] = NOLVARA_VERSION;

// Developer tools are opened only through QTWEBENGINE_REMOTE_DEBUGGING, never by a
// command-line switch handed to the program.
std::vector<char*> withoutDebuggingSwitches(int argc, char** argv) {
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && (arg.starts_with("--remote-debugging") || arg.starts_with("--auto-open-devtools"))) continue;
    kept.push_back(argv[i]);
  }
  kept.push_back(nullptr);
  return kept;
}

int runWindow(int argc, char** argv) {
  nolvara::keepStandardErrorForRealProblems();
  nolvara::registerAppScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // `nolvara --capture`: only the quick-capture dialog, or the dialog of a window already open.
  const bool captureOnly = nolvara::captureOptionOf(argc, argv).has_value();
  if (captureOnly && nolvara::handQuickCaptureToWindow(kAppId)) return 0;
  QCoreApplication::setApplicationName(QStringLiteral("Nolvara"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
  QGuiApplication::setDesktopFileName(nolvara::desktopEntryId(QString::fromLatin1(kAppId)));

  // 1. The journal state, empty, inside the command layer.
  nolvara::DesktopServices services;
  nolvara::CommandLayer layer(services, kAppId);

  nolvara::InterfaceFiles files(nolvara::builtInInterfaceFiles());
  if (files.serve(QStringLiteral("/index.html")).body.isEmpty())
    throw std::runtime_error("the program was built without its interface (no start page)");
  nolvara::BulkAnswers bulk;

  // The web view's own storage (the interface's preferences) sits beside the settings file.
  auto* profile = new QWebEngineProfile(QStringLiteral("nolvara"), &app);
  const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  profile->setPersistentStoragePath(QDir(dataRoot).filePath(QString::fromLatin1(kAppId) + "/WebView"));
  profile->setHttpCacheType(QWebEngineProfile::NoCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  auto* scheme = new nolvara::AppSchemeHandler(files, bulk, &app);
  profile->installUrlSchemeHandler(nolvara::kScheme, scheme);

  QWebChannel channel;
  auto* bridge = new nolvara::CommandBridge(layer, bulk);
  services.setEventSink(bridge);

  // 2. The window and its set-up step.
  nolvara::MainWindow window(profile, &channel);
  window.setWindowIcon(nolvara::brandIcon(files.serve(QStringLiteral("/logo-alpha.png")).body));
  nolvara::reportPageProcessEnd(window.findChild<QWebEnginePage*>());
  // 3, 4. The updater and the process restart. They end before the application object does:
  // a network connection closed after it is gone makes Qt complain on standard error.
  QObject facilities;
  nolvara::registerUpdaterFacility(channel, &facilities);
  // 5. The command handler.
  channel.registerObject(QStringLiteral("host"), bridge);
  // The reminder's notifications and the quick capture from outside the window.
  nolvara::DesktopExtras extras(window, channel, kAppId, captureOnly);

  nolvara::closeOnTerminationSignals(window);
  window.start();
  const int code = app.exec();

  // Nothing is saved at the end; stop the watcher, release waiting dialogs, let the workers end.
  services.setEventSink(nullptr);
  layer.shutdown();
  services.cancelDialogs();
  bridge->drain();
  channel.deregisterObject(bridge);
  delete bridge;
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = withoutDebuggingSwitches(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  try {
    const auto capture = nolvara::captureOptionOf(count, args.data());
    if (capture && capture->withText) return nolvara::captureWithoutWindow(count, args.data(), kAppId);
    return runWindow(count, args.data());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Nolvara: %s\n", e.what());
    return 1;
  }
}

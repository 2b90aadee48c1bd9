/*
 * Carries a thought captured on the command line into the journal, and links the page to desktop
 * notifications and the quick-capture dialog. In a normal window, a request from the capture
 * channel reaches the bridge, which passes it to the page as a signal and keeps the reply callback
 * until the page answers with the same id. Requests that arrive before the page reports ready are
 * held and released at that point. The command-line path tries an open window over the same
 * channel first, and opens the journal storage itself only when no window took the request.
 */
#include "desktop_extras.hpp"

#include "command_layer.hpp"
#include "platform.hpp"
#include "settings_file.hpp"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QWebChannel>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace nolvara {

namespace {

constexpr char kCaptureOption[] = "--capture";
// How long `--capture "text"` waits for an open window to save the thought.
constexpr int kWindowAnswerMs = 15'000;

// The listening window and the command line both derive the name from the settings folder of the
// same appId, which is how they meet. Without a settings file or a UTF-8 form of its folder there
// is no channel, and callers carry on without one.
std::optional<QString> channelNameFor(const char* appId) {
  auto settings = SettingsFile::locate(appId);
  if (!settings) return std::nullopt;
  const auto folder = platform::pathToUtf8(settings->folder());
  if (!folder) return std::nullopt;
  return captureChannelName(QString::fromStdString(*folder));
}

// The capture-only window is a small one.
constexpr QSize kCaptureSize(560, 300);

}  // namespace

DesktopBridge::DesktopBridge(QWidget& window, DesktopNotifier& notifier, bool captureOnly, QObject* parent)
    : QObject(parent), window_(window), notifier_(notifier), captureOnly_(captureOnly) {
  connect(&notifier, &DesktopNotifier::activated, this, [this] {
    bringToFront();
    emit reminderClicked();
  });
}

void DesktopBridge::bringToFront() {
  // show() alone leaves a minimized window minimized, so that state is lifted first.
  if (window_.isMinimized()) window_.showNormal();
  window_.show();
  window_.raise();
  window_.activateWindow();
}

// A true "open" wins over any "text" in the same request and is answered at once, without waiting
// for the page. A text is answered only when the page calls answerCapture.
void DesktopBridge::handle(const QJsonObject& request, std::function<void(QJsonObject)> reply) {
  if (request.value(QStringLiteral("open")).toBool()) {
    bringToFront();
    // A flag rather than a count: several early open requests end in one dialog.
    if (pageReady_) emit quickCaptureRequested();
    else quickEarly_ = true;
    reply(QJsonObject{{"ok", true}});
    return;
  }
  const QJsonValue text = request.value(QStringLiteral("text"));
  if (!text.isString()) {
    reply(QJsonObject{{"ok", false}, {"failure", QStringLiteral("the request names nothing to do")}});
    return;
  }
  const int id = nextId_++;
  // The reply is stored before the signal goes out, so an answer that comes back during the emit
  // already finds its id.
  waiting_.emplace(id, std::move(reply));
  if (pageReady_) emit captureRequested(id, text.toString());
  else early_.emplace_back(id, text.toString());
}

void DesktopBridge::pageReady() {
  // A page loaded again (never in normal use) must not see the same requests twice.
  if (pageReady_) return;
  // Set before the held requests go out, so one arriving meanwhile is emitted directly. The
  // exchange empties early_ first, so the loop runs over a list nothing else can change.
  pageReady_ = true;
  for (auto& [id, text] : std::exchange(early_, {})) emit captureRequested(id, text);
  if (std::exchange(quickEarly_, false)) emit quickCaptureRequested();
}

// An unknown or already answered id is ignored. The entry is erased before its callback runs, so
// each request gets at most one reply. An empty failure text is what marks success.
void DesktopBridge::answerCapture(int id, const QString& path, const QString& failure) {
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  auto reply = std::move(it->second);
  waiting_.erase(it);
  if (failure.isEmpty()) reply(QJsonObject{{"ok", true}, {"path", path}});
  else reply(QJsonObject{{"ok", false}, {"failure", failure}});
}

void DesktopBridge::notify(const QString& title, const QString& body) {
  notifier_.show(title, body);
}

void DesktopBridge::finishCapture() {
  if (captureOnly_) window_.close();
}

DesktopExtras::DesktopExtras(QWidget& window, QWebChannel& channel, const char* appId, bool captureOnly) {
  notifier_ = makeDesktopNotifier(QString::fromLatin1(appId));
  bridge_ = std::make_unique<DesktopBridge>(window, *notifier_, captureOnly);
  channel.registerObject(QStringLiteral("desktop"), bridge_.get());
  if (captureOnly) {
    window.setMinimumSize(kCaptureSize);
    window.resize(kCaptureSize);
    // A capture-only window never listens, so it cannot take over the channel that a normal window
    // of the same settings would use.
    return;
  }
  if (auto name = channelNameFor(appId)) {
    // The handler holds a bare pointer to the bridge. It stays valid because server_ is declared
    // after bridge_ and is therefore destroyed first; keep that member order.
    server_ = std::make_unique<CaptureServer>(
        *name, [bridge = bridge_.get()](const QJsonObject& request, std::function<void(QJsonObject)> reply) {
          bridge->handle(request, std::move(reply));
        });
    // A second window of the same settings leaves the requests to the first.
    server_->listen();
  }
}

DesktopExtras::~DesktopExtras() = default;

bool handQuickCaptureToWindow(const char* appId) {
  const auto name = channelNameFor(appId);
  if (!name) return false;
  const auto answer = askRunningWindow(*name, QJsonObject{{"open", true}}, 5000);
  // No channel, no listening window, a timeout and a refusal all come out as false.
  return answer && answer->value(QStringLiteral("ok")).toBool();
}

// Looks only at the first match. "--capture" counts as having text when any argument follows it,
// while "--capture=" counts even with nothing after the sign; the empty text is then refused in
// captureWithoutWindow.
std::optional<CaptureOption> captureOptionOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kCaptureOption) return CaptureOption{i + 1 < argc};
    if (arg.starts_with(std::string(kCaptureOption) + "=")) return CaptureOption{true};
  }
  return std::nullopt;
}

namespace {

// Journal storage for the command line: there are no dialogs, no opener and nobody to tell
// about changes.
class NoShell final : public ShellServices {
 public:
  std::optional<std::string> pickFolder() override { return std::nullopt; }
  std::optional<std::string> pickFile(bool) override { return std::nullopt; }
  std::optional<std::string> openWithSystem(const std::string&, bool) override { return "no system opener here"; }
  void journalChanged(const std::string&, const std::vector<std::string>&) override {}
};

// The text after the option: the next arguments joined by spaces, or the part after "=".
QString captureTextOf(const QStringList& args) {
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String(kCaptureOption)) return args.mid(i + 1).join(QLatin1Char(' '));
    if (args[i].startsWith(QLatin1String(kCaptureOption) + QLatin1Char('='))) {
      // The option is 9 characters long, so mid(10) starts just after the "=". For
      // "--capture=milk" that gives "milk"; later arguments are not joined in this form.
      return args[i].mid(int(std::strlen(kCaptureOption)) + 1);
    }
  }
  return {};
}

// The inbox task the quick-capture dialog makes: a fresh upper-case uid, made today, with the
// trimmed text as its title and nothing else; fields in name order, values as JSON strings.
std::pair<std::string, std::string> inboxTaskFile(const QString& title) {
  std::string uid = platform::newToken();
  // toupper is undefined for negative values, hence the detour through unsigned char.
  for (char& c : uid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  std::string text = "---\nnolvara: 1\n";
  text += "created: " + nlohmann::json(today).dump() + "\n";
  // dump() adds the quotes and escapes, so a quote or line break in the title cannot end the field
  // early: say "hi" becomes "say \"hi\"".
  text += "title: " + nlohmann::json(title.toStdString()).dump() + "\n";
  text += "uid: " + nlohmann::json(uid).dump() + "\n";
  text += "---\n";
  return {"Дела/" + uid + ".md", text};
}

int fail(const QString& message, int code = 1) {
  std::fprintf(stderr, "Nolvara: %s\n", message.toLocal8Bit().constData());
  return code;
}

int saveWithoutWindow(const QString& title, const char* appId) {
  NoShell shell;
  CommandLayer layer(shell, appId);
  const CommandResult chosen = layer.run("choose", {{"mode", "resume"}});
  if (!chosen.ok) {
    QString folder;
    // Reads the remembered path only to word the failure: a folder that is gone gets its own
    // message.
    if (auto settings = SettingsFile::locate(appId)) {
      if (auto path = settings->readChosenPath(); path && *path) folder = QString::fromStdString(**path);
    }
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
      return fail(QStringLiteral("the journal folder %1 is gone; nothing was saved").arg(folder));
    return fail(QStringLiteral("the journal could not be opened (%1); nothing was saved")
                    .arg(QString::fromStdString(chosen.failure)));
  }
  const auto opened = nlohmann::json::parse(chosen.json);
  // A successful "choose" can still yield null, meaning no journal is remembered. This must be
  // ruled out before the token and path are read below.
  if (opened.is_null())
    return fail(QStringLiteral("no journal chosen yet; open Nolvara and choose a journal folder first"));
  const auto [path, text] = inboxTaskFile(title);
  const nlohmann::json files = nlohmann::json::array({{{"path", path}, {"text", text}, {"hash", nullptr}}});
  const CommandResult written = layer.run("write", {{"token", opened.at("token")}, {"files", files}});
  // Runs before the result is checked, so the layer is shut down whether or not the write
  // succeeded.
  layer.shutdown();
  if (!written.ok)
    return fail(QStringLiteral("the thought could not be saved (%1)").arg(QString::fromStdString(written.failure)));
  const QString root = QString::fromStdString(opened.at("path").get<std::string>());
  std::printf("%s\n", QDir::toNativeSeparators(QDir(root).filePath(QString::fromStdString(path))).toLocal8Bit().constData());
  return 0;
}

}  // namespace

int captureWithoutWindow(int argc, char** argv, const char* appId) {
  // No window and no display: only the core of Qt, for the arguments and the local channel.
  QCoreApplication app(argc, argv);
  const QString title = captureTextOf(QCoreApplication::arguments()).trimmed();
  if (title.isEmpty()) return fail(QStringLiteral("nothing to capture: the text is empty"), 2);
  if (const auto name = channelNameFor(appId)) {
    // Any answer is final, including a failure or a timeout: the window may still save the
    // thought, and writing it here too could store it twice. Only nullopt falls through to direct
    // storage.
    if (const auto answer = askRunningWindow(*name, QJsonObject{{"text", title}}, kWindowAnswerMs)) {
      if (!answer->value(QStringLiteral("ok")).toBool())
        return fail(answer->value(QStringLiteral("failure")).toString());
      std::printf("%s\n", QDir::toNativeSeparators(answer->value(QStringLiteral("path")).toString()).toLocal8Bit().constData());
      return 0;
    }
  }
  // Parsing the layer's JSON and reading its fields can throw; this turns that into a message and
  // exit status 1.
  try {
    return saveWithoutWindow(title, appId);
  } catch (const std::exception& e) {
    return fail(QStringLiteral("the thought could not be saved (%1)").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace nolvara

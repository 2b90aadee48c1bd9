#pragma once
// What the window does on the desktop beyond the page: the stop-time reminder as a desktop
// notification (a click brings the window to the front on the evening dialog), and the quick
// capture that `nolvara --capture` hands to an open window or opens on its own. The page
// reaches both through the channel object "desktop".

#include "capture_channel.hpp"
#include "desktop_notifier.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWebChannel;
class QWidget;

namespace nolvara {

class DesktopBridge : public QObject {
  Q_OBJECT
  // The window shows only the quick-capture dialog and closes when it is done.
  Q_PROPERTY(bool captureOnly READ captureOnly CONSTANT)
 public:
  DesktopBridge(QWidget& window, DesktopNotifier& notifier, bool captureOnly, QObject* parent = nullptr);

  bool captureOnly() const { return captureOnly_; }

  Q_INVOKABLE void notify(const QString& title, const QString& body);
  // The page's answer to captureRequested: the saved file's path, or the failure text.
  Q_INVOKABLE void answerCapture(int id, const QString& path, const QString& failure);
  // The capture-only window's dialog is done: the window closes.
  Q_INVOKABLE void finishCapture();
  // The page listens to the signals below; requests that came before are handed over now.
  Q_INVOKABLE void pageReady();

  // A request that came through the capture channel.
  void handle(const QJsonObject& request, std::function<void(QJsonObject)> reply);

 signals:
  void reminderClicked();
  void quickCaptureRequested();
  void captureRequested(int id, const QString& text);

 private:
  void bringToFront();
  QWidget& window_;
  DesktopNotifier& notifier_;
  bool captureOnly_;
  int nextId_ = 1;
  std::map<int, std::function<void(QJsonObject)>> waiting_;
  bool pageReady_ = false;
  // Texts captured before the page listened, by request id.
  std::vector<std::pair<int, QString>> early_;
  bool quickEarly_ = false;
};

// Everything above, for one window: made after the window, before the page loads.
class DesktopExtras {
 public:
  DesktopExtras(QWidget& window, QWebChannel& channel, const char* appId, bool captureOnly);
  ~DesktopExtras();

 private:
  // Destroyed in reverse order: the channel first, the notifier last.
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<DesktopBridge> bridge_;
  std::unique_ptr<CaptureServer> server_;
};

// `nolvara --capture`: a window that is already open shows its quick-capture dialog; true
// when one did, false when the caller should open a capture-only window itself.
bool handQuickCaptureToWindow(const char* appId);

// The command line's capture option: nullopt without `--capture`; otherwise the text that
// follows it (empty when none).
struct CaptureOption {
  bool withText = false;
};
std::optional<CaptureOption> captureOptionOf(int argc, char** argv);

// `nolvara --capture "text"`: saves the thought into the inbox of the last journal (through
// an open window when there is one), prints the saved file's path and gives the exit status.
int captureWithoutWindow(int argc, char** argv, const char* appId);

}  // namespace nolvara

// Notifications on Windows: the system shows a message of the notification-area icon as one
// of its own notifications. The icon is there only while a notification is on screen; a
// system without a notification area shows nothing.

#include "desktop_notifier.hpp"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace nolvara {

namespace {

class WindowsNotifier final : public DesktopNotifier {
  Q_OBJECT
 public:
  explicit WindowsNotifier(QObject* parent) : DesktopNotifier(parent) {
    icon_.setToolTip(QStringLiteral("Nolvara"));
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] {
      icon_.hide();
      emit activated();
    });
    connect(&icon_, &QSystemTrayIcon::activated, this, [this] {
      icon_.hide();
      emit activated();
    });
    hide_.setSingleShot(true);
    connect(&hide_, &QTimer::timeout, &icon_, &QSystemTrayIcon::hide);
  }

  void show(const QString& title, const QString& body) override {
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) return;
    // The icon of the notification is the window's own.
    if (icon_.icon().isNull()) {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->windowIcon().isNull()) {
          icon_.setIcon(window->windowIcon());
          break;
        }
      }
    }
    icon_.show();
    icon_.showMessage(title, body, QSystemTrayIcon::Information, kShownMs);
    // The system keeps the notification in its centre; the icon goes once it has been seen.
    hide_.start(kShownMs + 60'000);
  }

 private:
  static constexpr int kShownMs = 15'000;
  QSystemTrayIcon icon_;
  QTimer hide_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(const QString&, QObject* parent) {
  return std::make_unique<WindowsNotifier>(parent);
}

}  // namespace nolvara

#include "desktop_notifier_windows.moc"

// Notifications through the freedesktop notification service on the session bus. The call is
// asynchronous: a missing or slow service never holds the window.

#include "desktop_notifier.hpp"

#include "desktop_integration.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

namespace nolvara {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

class FreedesktopNotifier final : public DesktopNotifier {
  Q_OBJECT
 public:
  FreedesktopNotifier(const QString& appId, QObject* parent)
      : DesktopNotifier(parent), appId_(appId), present_(sessionBusKnown()) {
    if (!present_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
  }

  void show(const QString& title, const QString& body) override {
    if (!present_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop entry's id (its file name without ".desktop"), whose name and icon the
    // notification then carries.
    hints.insert(QStringLiteral("desktop-entry"), desktopEntryId(appId_));
    // The click itself is the "default" action; the label is what desktops that draw
    // actions as buttons show.
    const QStringList actions{kDefaultAction, title};
    call << QStringLiteral("Nolvara") << current_ << QString() << title << body << actions << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      QDBusPendingReply<uint> reply = *w;
      // No service, or it refused: the reminder is simply not shown.
      if (!reply.isError()) current_ = reply.value();
      w->deleteLater();
    });
  }

 private slots:
  void onActionInvoked(uint id, const QString& action) {
    if (id != 0 && id == current_ && action == kDefaultAction) emit activated();
  }
  void onClosed(uint id, uint) {
    if (id == current_) current_ = 0;
  }

 private:
  // Without a session bus that the desktop announced, none is started on the program's behalf.
  static bool sessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
  }

  QString appId_;
  bool present_;
  uint current_ = 0;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(const QString& appId, QObject* parent) {
  return std::make_unique<FreedesktopNotifier>(appId, parent);
}

}  // namespace nolvara

#include "desktop_notifier_linux.moc"

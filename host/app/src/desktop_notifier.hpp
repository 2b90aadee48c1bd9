#pragma once
// The desktop's notifications: the stop-time reminder appears there, also while the window is
// minimised or behind others. One implementation per system (the freedesktop notification
// service over D-Bus on Linux, the system's notifications on Windows); where the desktop has
// no notification service, showing does nothing and nothing fails.

#include <QObject>
#include <QString>

#include <memory>

namespace nolvara {

class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~DesktopNotifier() override = default;

  // Shows one notification; a newer one replaces the one still on screen. Never blocks.
  virtual void show(const QString& title, const QString& body) = 0;

 signals:
  // The person clicked the notification (or its one action).
  void activated();
};

// The implementation for this system. `appId` names the desktop entry the desktop shows the
// notification under.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(const QString& appId, QObject* parent = nullptr);

}  // namespace nolvara

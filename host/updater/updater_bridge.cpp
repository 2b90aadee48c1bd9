#include "updater_bridge.hpp"

#include "updater.hpp"

#include <QCoreApplication>
#include <QWebChannel>

void registerUpdater(QWebChannel& channel, QObject* parent) {
  // Taken now: once an install has swapped the program folder, the running executable's own
  // path names the folder that was moved aside.
  const QString program = QCoreApplication::applicationFilePath();
  channel.registerObject(QStringLiteral("updater"), new nolvara::updater::Updater(program, parent));
  channel.registerObject(QStringLiteral("process"), new nolvara::updater::ProcessFacility(program, parent));
}

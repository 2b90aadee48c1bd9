#pragma once
// The update facility and the process restart live in host/updater; the window only gives
// them the web channel to register their objects on.

class QObject;
class QWebChannel;

namespace nolvara {

// Registers the updater ("updater" on the channel) and the restart when the program is built
// with host/updater; does nothing otherwise.
void registerUpdaterFacility(QWebChannel& channel, QObject* owner);

}  // namespace nolvara

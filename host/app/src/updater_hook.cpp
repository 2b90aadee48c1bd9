/*
 * Forwards to the global registerUpdater, or does nothing when NOLVARA_WITH_UPDATER is off.
 */
#include "updater_hook.hpp"

#if NOLVARA_WITH_UPDATER
#include "updater_bridge.hpp"
#endif

namespace nolvara {

void registerUpdaterFacility(QWebChannel& channel, QObject* owner) {
#if NOLVARA_WITH_UPDATER
  ::registerUpdater(channel, owner);
#else
  (void)channel;
  (void)owner;
#endif
}

}  // namespace nolvara

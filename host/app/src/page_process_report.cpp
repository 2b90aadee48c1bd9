// The part of the desktop integration that needs the web engine (the rest is unit-tested
// without it).
#include "desktop_integration.hpp"

#include <QWebEnginePage>

#include <cstdio>

namespace nolvara {

void reportPageProcessEnd(QWebEnginePage* page) {
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                   [](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                     if (status == QWebEnginePage::NormalTerminationStatus) return;
                     const char* how = status == QWebEnginePage::KilledTerminationStatus ? "was killed" : "crashed";
                     std::fprintf(stderr, "Nolvara: the page's process %s (exit code %d)\n", how, exitCode);
                   });
}

}  // namespace nolvara

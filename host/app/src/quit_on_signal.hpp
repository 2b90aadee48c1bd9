#pragma once
// A request to end the program from outside (SIGTERM at logout, SIGINT in a terminal) closes
// the window like the close button does, so the web view writes out its storage.

class QWidget;

namespace nolvara {

void closeOnTerminationSignals(QWidget& window);

}  // namespace nolvara

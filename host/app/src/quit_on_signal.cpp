/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of the window. The handler only writes
 * one byte to a socket pair; a notifier on the other end reads it in the event loop and closes the
 * window.
 */
#include "quit_on_signal.hpp"

#include <QWidget>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace nolvara {

#ifdef Q_OS_UNIX
namespace {
int wakeFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop does the rest.
  [[maybe_unused]] auto written = ::write(wakeFds[0], &byte, 1);
}
}  // namespace

void closeOnTerminationSignals(QWidget& window) {
  // The pair must exist before the handlers that write to it; if it fails, the signals keep the
  // action they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wakeFds) != 0) return;
  auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte;
    [[maybe_unused]] auto got = ::read(wakeFds[1], &byte, 1);
    window.close();
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}
#else
void closeOnTerminationSignals(QWidget&) {}
#endif

}  // namespace nolvara

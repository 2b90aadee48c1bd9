// nolvara-journal: the journal's command layer on the command line, for scripts and tests.
// Reads one JSON request per line on stdin and answers one JSON line per request on stdout.

#include "journal_driver.hpp"
#include "platform.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main() {
#ifdef SIGPIPE
  // A reader that goes away must not kill the driver in the middle of a write (Windows has no
  // such signal: a write to a closed pipe just fails there).
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef NOLVARA_DRIVER_TESTING
  // The tests' build of the driver only: each test gives it its own per-user data folder.
  if (const wchar_t* folder = ::_wgetenv(L"NOLVARA_TEST_LOCAL_DATA"); folder && *folder)
    nolvara::platform::setLocalDataFolderForTesting(folder);
#endif
  std::ios::sync_with_stdio(false);
  const unsigned workers = std::max(4u, std::thread::hardware_concurrency());
  nolvara::JournalDriver driver(stdout, NOLVARA_APP_ID, workers);
  std::string line;
  while (std::getline(std::cin, line)) driver.handleLine(line);
  driver.finish();
  return 0;
}

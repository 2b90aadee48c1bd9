// nolvara-journal: the journal's command layer on the command line, for scripts and tests.
// Reads one JSON request per line on stdin and answers one JSON line per request on stdout.

#include "journal_driver.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main() {
  // A reader that goes away must not kill the driver in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  const unsigned workers = std::max(4u, std::thread::hardware_concurrency());
  nolvara::JournalDriver driver(stdout, NOLVARA_APP_ID, workers);
  std::string line;
  while (std::getline(std::cin, line)) driver.handleLine(line);
  driver.finish();
  return 0;
}

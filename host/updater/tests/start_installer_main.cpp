// Starts an installer exactly as the updater does (startWindowsInstaller), for the installer's
// round trip under Wine:  start-installer <setup.exe> <program to start again>
#include "folder_install.hpp"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: start-installer <setup.exe> <program>\n", stderr);
    return 2;
  }
  if (auto failure = nolvara::updater::startWindowsInstaller(argv[1], argv[2])) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return 1;
  }
  return 0;
}

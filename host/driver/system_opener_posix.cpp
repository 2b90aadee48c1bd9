/*
 * Finds xdg-open by walking PATH, spawns it with the target as its one argument and leaves a
 * detached thread to collect its exit status. An empty result from findOnPath means nothing was
 * found, but from openWithSystemOpener it means the child was started; how the child ends is not
 * reported.
 */
#include "system_opener.hpp"

#include "platform.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace nolvara {
namespace {

std::optional<std::string> findOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty entry stands for the current directory: "/a::/b" tries /a, then ".", then /b.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + std::string(program);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::optional<std::string> openWithSystemOpener(const std::string& target) {
  const auto program = findOnPath("xdg-open");
  if (!program) return std::string("xdg-open was not found on PATH");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string arg0 = "xdg-open";
  std::string arg1 = target;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so the message uses that value and not errno.
  const int error = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return "xdg-open could not be started: " + platform::osErrorText(error);
  // Reaped in the background: the command does not wait for the opened program.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, hence the retry on EINTR; an uncollected child would stay a
    // zombie while the driver runs.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace nolvara

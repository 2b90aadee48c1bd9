/*
 * Replaces an installed program folder with the one packed in a .tar.gz, after deciding whether
 * that folder may be replaced at all. installArchiveOverFolder drives the work: refusal check,
 * staging folder, untar, check of what came out, two renames, removal of leftovers. A failure
 * before the first rename leaves the installed folder where it was. Errors travel as optional
 * texts, where nullopt means success.
 */
#include "folder_install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

extern char** environ;

namespace nolvara::updater {
namespace fs = std::filesystem;
namespace {

std::string osMessage(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

// Gives, for example, 4711-0-83920. The process id separates processes running at once, the atomic
// counter separates calls within one process, and the random part makes a clash with leftovers of
// an earlier process of the same id unlikely.
std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd() % 1000000);
}

// Runs the system tar (fixed path, fixed arguments, no shell) and returns its complaint on failure.
std::optional<std::string> untar(const fs::path& archive, const fs::path& into) {
  const char* tar = nullptr;
  for (const char* candidate : {"/usr/bin/tar", "/bin/tar"})
    if (::access(candidate, X_OK) == 0) {
      tar = candidate;
      break;
    }
  if (!tar) return "The update cannot be unpacked: tar was not found";
  int pipefd[2];
  if (::pipe(pipefd) != 0) return "The update cannot be unpacked: " + osMessage({errno, std::system_category()});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv holds pointers into these two strings, so they must live until posix_spawn has returned.
  std::string archiveArg = archive.string(), intoArg = into.string();
  std::vector<char*> argv = {const_cast<char*>("tar"), const_cast<char*>("-xzf"), archiveArg.data(),
                             const_cast<char*>("-C"), intoArg.data(), const_cast<char*>("--no-same-owner"), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, which is why the failure text below is built from
  // spawned and not from errno.
  int spawned = ::posix_spawn(&pid, tar, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  std::string complaint;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    // End of file comes only once the parent's own write end is closed, as done above. Past 2000
    // bytes the output is still read but dropped, so that tar cannot block on a full pipe.
    while ((n = ::read(pipefd[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0 && complaint.size() < 2000) complaint.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipefd[0]);
  if (spawned != 0) return "The update cannot be unpacked: " + osMessage({spawned, std::system_category()});
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tar ended by a signal fails the WIFEXITED test and counts as a failure even if it printed
  // nothing.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  while (!complaint.empty() && (complaint.back() == '\n' || complaint.back() == ' ')) complaint.pop_back();
  return "The update could not be unpacked" + (complaint.empty() ? std::string() : ": " + complaint);
}

// The archive holds exactly one top-level folder: the new program folder.
std::optional<fs::path> soleFolderIn(const fs::path& staging) {
  std::error_code ec;
  std::optional<fs::path> found;
  for (const auto& entry : fs::directory_iterator(staging, ec)) {
    // is_directory follows links, so a link to a folder would pass without the is_symlink test.
    if (found || !entry.is_directory(ec) || entry.is_symlink(ec)) return std::nullopt;
    found = entry.path();
  }
  if (ec) return std::nullopt;
  return found;
}

// lstat does not follow links, so a symbolic link in the executable's place is refused.
bool isExecutableFile(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

}  // namespace

InstallKind installKindOf(const fs::path& programFolder) {
  std::error_code ec;
  if (fs::is_regular_file(programFolder / kArchiveInstallMarker, ec)) return InstallKind::OwnArchive;
  const std::string folder = programFolder.lexically_normal().string();
  // /usr/lib/nolvara is a system package; /usr/local/nolvara is not. /usr/local itself lacks the
  // trailing slash of the second prefix and needs its own test.
  if (folder.rfind("/usr/", 0) == 0 && folder.rfind("/usr/local/", 0) != 0 && folder != "/usr/local")
    return InstallKind::SystemPackage;
  return InstallKind::Elsewhere;
}

std::optional<std::string> refusalForProgramFolder(const fs::path& programFolder, const std::string& site) {
  const InstallKind kind = installKindOf(programFolder);
  if (kind == InstallKind::OwnArchive) return std::nullopt;
  std::string folder = programFolder.string();
  if (kind == InstallKind::SystemPackage)
    return "This copy of Nolvara was installed by the system's package manager; update it there "
           "(for example with apt), not from inside the program";
  return "This copy of Nolvara was not installed from its own .tar.gz package (it runs from " + folder +
         "), so it cannot replace itself. Download the new version from " + site +
         " and unpack it, or rebuild it from the updated sources";
}

std::optional<std::string> installArchiveOverFolder(const fs::path& archive, const fs::path& programFolder,
                                                    const std::string& executableName, const std::string& site) {
  if (auto refusal = refusalForProgramFolder(programFolder, site)) return refusal;
  const fs::path parent = programFolder.parent_path();
  const std::string name = programFolder.filename().string();
  const std::string suffix = uniqueSuffix();
  // Beside the program folder, so that the swap is a rename within one file system.
  const fs::path staging = parent / ("." + name + ".update-" + suffix);
  // For /opt/nolvara both names lie in /opt, such as /opt/.nolvara.previous-4711-0-83920.
  const fs::path previous = parent / ("." + name + ".previous-" + suffix);
  std::error_code ec;
  // An existing folder makes create_directory return false with no error set, hence the two causes
  // in the message. It is not reused, because soleFolderIn expects nothing but the archive's
  // content.
  if (!fs::create_directory(staging, ec))
    return "The update cannot be written beside " + programFolder.string() + ": " +
           (ec ? osMessage(ec) : std::string("a file of that name exists"));
  auto cleanUp = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  if (auto failed = untar(archive, staging)) {
    cleanUp();
    return failed;
  }
  auto unpacked = soleFolderIn(staging);
  // Checked while the installed folder is still in place. Without the marker in the new folder,
  // the next update would be refused.
  if (!unpacked || !fs::is_regular_file(*unpacked / kArchiveInstallMarker, ec) ||
      !isExecutableFile(*unpacked / executableName)) {
    cleanUp();
    return "The update package does not hold a Nolvara program folder";
  }
  // The old folder has to move away first, since a rename cannot replace a folder that is not
  // empty.
  fs::rename(programFolder, previous, ec);
  if (ec) {
    cleanUp();
    return "The program folder " + programFolder.string() + " cannot be replaced: " + osMessage(ec);
  }
  fs::rename(*unpacked, programFolder, ec);
  if (ec) {
    // A separate error code, so that ec still holds the cause for the message.
    std::error_code restoreEc;
    fs::rename(previous, programFolder, restoreEc);  // put the old version back in its place
    cleanUp();
    return "The new version could not be moved into " + programFolder.string() + ": " + osMessage(ec);
  }
  // The running program keeps its open files; the old folder is no longer needed on disk.
  std::error_code ignored;
  // The new version is already in place, so a failed removal does not turn the update into a
  // failure.
  fs::remove_all(previous, ignored);
  cleanUp();
  return std::nullopt;
}

}  // namespace nolvara::updater

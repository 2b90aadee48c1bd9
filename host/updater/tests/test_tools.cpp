/*
 * Gives the updater tests their files, keys, signatures and archives by running the real minisign
 * and tar programs. run() starts a program and collects its output, mustRun() turns a non-zero
 * result into an exception, and the key, signing and packaging helpers build on those two. The
 * results are plain files below a folder the caller chooses, usually that of a TempDir, which
 * removes its tree when it goes out of scope.
 */
#include "test_tools.hpp"

#include "folder_install.hpp"

#include <openssl/evp.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Handed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace updater_test {

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "nolvara-updater-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int run(const std::vector<std::string>& argv, std::string* output) {
  std::vector<char*> args;
  // These pointers borrow from argv, which outlives the spawn; the null entry added below ends the
  // list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  // Standard output and error share one pipe, so a tool's error messages also reach output.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  // The parent's write end is closed by now; while it stayed open, the read loop would never see
  // the end of the data. Reading before waitpid keeps a child with much output from blocking on a
  // full pipe.
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipefd[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(pipefd[0]);
  if (output) *output = text;
  // Checked only after both pipe ends are closed, so a failed start leaks no descriptor. There is
  // no child to wait for then.
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal also gives -1, the same as one that did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string base64(const std::string& bytes) {
  // Base64 needs 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a NUL.
  // For 5 bytes that is 4 * ((5 + 2) / 3) + 1 = 9; the resize to the returned 8 drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// The exception carries the whole command line and the tool's output, so a failed test shows the
// cause.
static void mustRun(const std::vector<std::string>& argv) {
  std::string output;
  int code = run(argv, &output);
  if (code != 0) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    throw std::runtime_error(line + "failed (" + std::to_string(code) + "): " + output +
                             (code == -1 ? " (is the minisign package installed?)" : ""));
  }
}

MinisignKeys makeKeyPair(const fs::path& dir, const std::string& name) {
  MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
  // -W leaves the secret key without a password, since run() gives the tool no terminal input to
  // answer a prompt; -f replaces an existing pair of the same name.
  mustRun({"minisign", "-G", "-W", "-f", "-p", keys.publicKeyFile.string(), "-s", keys.secretKeyFile.string()});
  return keys;
}

// Signing the same file again writes to the same .minisig path, so callers keep the returned text
// and not the path.
std::string sign(const MinisignKeys& keys, const fs::path& file, const std::string& trustedComment, bool legacy) {
  fs::path sig = file.string() + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S", "-s", keys.secretKeyFile.string(), "-m", file.string(),
                                   "-x", sig.string()};
  if (legacy) argv.push_back("-l");
  if (!trustedComment.empty()) {
    argv.push_back("-t");
    argv.push_back(trustedComment);
  }
  mustRun(argv);
  return base64(readFile(sig));
}

void makeProgramFolder(const fs::path& folder, const PackageContents& contents) {
  fs::create_directories(folder / "resources");
  writeFile(folder / "resources" / "version.txt", contents.version + "\n");
  if (contents.executable) {
    writeFile(folder / "nolvara", "#!/bin/sh\necho " + contents.version + "\n");
    fs::permissions(folder / "nolvara", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  if (contents.marker) writeFile(folder / nolvara::updater::kArchiveInstallMarker, "archive\n");
}

fs::path makePackage(const fs::path& dir, const PackageContents& contents) {
  std::string top = "nolvara-" + contents.version;
  // The variant is part of the name, so packages of one version do not mix: 1.9.1 without a marker
  // is built in package-src-1.9.1-nomarker and packed as package-src-1.9.1-nomarker.tar.gz.
  fs::path work = dir / ("package-src-" + contents.version + (contents.marker ? "" : "-nomarker") +
                         (contents.executable ? "" : "-noexe"));
  makeProgramFolder(work / top, contents);
  fs::path archive = work.string() + ".tar.gz";
  // -C makes the archived names start at the top folder instead of the temporary path.
  mustRun({"tar", "-czf", archive.string(), "-C", work.string(), top});
  return archive;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace updater_test

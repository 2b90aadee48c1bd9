#pragma once
// Real things for the updater tests: temporary folders, key pairs and signatures made by the
// minisign tool, and program packages made by tar in the same layout as the release archive.

#include <filesystem>
#include <string>
#include <vector>

namespace updater_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs argv[0] (looked up in PATH) with no shell; returns the exit code, -1 when it could not start.
int run(const std::vector<std::string>& argv, std::string* output = nullptr);

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);
std::string base64(const std::string& bytes);

struct MinisignKeys {
  fs::path publicKeyFile;
  fs::path secretKeyFile;
  std::string publicKeyBase64() const { return base64(readFile(publicKeyFile)); }
};

// A fresh unencrypted key pair from `minisign -G -W`.
MinisignKeys makeKeyPair(const fs::path& dir, const std::string& name);

// Signs file with `minisign -S` and returns the Base64 of the .minisig file, as a manifest
// carries it. An empty trustedComment keeps minisign's own (timestamp and file name).
std::string sign(const MinisignKeys& keys, const fs::path& file, const std::string& trustedComment,
                 bool legacy = false);

struct PackageContents {
  std::string version = "1.9.1";
  bool marker = true;
  bool executable = true;
};

// A program folder: the executable "nolvara" (a shell script printing the version) and the marker.
void makeProgramFolder(const fs::path& folder, const PackageContents& contents);

// The release archive: a .tar.gz holding one top-level folder "nolvara-<version>".
fs::path makePackage(const fs::path& dir, const PackageContents& contents);

// Names in dir, sorted; shows leftovers of an install.
std::vector<std::string> namesIn(const fs::path& dir);

}  // namespace updater_test

// The entry path check on a real folder: never a path outside the root, never a link, and
// accepted exactly when the shape is an entry path.

#include "reference.hpp"
#include "vault/vault.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// The folder goes again when the fuzzer ends.
struct FuzzRoot {
  fs::path path;
  ~FuzzRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

static const fs::path& fuzzRoot() {
  static const FuzzRoot root{[] {
    std::string pattern = (fs::temp_directory_path() / "nolvara-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    fs::path r = fs::canonical(pattern);
    fs::create_directories(r / "Дни");
    fs::create_directories(r / "elsewhere");
    fs::create_directory_symlink(r / "elsewhere", r / "Цели");
    std::ofstream(r / "Дни" / "a.md") << "x";
    fs::create_symlink(r / "Дни" / "a.md", r / "Дни" / "link.md");
    return r;
  }()};
  return root.path;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!fuzzref::decode(input)) return 0;
  const fs::path& root = fuzzRoot();
  auto joined = nolvara::vault::entryPath(root, input);
  bool shape = nolvara::vault::isEntryPathShape(input);
  if (!shape && joined.ok()) std::abort();
  if (!joined.ok()) {
    const std::string& f = joined.failure();
    if (f != "path" && f != "link" && f.find("(os error ") == std::string::npos) std::abort();
    if (f == "path" && shape) std::abort();
    return 0;
  }
  // Exactly two components below the root, the first a kind folder.
  fs::path rel = joined->lexically_relative(root);
  int parts = 0;
  for (const auto& part : rel) {
    if (part == ".." || part == "." || part.empty()) std::abort();
    ++parts;
  }
  if (parts != 2) std::abort();
  if (joined->native().rfind(root.native() + "/", 0) != 0) std::abort();
  if (fs::is_symlink(*joined) || fs::is_symlink(joined->parent_path())) std::abort();
  return 0;
}

// The watcher's filter against arbitrary notice paths: never a crash, and every path it keeps
// is a kind folder, "/", and one name ending in ".md".

#include "change_filter.hpp"
#include "vault.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  nolvara::ChangeNotice notice{nolvara::ChangeNotice::Kind::Other, {}};
  // Paths separated by NUL; a leading "@" makes a path absolute instead of below the root.
  std::size_t start = 0;
  while (start <= input.size()) {
    const auto end = std::min(input.find('\0', start), input.size());
    const std::string_view piece = input.substr(start, end - start);
    if (!piece.empty() && piece[0] == '@') notice.paths.emplace_back(std::string(piece.substr(1)));
    else notice.paths.emplace_back(std::filesystem::path("/journal") / std::string(piece));
    start = end + 1;
  }
  const auto event = nolvara::journalChangeFor("/journal", notice);
  if (!event) return 0;
  for (const auto& path : *event) {
    const auto slash = path.find('/');
    if (slash == std::string::npos) std::abort();
    const std::string_view folder(path.data(), slash);
    const std::string_view name = std::string_view(path).substr(slash + 1);
    const auto& kinds = nolvara::vault::kKindFolders;
    if (std::find(kinds.begin(), kinds.end(), folder) == kinds.end()) std::abort();
    if (name.find('/') != std::string_view::npos || name.size() < 3 ||
        name.substr(name.size() - 3) != ".md") {
      std::abort();
    }
  }
  return 0;
}

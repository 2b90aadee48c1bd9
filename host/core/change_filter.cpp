/*
 * Decides what a change notice means for the journal: no event, a list of entry paths, or an empty
 * list asking for a full reread. Failures and accesses are settled by kind alone. Otherwise each
 * path is cut down to its part below the root, brought to UTF-8 with forward slashes and judged,
 * and a single path that calls for a full reread overrides those already kept.
 */
#include "change_filter.hpp"

#include "platform.hpp"
#include "vault.hpp"

#include <algorithm>

#include <string_view>

namespace nolvara {
namespace {

enum class Verdict { Keep, Skip, Everything };

// Byte-for-byte on the UTF-8 form: case matters.
bool isKindFolderName(std::string_view name) {
  return std::find(vault::kKindFolders.begin(), vault::kKindFolders.end(), name) !=
         vault::kKindFolders.end();
}

// The native text of `path` below `root`, or nullopt when it does not lie under it. The root
// itself gives an empty text.
std::optional<std::filesystem::path::string_type> relativeNative(const std::filesystem::path& root,
                                                                const std::filesystem::path& path) {
  using Str = std::filesystem::path::string_type;
  // Trailing separators go so that "/journal/" and "/journal" act alike; a lone "/" stays.
  Str base = root.native();
  const Str& full = path.native();
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  if (full.size() < base.size() || full.compare(0, base.size(), base) != 0) return std::nullopt;
  Str rest = full.substr(base.size());
  if (rest.empty()) return rest;
  if (rest.front() != '/' && rest.front() != '\\') {
    // "/journal-old" is not below "/journal", unless the root is the file system root.
    if (!base.empty() && base.back() != '/' && base.back() != '\\') return std::nullopt;
    return rest;
  }
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.erase(0, 1);
  return rest;
}

// Only "kind folder/name.md" is kept. The root itself arrives as an empty text, has no slash and
// is skipped.
Verdict judge(const std::string& relative) {
  if (isKindFolderName(relative)) return Verdict::Everything;
  const auto slash = relative.find('/');
  if (slash == std::string::npos) return Verdict::Skip;
  const std::string_view folder(relative.data(), slash);
  const std::string_view name = std::string_view(relative).substr(slash + 1);
  if (!isKindFolderName(folder)) return Verdict::Skip;
  if (name.find('/') != std::string_view::npos) return Verdict::Skip;
  // Compares bytes, so "a.MD" is skipped.
  if (name.size() < 3 || name.substr(name.size() - 3) != ".md") return Verdict::Skip;
  return Verdict::Keep;
}

}  // namespace

std::optional<std::vector<std::string>> journalChangeFor(const std::filesystem::path& root,
                                                         const ChangeNotice& notice) {
  using Kind = ChangeNotice::Kind;
  if (notice.kind == Kind::Failure) return std::vector<std::string>{};
  if (notice.kind == Kind::Access) return std::nullopt;

  std::vector<std::string> kept;
  for (const auto& path : notice.paths) {
    const auto native = relativeNative(root, path);
    if (!native) return std::vector<std::string>{};
    auto text = platform::pathToUtf8(std::filesystem::path(*native));
    // A path with no UTF-8 form is passed over, and the remaining ones still count.
    if (!text) continue;
    for (auto& c : *text) {
      if (c == '\\') c = '/';
    }
    switch (judge(*text)) {
      case Verdict::Everything: return std::vector<std::string>{};
      case Verdict::Skip: break;
      case Verdict::Keep: kept.push_back(std::move(*text)); break;
    }
  }
  // Returning the empty list here would ask for a full reread.
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace nolvara

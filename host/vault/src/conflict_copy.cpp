// Recognising and removing a conflict copy once its text is kept as a version.

#include "conflict_copy.hpp"

#include "fs.hpp"
#include "text.hpp"
#include "tree.hpp"

#include <regex>

namespace nolvara::vault {

namespace {

// Each pattern matches a whole file name; its first group is the original name less ".md".
const std::regex& syncthingPattern() {
  static const std::regex pattern(R"(^(.+)\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}\.md$)");
  return pattern;
}
const std::regex& dropboxPattern() {
  // "'" or the typographic apostrophe U+2019 in UTF-8.
  static const std::regex pattern(
      "^(.+) \\([^()]+(?:'|\xE2\x80\x99)s conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2}(?: \\([0-9]+\\))?\\)\\.md$");
  return pattern;
}
const std::regex& nextcloudPattern() {
  static const std::regex pattern(R"(^(.+) \(conflicted copy (?:[^()]+ )?[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\)\.md$)");
  return pattern;
}

Failure conflict(std::string_view path) { return fail(std::string(kConflictPrefix) + std::string(path)); }

std::string_view folderOf(std::string_view path) { return path.substr(0, path.find('/')); }
std::string_view nameOf(std::string_view path) { return path.substr(path.find('/') + 1); }

// Whether a version of this uid holds exactly these bytes already (a settle that was cut short
// and is tried again keeps no second copy of the same text).
Result<bool> keptAlready(const Path& root, const platform::Uuid& uid, std::string_view bytes) {
  auto versions = history(root, uid.hyphenated(true));
  if (!versions) return std::move(versions).takeFailure();
  const std::string hash = contentHash(bytes);
  for (const FileRecord& version : *versions) {
    if (version.hash == hash) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> copiedName(std::string_view fileName) {
  std::string name(fileName);
  bool found = false;
  for (bool again = true; again;) {
    again = false;
    for (const std::regex* pattern : {&syncthingPattern(), &dropboxPattern(), &nextcloudPattern()}) {
      std::smatch match;
      if (std::regex_match(name, match, *pattern)) {
        name = match[1].str() + ".md";
        found = again = true;
        break;
      }
    }
  }
  if (!found) return std::nullopt;
  return name;
}

Status settle(const Path& rootPath, std::string_view copy, std::string_view hash, std::string_view own) {
  if (auto checked = entryPath(rootPath, copy); !checked) return std::move(checked).takeFailure();
  if (auto checked = entryPath(rootPath, own); !checked) return std::move(checked).takeFailure();
  if (copy == own || folderOf(copy) != folderOf(own)) return fail(std::string(kPath));
  const std::string_view copyName = nameOf(copy);
  const std::string_view ownName = nameOf(own);

  // Both files are reached through one handle on their folder, like every other command's.
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();
  auto opened = root->child(folderOf(copy));
  if (!opened) return std::move(opened).takeFailure();
  if (!*opened) return conflict(copy);
  const platform::Folder& folder = **opened;

  auto readFile = [&](std::string_view name, std::string_view path, std::string& bytes) -> Status {
    auto kind = folder.lookup(name);
    if (!kind) return std::move(kind).takeFailure();
    if (*kind != platform::NodeKind::File) return conflict(path);
    return folder.read(name, bytes);
  };
  std::string copyBytes;
  if (auto read = readFile(copyName, copy, copyBytes); !read) return read;
  if (contentHash(copyBytes) != hash) return conflict(copy);
  std::string ownBytes;
  if (auto read = readFile(ownName, own, ownBytes); !read) return read;  // never remove the last file of an entry
  if (!platform::isValidUtf8(ownBytes)) return fail(std::string(kUtf8));
  auto ownUid = headerUid(ownBytes);
  if (!ownUid) return std::move(ownUid).takeFailure();

  auto copyUid = platform::isValidUtf8(copyBytes) ? headerUid(copyBytes) : Result<platform::Uuid>(fail(std::string(kUid)));
  const auto original = copiedName(copyName);
  const bool byName = original && *original == ownName;
  const bool byUid = copyUid && *copyUid == *ownUid;
  if (!byName && !byUid) return fail(std::string(kNotACopy));

  // Nothing is removed that is not kept as a version.
  const platform::Uuid& versionUid = copyUid ? *copyUid : *ownUid;
  auto kept = keptAlready(rootPath, versionUid, copyBytes);
  if (!kept) return std::move(kept).takeFailure();
  if (!*kept) {
    if (auto saved = tree::saveVersion(*root, versionUid, copyBytes); !saved) return saved;
  }

  // Moved to a name of our own first, so the bytes removed are the bytes just checked: a sync
  // tool that puts a new file under the copy's name meanwhile leaves that file alone.
  auto temp = folder.createTemp(platform::WriteFile::Role::Temp);
  if (!temp) return std::move(temp).takeFailure();
  const std::string aside = temp->name();
  temp->close().ok();
  if (auto moved = folder.renameReplace(copyName, aside); !moved) {
    folder.remove(aside).ok();
    if (auto gone = folder.lookup(copyName); gone && *gone == platform::NodeKind::Missing) return conflict(copy);
    return moved;
  }
  // The bytes under our name go only when they are the checked ones and nobody writes into
  // them; otherwise they take the copy's name back.
  if (!folder.removeIfUnchanged(aside, copyBytes)) {
    if (auto back = folder.renameNoReplace(aside, copyName, platform::FsStep::Rename); !back) return back;
    return conflict(copy);
  }
  return folder.flush();
}

}  // namespace nolvara::vault

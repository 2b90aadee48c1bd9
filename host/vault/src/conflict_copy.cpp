// Recognising and removing a conflict copy once its text is kept as a version.

#include "conflict_copy.hpp"

#include "fs.hpp"
#include "text.hpp"

#include <regex>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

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

Status removeFile(const Path& path) {
#ifdef _WIN32
  if (::DeleteFileW(path.c_str())) return done();
#else
  if (::unlink(path.c_str()) == 0) return done();
#endif
  return fail(platform::lastOsErrorText());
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

Status settle(const Path& root, std::string_view copy, std::string_view hash, std::string_view own) {
  auto copyPath = entryPath(root, copy);
  if (!copyPath) return std::move(copyPath).takeFailure();
  auto ownPath = entryPath(root, own);
  if (!ownPath) return std::move(ownPath).takeFailure();
  if (copy == own || folderOf(copy) != folderOf(own)) return fail(std::string(kPath));
  const Path folder = copyPath->parent_path();

  // Both files are read through one handle on their folder.
  auto reader = platform::FolderReader::open(folder);
  if (!reader) return std::move(reader).takeFailure();
  std::string copyBytes;
  if (auto lookup = platform::lookupNoFollow(*copyPath); !lookup) {
    return std::move(lookup).takeFailure();
  } else if (*lookup != platform::NodeKind::File) {
    return conflict(copy);
  }
  if (auto read = reader->read(nameOf(copy), copyBytes); !read) return std::move(read).takeFailure();
  if (contentHash(copyBytes) != hash) return conflict(copy);

  std::string ownBytes;
  if (auto lookup = platform::lookupNoFollow(*ownPath); !lookup) {
    return std::move(lookup).takeFailure();
  } else if (*lookup != platform::NodeKind::File) {
    return conflict(own);  // never remove the last file of an entry
  }
  if (auto read = reader->read(nameOf(own), ownBytes); !read) return std::move(read).takeFailure();
  if (!platform::isValidUtf8(ownBytes)) return fail(std::string(kUtf8));
  auto ownUid = headerUid(ownBytes);
  if (!ownUid) return std::move(ownUid).takeFailure();

  auto copyUid = platform::isValidUtf8(copyBytes) ? headerUid(copyBytes) : Result<platform::Uuid>(fail(std::string(kUid)));
  const auto original = copiedName(nameOf(copy));
  const bool byName = original && *original == nameOf(own);
  const bool byUid = copyUid && *copyUid == *ownUid;
  if (!byName && !byUid) return fail(std::string(kNotACopy));

  // Nothing is removed that is not kept as a version.
  const platform::Uuid& versionUid = copyUid ? *copyUid : *ownUid;
  auto kept = keptAlready(root, versionUid, copyBytes);
  if (!kept) return std::move(kept).takeFailure();
  if (!*kept) {
    if (auto saved = saveVersion(root, versionUid, copyBytes); !saved) return saved;
  }

  // Moved to a name of our own first, so the bytes removed are the bytes just checked: a sync
  // tool that puts a new file under the copy's name meanwhile leaves that file alone.
  auto temp = platform::WriteFile::createTemp(folder);
  if (!temp) return std::move(temp).takeFailure();
  const Path aside = temp->path();
  temp->close().ok();
  if (auto moved = platform::renameReplace(*copyPath, aside); !moved) {
    platform::removeQuietly(aside);
    if (auto gone = platform::lookupNoFollow(*copyPath); gone && *gone == platform::NodeKind::Missing) return conflict(copy);
    return moved;
  }
  auto putBack = [&](Failure failure) -> Status {
    if (auto back = platform::renameNoReplace(aside, *copyPath); !back) return back;
    return failure;
  };
  std::string asideBytes;
  if (auto read = reader->read(aside.filename().string(), asideBytes); !read) return putBack(std::move(read).takeFailure());
  if (asideBytes != copyBytes) return putBack(conflict(copy));
  if (auto removed = removeFile(aside); !removed) return putBack(std::move(removed).takeFailure());
  return platform::flushFolder(folder);
}

}  // namespace nolvara::vault

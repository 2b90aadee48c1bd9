// Folder handles below the journal root, and the clean-up of temporary files left by an
// interrupted save.

#include "tree.hpp"

#include "text.hpp"

#include <chrono>

namespace nolvara::vault {

namespace tree {

// Walks and cleans the journal tree through folder handles that start at one root, so a path is
// resolved segment by segment and not as one string. Reads keep three outcomes apart: a failure,
// an empty optional for something missing, and a value. The clean-up opens its own root, works out
// one age limit and applies it to the kind folders, the attachments and the version folders,
// skipping a folder that is missing or cannot be opened.
Failure completed(Failure failure, std::string_view relative) {
  if (platform::isReadRefusal(failure.text)) failure.text.append(": ").append(relative);
  return failure;
}

Result<std::optional<platform::Folder>> openFolders(const platform::Folder& root, std::string_view relative) {
  std::optional<platform::Folder> current;
  for (std::size_t pos = 0; pos != std::string_view::npos;) {
    std::string_view segment = text::nextSegment(relative, pos);
    if (!segmentAllowed(segment)) return fail(std::string(kPath));
    // Each handle is opened from the one before it: for "a/b" the first round opens a from the
    // root, the second opens b from a.
    auto next = (current ? *current : root).child(segment);
    if (!next) return std::move(next).takeFailure();
    if (!*next) return std::optional<platform::Folder>();
    current = std::move(**next);
  }
  return current;
}

Result<std::optional<std::string>> readEntry(const platform::Folder& root, std::string_view kind,
                                             std::string_view name, std::string_view relative) {
  auto folder = root.child(kind);
  if (!folder) return std::move(folder).takeFailure();
  if (!*folder) return std::optional<std::string>();
  auto bytes = (*folder)->readIfExists(name);
  if (!bytes) return completed(std::move(bytes).takeFailure(), relative);
  return bytes;
}

}  // namespace tree

namespace {

// Removes the old temporary files directly in one folder; answers how many.
int removeOldTemporaries(const platform::Folder& folder, long long before) {
  // Names are gathered first and removed after the listing ends, so the folder is not changed
  // while it is being read.
  std::vector<std::string> names;
  folder.list([&](const platform::DirEntry& entry) -> Status {
    if (entry.kind == platform::NodeKind::File && platform::isTemporaryName(entry.name)) names.emplace_back(entry.name);
    return done();
  }).ok();
  int removed = 0;
  for (const std::string& name : names) removed += folder.removeIfOlder(name, before) ? 1 : 0;
  return removed;
}

}  // namespace

int removeStaleTemporaries(const Path& rootPath, long long olderThanSeconds) {
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return 0;
  const long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // One limit serves the whole run: at second 1000000 with an age of 3600 it is 996400.
  const long long before = now - olderThanSeconds;
  int removed = 0;
  auto inFolder = [&](std::string_view name) {
    auto folder = root->child(name);
    if (folder && *folder) removed += removeOldTemporaries(**folder, before);
  };
  for (std::string_view kind : kKindFolders) inFolder(kind);
  inFolder(kAttachmentsFolder);
  // Every version folder: one level below "История".
  if (auto history = root->child(kHistoryFolder); history && *history) {
    std::vector<std::string> uids;
    (*history)->list([&](const platform::DirEntry& entry) -> Status {
      // The name is used again below to open the folder, so one that is not text is passed over.
      if (entry.kind == platform::NodeKind::Folder && entry.nameIsText) uids.emplace_back(entry.name);
      return done();
    }).ok();
    for (const std::string& uid : uids) {
      auto folder = (*history)->child(uid);
      if (folder && *folder) removed += removeOldTemporaries(**folder, before);
    }
  }
  return removed;
}

}  // namespace nolvara::vault

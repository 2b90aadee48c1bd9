// The body of `history`: every kept version of one entry, newest first.

#include "fs.hpp"
#include "text.hpp"
#include "tree.hpp"
#include "vault.hpp"

#include <algorithm>

namespace nolvara::vault {

namespace {

// A version is the whole text of an entry that was replaced, so it passes the header test
// with this entry's uid. Anything else under a version name (an empty or cut-off file left by
// a crash of an older build, a device node, a folder) is not offered for restoring.
bool isWholeVersionOf(const std::string& bytes, const platform::Uuid& uid) {
  if (!platform::isValidUtf8(bytes)) return false;
  auto found = headerUid(bytes);
  return found && *found == uid;
}

}  // namespace

Result<std::vector<FileRecord>> history(const Path& rootPath, std::string_view id) {
  auto uid = platform::Uuid::parse(id);
  if (!uid) return std::move(uid).takeFailure();
  const std::string folderRelative = std::string(kHistoryFolder) + "/" + uid->hyphenated(true);
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();
  auto folder = tree::openFolders(*root, folderRelative);
  // A version folder that is missing, or a file, holds no versions.
  if (!folder) {
    if (folder.failure() == kPath || folder.failure() == kLink) return std::move(folder).takeFailure();
    return std::vector<FileRecord>{};
  }
  if (!*folder) return std::vector<FileRecord>{};

  std::vector<std::string> names;
  Status listed = (*folder)->list([&](const platform::DirEntry& entry) -> Status {
    std::string name = entry.nameIsText ? std::string(entry.name) : text::lossyUtf8(entry.name);
    // A folder under a version name is no version (a link is read, and refused as "link").
    if (text::endsWith(name, ".md") && entry.kind != platform::NodeKind::Folder) names.push_back(std::move(name));
    return done();
  });
  if (!listed) return std::move(listed).takeFailure();

  std::vector<FileRecord> records;
  records.reserve(names.size());
  for (std::string& name : names) {
    if (!segmentAllowed(name)) return fail(std::string(kPath));
    FileRecord record;
    Status read = (*folder)->read(name, record.text);
    if (!read) {
      const std::string& why = read.failure();
      // Not a file at all: skipped like any other text that is no whole version.
      if (why == platform::kNotRegularFile) continue;
      return tree::completed(std::move(read).takeFailure(), folderRelative + "/" + name);
    }
    if (!isWholeVersionOf(record.text, *uid)) continue;
    record.hash = contentHash(record.text);
    record.path = std::move(name);
    records.push_back(std::move(record));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const FileRecord& a, const FileRecord& b) { return a.path > b.path; });
  return records;
}

}  // namespace nolvara::vault

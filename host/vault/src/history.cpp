// The body of `history`: every kept version of one entry, newest first.

#include "fs.hpp"
#include "text.hpp"
#include "vault.hpp"

#include <algorithm>

namespace nolvara::vault {

Result<std::vector<FileRecord>> history(const Path& root, std::string_view id) {
  auto uid = platform::Uuid::parse(id);
  if (!uid) return std::move(uid).takeFailure();
  const std::string folderRelative = std::string(kHistoryFolder) + "/" + uid->hyphenated(true);
  auto folder = safeJoin(root, folderRelative);
  if (!folder) return std::move(folder).takeFailure();
  auto kind = platform::lookupFollow(*folder);
  if (!kind || *kind != platform::NodeKind::Folder) return std::vector<FileRecord>{};

  std::vector<std::string> names;
  Status listed = platform::listFolder(*folder, [&](const platform::DirEntry& entry) -> Status {
    std::string name = entry.nameIsText ? std::string(entry.name) : text::lossyUtf8(entry.name);
    if (text::endsWith(name, ".md")) names.push_back(std::move(name));
    return done();
  });
  if (!listed) return std::move(listed).takeFailure();

  std::vector<FileRecord> records;
  records.reserve(names.size());
  for (std::string& name : names) {
    auto absolute = safeJoin(root, folderRelative + "/" + name);
    if (!absolute) return std::move(absolute).takeFailure();
    auto record = readRecord(*absolute, std::move(name));
    if (!record) return std::move(record).takeFailure();
    records.push_back(std::move(*record));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const FileRecord& a, const FileRecord& b) { return a.path > b.path; });
  return records;
}

}  // namespace nolvara::vault

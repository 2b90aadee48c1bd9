// The body of `write`: a checking pass that touches nothing, then a writing pass that replaces
// each file through a flushed temporary file, saving the replaced text as a version first.
//
// Every file is reached through folder handles opened from the journal root one segment at a
// time, so a folder swapped for a link while the command runs can never lead a write outside
// the journal. An existing file is replaced by exchanging it with the temporary file
// (renameat2 with RENAME_EXCHANGE): the displaced file then sits under the temporary name, and
// its bytes are compared with the text that the second check read. When they differ (or a
// program still holds the displaced file open for writing), another program changed the file
// in the moment between that check and the exchange; the exchange is
// undone and the write answers a conflict, so no outside edit is ever lost. The program only
// ever removes displaced bytes that it has just verified to be the text it already kept as a
// version. A file system that cannot exchange falls back to a plain rename over the file after
// the second check, leaving the short window between that check and the rename open there.

#include "fs.hpp"
#include "tree.hpp"
#include "vault.hpp"

#include <atomic>
#include <chrono>
#include <unordered_set>

namespace nolvara::vault {

namespace {

// What the checking pass keeps for one requested file.
struct Accepted {
  const WriteRecord* request;
  std::string_view kind;                // the kind folder's name
  std::string_view name;                // the file's name in it
  std::optional<std::string> current;   // the bytes on disk, or nullopt when there was no file
  platform::Uuid uid;
};

Failure conflict(const std::string& path) { return fail(std::string(kConflictPrefix) + path); }

Result<Accepted> check(const platform::Folder& root, const WriteRecord& request) {
  if (!isEntryPathShape(request.path)) return fail(std::string(kPath));
  auto uid = headerUid(request.text);
  if (!uid) return std::move(uid).takeFailure();
  Accepted file{&request, {}, {}, std::nullopt, *uid};
  std::string_view path = request.path;
  std::size_t slash = path.find('/');
  file.kind = path.substr(0, slash);
  file.name = path.substr(slash + 1);
  auto current = tree::readEntry(root, file.kind, file.name, request.path);
  if (!current) return std::move(current).takeFailure();
  file.current = std::move(*current);

  if (file.current) {
    // A file on disk is only replaced by one who saw exactly its content.
    if (!request.hash || *request.hash != contentHash(*file.current)) return conflict(request.path);
  } else if (request.hash) {
    return conflict(request.path);  // deleted or moved away since it was read
  }
  return file;
}

// The identity rule: an existing file is only replaced by the same entry.
Status checkIdentity(const Accepted& file) {
  if (!file.current) return done();
  if (!platform::isValidUtf8(*file.current)) return fail(std::string(kUtf8));
  auto uid = headerUid(*file.current);
  if (!uid) return std::move(uid).takeFailure();
  if (!(*uid == file.uid)) return fail(std::string(kUid));
  return done();
}

// The second check: the kind folder under the root is still the folder being written into,
// and the file in it is exactly as the checking pass found it.
Status checkAgain(const platform::Folder& root, const platform::Folder& folder, const Accepted& file) {
  const std::string& path = file.request->path;
  auto again = root.child(file.kind);
  if (!again) return std::move(again).takeFailure();
  if (!*again || !((*again)->identity() == folder.identity())) return conflict(path);
  auto now = folder.readIfExists(file.name);
  if (!now) return tree::completed(std::move(now).takeFailure(), path);
  if (now->has_value() != file.current.has_value() || (file.current && **now != *file.current))
    return conflict(path);
  return done();
}

// Replaces the existing file by the written temporary file, refusing to overwrite an outside
// edit that slipped in after the second check. Leaves nothing of ours under the temporary
// name, whatever the outcome.
Status replaceVerified(const platform::Folder& folder, const std::string& tempName, const Accepted& file) {
  using Exchange = platform::Folder::Exchange;
  const std::string& path = file.request->path;
  auto exchanged = folder.exchange(tempName, file.name);
  if (!exchanged || *exchanged != Exchange::Done) {
    Status outcome = done();
    if (!exchanged) {
      outcome = fail(std::string(kPersistPrefix) + exchanged.failure());
    } else if (*exchanged == Exchange::Missing) {
      outcome = conflict(path);  // removed or moved away since the second check
    } else if (Status renamed = folder.renameReplace(tempName, file.name); !renamed) {
      outcome = fail(std::string(kPersistPrefix) + renamed.failure());
    } else {
      return done();
    }
    folder.remove(tempName).ok();
    return outcome;
  }
  // Our text now stands under the entry's name, the displaced file under the temporary name.
  // It goes only when it is exactly the text already kept as a version, and no program still
  // holds it open for writing.
  if (folder.removeIfUnchanged(tempName, *file.current)) return done();
  // An outside edit came in between: give it its name back and keep nothing of ours. What
  // then stands under the temporary name is removed only when it is our own text.
  auto back = folder.exchange(tempName, file.name);
  if (back && *back == Exchange::Done) folder.removeIfUnchanged(tempName, file.request->text);
  return conflict(path);
}

// Writes one accepted file; the temporary file is removed (by the folder's handle) on every
// failure before it has taken the entry's name.
Status writeOne(const platform::Folder& root, const Accepted& file) {
  const WriteRecord& request = *file.request;
  auto folder = root.makeChild(file.kind);
  if (!folder) return std::move(folder).takeFailure();

  auto temp = folder->createTemp(platform::WriteFile::Role::Temp);
  if (!temp) return std::move(temp).takeFailure();
  const std::string tempName = temp->name();
  if (file.current) folder->copyPermissions(*temp, file.name);
  auto abandon = [&](Failure failure) -> Status {
    temp->close().ok();
    folder->remove(tempName).ok();
    return failure;
  };

  if (auto s = temp->writeAll(request.text); !s) return abandon(std::move(s).takeFailure());
  if (auto s = temp->flush(); !s) return abandon(std::move(s).takeFailure());
  if (auto s = temp->close(); !s) return abandon(std::move(s).takeFailure());

  if (file.current) {
    if (auto s = tree::saveVersion(root, file.uid, *file.current); !s) return abandon(std::move(s).takeFailure());
  }
  if (auto s = checkAgain(root, *folder, file); !s) return abandon(std::move(s).takeFailure());

  if (file.current) {
    if (auto s = replaceVerified(*folder, tempName, file); !s) return s;
  } else {
    Status renamed = folder->renameNoReplace(tempName, file.name, platform::FsStep::Rename);
    if (!renamed) return abandon(fail(std::string(kPersistPrefix) + renamed.failure()));
  }
  return folder->flush();
}

}  // namespace

Result<std::vector<FileRecord>> write(const Path& rootPath, const std::vector<WriteRecord>& files) {
  if (files.empty()) return std::vector<FileRecord>{};
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();

  std::vector<Accepted> accepted;
  accepted.reserve(files.size());
  std::unordered_set<std::string_view> seen;
  for (const WriteRecord& request : files) {
    auto file = check(*root, request);
    if (!file) return std::move(file).takeFailure();
    if (!seen.insert(request.path).second) return conflict(request.path);
    if (auto identity = checkIdentity(*file); !identity) return std::move(identity).takeFailure();
    accepted.push_back(std::move(*file));
  }

  std::vector<FileRecord> answer;
  answer.reserve(accepted.size());
  for (const Accepted& file : accepted) {
    const WriteRecord& request = *file.request;
    bool unchanged = file.current && *file.current == request.text;
    if (!unchanged) {
      if (auto s = writeOne(*root, file); !s) return std::move(s).takeFailure();
    }
    answer.push_back(FileRecord{request.path, request.text, contentHash(request.text)});
  }
  return answer;
}

namespace {
std::atomic<long long (*)()> gVersionClock{nullptr};
}

void setVersionClock(long long (*clock)()) noexcept { gVersionClock.store(clock); }

namespace tree {

// A version is written like an entry: a temporary file in the version folder, flushed, then
// renamed without replacing to its final name, then the folder flushed. A crash at any point
// leaves either no version or a whole one (and perhaps a temporary file, never listed).
Status saveVersion(const platform::Folder& root, const platform::Uuid& uid, std::string_view bytes) {
  auto history = root.makeChild(kHistoryFolder);
  if (!history) return std::move(history).takeFailure();
  auto folder = history->makeChild(uid.hyphenated(true));
  if (!folder) return std::move(folder).takeFailure();

  long long ms;
  if (auto clock = gVersionClock.load()) {
    ms = clock();
  } else {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  }
  if (ms < 0) ms = 0;
  std::string name = std::to_string(ms) + "-" + platform::Uuid::random4().hyphenated() + ".md";

  auto version = folder->createTemp(platform::WriteFile::Role::Version);
  if (!version) return std::move(version).takeFailure();
  const std::string tempName = version->name();
  auto discard = [&](Status failed) {
    version->close().ok();
    folder->remove(tempName).ok();
    return failed;
  };
  if (auto s = version->writeAll(bytes); !s) return discard(std::move(s));
  if (auto s = version->flush(); !s) return discard(std::move(s));
  if (auto s = version->close(); !s) return discard(std::move(s));
  if (auto s = folder->renameNoReplace(tempName, name, platform::FsStep::RenameVersion); !s) return discard(std::move(s));
  return folder->flush();
}

}  // namespace tree

Status saveVersion(const Path& rootPath, const platform::Uuid& uid, std::string_view bytes) {
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();
  return tree::saveVersion(*root, uid, bytes);
}

}  // namespace nolvara::vault

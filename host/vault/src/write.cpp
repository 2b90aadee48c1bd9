// The body of `write`: a checking pass that touches nothing, then a writing pass that replaces
// each file through a flushed temporary file, saving the replaced text as a version first.

#include "fs.hpp"
#include "vault.hpp"

#include <atomic>
#include <chrono>
#include <unordered_set>

namespace nolvara::vault {

namespace {

// What the checking pass keeps for one requested file.
struct Accepted {
  const WriteRecord* request;
  Path absolute;
  std::optional<std::string> current;  // the bytes on disk, or nullopt when there was no file
  platform::Uuid uid;
};

Failure conflict(const std::string& path) { return fail(std::string(kConflictPrefix) + path); }

Result<Accepted> check(const Path& root, const WriteRecord& request) {
  auto absolute = entryPath(root, request.path);
  if (!absolute) return std::move(absolute).takeFailure();
  auto uid = headerUid(request.text);
  if (!uid) return std::move(uid).takeFailure();
  auto current = platform::readFileIfExists(*absolute);
  if (!current) return std::move(current).takeFailure();

  if (*current) {
    // A file on disk is only replaced by one who saw exactly its content.
    if (!request.hash || *request.hash != contentHash(**current)) return conflict(request.path);
  } else if (request.hash) {
    return conflict(request.path);  // deleted or moved away since it was read
  }
  return Accepted{&request, std::move(*absolute), std::move(*current), *uid};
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

// Writes one accepted file; the temporary file is removed on every failure.
Status writeOne(const Path& root, const Accepted& file) {
  const WriteRecord& request = *file.request;
  Path folder = file.absolute.parent_path();
  if (auto made = platform::createFolders(folder); !made) return made;

  auto temp = platform::WriteFile::createTemp(folder);
  if (!temp) return std::move(temp).takeFailure();
  Path tempPath = temp->path();
  if (file.current) temp->takePermissionsOf(file.absolute);
  auto abandon = [&](Failure failure) -> Status {
    temp->close().ok();
    platform::removeQuietly(tempPath);
    return failure;
  };

  if (auto s = temp->writeAll(request.text); !s) return abandon(std::move(s).takeFailure());
  if (auto s = temp->flush(); !s) return abandon(std::move(s).takeFailure());
  if (auto s = temp->close(); !s) return abandon(std::move(s).takeFailure());

  if (file.current) {
    if (auto s = saveVersion(root, file.uid, *file.current); !s) return abandon(std::move(s).takeFailure());
  }

  // The file must still be exactly as the checking pass found it.
  auto again = entryPath(root, request.path);
  if (!again) return abandon(std::move(again).takeFailure());
  auto now = platform::readFileIfExists(*again);
  if (!now) return abandon(std::move(now).takeFailure());
  if (now->has_value() != file.current.has_value() || (file.current && **now != *file.current))
    return abandon(conflict(request.path));

  Status renamed = file.current ? platform::renameReplace(tempPath, file.absolute)
                                : platform::renameNoReplace(tempPath, file.absolute);
  if (!renamed) return abandon(fail(std::string(kPersistPrefix) + renamed.failure()));
  return platform::flushFolder(folder);
}

}  // namespace

Result<std::vector<FileRecord>> write(const Path& root, const std::vector<WriteRecord>& files) {
  std::vector<Accepted> accepted;
  accepted.reserve(files.size());
  std::unordered_set<Path::string_type> seen;
  for (const WriteRecord& request : files) {
    auto file = check(root, request);
    if (!file) return std::move(file).takeFailure();
    if (!seen.insert(file->absolute.native()).second) return conflict(request.path);
    if (auto identity = checkIdentity(*file); !identity) return std::move(identity).takeFailure();
    accepted.push_back(std::move(*file));
  }

  std::vector<FileRecord> answer;
  answer.reserve(accepted.size());
  for (const Accepted& file : accepted) {
    const WriteRecord& request = *file.request;
    bool unchanged = file.current && *file.current == request.text;
    if (!unchanged) {
      if (auto s = writeOne(root, file); !s) return std::move(s).takeFailure();
    }
    answer.push_back(FileRecord{request.path, request.text, contentHash(request.text)});
  }
  return answer;
}

namespace {
std::atomic<long long (*)()> gVersionClock{nullptr};
}

void setVersionClock(long long (*clock)()) noexcept { gVersionClock.store(clock); }

Status saveVersion(const Path& root, const platform::Uuid& uid, std::string_view bytes) {
  std::string relative = std::string(kHistoryFolder) + "/" + uid.hyphenated(true);
  auto folder = safeJoin(root, relative);
  if (!folder) return std::move(folder).takeFailure();
  if (auto made = platform::createFolders(*folder); !made) return made;

  long long ms;
  if (auto clock = gVersionClock.load()) {
    ms = clock();
  } else {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  }
  if (ms < 0) ms = 0;
  std::string name = std::to_string(ms) + "-" + platform::Uuid::random4().hyphenated() + ".md";

  auto version = platform::WriteFile::createNew(*folder / name, platform::WriteFile::Role::Version);
  if (!version) return std::move(version).takeFailure();
  // A version file that could not be written whole is no version: it goes again.
  auto discard = [&](Status failed) {
    version->close().ok();
    platform::removeQuietly(version->path());
    return failed;
  };
  if (auto s = version->writeAll(bytes); !s) return discard(std::move(s));
  if (auto s = version->flush(); !s) return discard(std::move(s));
  if (auto s = version->close(); !s) return discard(std::move(s));
  return platform::flushFolder(*folder);
}

}  // namespace nolvara::vault

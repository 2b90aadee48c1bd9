// `pick` after its dialog: reading a note, copying an attachment.

#include "fs.hpp"
#include "tree.hpp"
#include "vault.hpp"

#include <memory>

namespace nolvara::vault {

namespace {
std::string chosenName(const Path& chosen) { return platform::pathToUtf8Lossy(chosen.filename()); }
}  // namespace

Result<PickAnswer> importNote(const Path& chosen) {
  std::string name = chosenName(chosen);
  auto bytes = platform::readFile(chosen);
  if (!bytes) return tree::completed(std::move(bytes).takeFailure(), name);
  if (!platform::isValidUtf8(*bytes)) return fail(std::string(kNotUtf8));
  return PickAnswer{std::move(name), std::move(*bytes)};
}

// The copy is written like an entry: a temporary file in "Вложения", flushed, renamed without
// replacing to its stored name, then the folder flushed. A failure at any step removes the
// temporary file, so a failed copy leaves nothing behind.
Result<PickAnswer> attachCopy(const Path& rootPath, const Path& chosen) {
  // Only a regular file is copied; a folder or a device is refused before anything is made.
  auto source = platform::ReadFile::open(chosen);
  if (!source) return tree::completed(std::move(source).takeFailure(), chosenName(chosen));

  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();
  auto folder = root->makeChild(kAttachmentsFolder);
  if (!folder) return std::move(folder).takeFailure();

  std::string name = chosenName(chosen);
  std::string stored = platform::Uuid::random4().simple().substr(0, 10) + "-" + sanitizeFileName(name);
  if (!segmentAllowed(stored)) return fail(std::string(kPath));
  auto taken = folder->lookup(stored);
  if (!taken) return std::move(taken).takeFailure();
  if (*taken == platform::NodeKind::Link) return fail(std::string(kLink));

  auto copy = folder->createTemp(platform::WriteFile::Role::Copy);
  if (!copy) return std::move(copy).takeFailure();
  const std::string tempName = copy->name();
  auto abandon = [&](Failure failure) -> Result<PickAnswer> {
    copy->close().ok();
    folder->remove(tempName).ok();
    return failure;
  };

  constexpr std::size_t kBuffer = 1 << 20;
  auto buffer = std::make_unique<char[]>(kBuffer);
  for (;;) {
    auto got = source->read(buffer.get(), kBuffer);
    if (!got) return abandon(std::move(got).takeFailure());
    if (*got == 0) break;
    if (auto put = copy->writeAll(std::string_view(buffer.get(), *got)); !put) return abandon(std::move(put).takeFailure());
  }
  if (auto s = copy->flush(); !s) return abandon(std::move(s).takeFailure());
  if (auto s = copy->close(); !s) return abandon(std::move(s).takeFailure());
  if (auto s = folder->renameNoReplace(tempName, stored, platform::FsStep::RenameCopy); !s)
    return abandon(std::move(s).takeFailure());
  if (auto s = folder->flush(); !s) return std::move(s).takeFailure();
  return PickAnswer{std::move(name), std::move(stored)};
}

}  // namespace nolvara::vault

// `pick` after its dialog: reading a note, copying an attachment.

#include "fs.hpp"
#include "vault.hpp"

#include <memory>

namespace nolvara::vault {

namespace {
std::string chosenName(const Path& chosen) { return platform::pathToUtf8Lossy(chosen.filename()); }
}  // namespace

Result<PickAnswer> importNote(const Path& chosen) {
  std::string name = chosenName(chosen);
  auto bytes = platform::readFile(chosen);
  if (!bytes) return std::move(bytes).takeFailure();
  if (!platform::isValidUtf8(*bytes)) return fail(std::string(kNotUtf8));
  return PickAnswer{std::move(name), std::move(*bytes)};
}

Result<PickAnswer> attachCopy(const Path& root, const Path& chosen) {
  auto folder = safeJoin(root, kAttachmentsFolder);
  if (!folder) return std::move(folder).takeFailure();
  if (auto made = platform::createFolders(*folder); !made) return std::move(made).takeFailure();

  std::string name = chosenName(chosen);
  std::string stored = platform::Uuid::random4().simple().substr(0, 10) + "-" + sanitizeFileName(name);
  auto target = safeJoin(root, std::string(kAttachmentsFolder) + "/" + stored);
  if (!target) return std::move(target).takeFailure();

  auto source = platform::ReadFile::open(chosen);
  if (!source) return std::move(source).takeFailure();
  auto copy = platform::WriteFile::createNew(*target, platform::WriteFile::Role::Copy);
  if (!copy) return std::move(copy).takeFailure();

  constexpr std::size_t kBuffer = 1 << 20;
  auto buffer = std::make_unique<char[]>(kBuffer);
  for (;;) {
    auto got = source->read(buffer.get(), kBuffer);
    if (!got) return std::move(got).takeFailure();
    if (*got == 0) break;
    if (auto put = copy->writeAll(std::string_view(buffer.get(), *got)); !put) return std::move(put).takeFailure();
  }
  if (auto closed = copy->close(); !closed) return std::move(closed).takeFailure();
  return PickAnswer{std::move(name), std::move(stored)};
}

}  // namespace nolvara::vault

#include "settings_file.hpp"

#include "fs.hpp"
#include "platform.hpp"
#include "vault.hpp"

#include <nlohmann/json.hpp>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace nolvara {

namespace fs = std::filesystem;
using vault::fail;

vault::Result<SettingsFile> SettingsFile::locate(std::string_view appId) {
  auto base = platform::localDataFolder();
  if (!base) return std::move(base).takeFailure();
  fs::path folder = *base / platform::pathFromUtf8(appId);
  auto made = platform::createFolders(folder);
  if (!made) return std::move(made).takeFailure();
  return SettingsFile(std::move(folder));
}

vault::Result<std::optional<std::string>> SettingsFile::readChosenPath() const {
  const fs::path file = journalFile();
  auto kind = platform::lookupFollow(file);
  // Missing, a folder, or not even looked up: there is nothing to resume.
  if (!kind || *kind != platform::NodeKind::File) return std::optional<std::string>{};
  auto content = platform::readFile(file);
  if (!content) return std::move(content).takeFailure();
  // The JSON reader would skip a byte-order mark; journal.json allows only white space.
  if (content->rfind("\xEF\xBB\xBF", 0) == 0) {
    return fail("journal.json begins with a byte-order mark where a JSON text was expected");
  }
  nlohmann::json parsed;
  try {
    // The reader allows spaces, tabs, carriage returns and line feeds around the value.
    parsed = nlohmann::json::parse(*content);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
  if (!parsed.is_string()) {
    return fail(std::string("journal.json holds a JSON ") + parsed.type_name() +
                " where the path of a folder as a JSON text was expected");
  }
  return std::optional<std::string>(parsed.get<std::string>());
}

vault::Status SettingsFile::writeChosenPath(std::string_view chosenPath) const {
  std::string content;
  vault::appendJsonString(content, chosenPath);
  // Through a flushed temporary file, so a crash never leaves a half-written journal.json.
  auto temp = platform::WriteFile::createTemp(folder_);
  if (!temp) return std::move(temp).takeFailure();
  const fs::path tempPath = temp->path();
  auto finish = [&]() -> vault::Status {
    if (auto s = temp->writeAll(content); !s) return s;
    if (auto s = temp->flush(); !s) return s;
    if (auto s = temp->close(); !s) return s;
    if (auto s = platform::renameReplace(tempPath, journalFile()); !s) return s;
    return platform::flushFolder(folder_);
  };
  auto status = finish();
  if (!status) platform::removeQuietly(tempPath);
  return status;
}

vault::Status SettingsFile::forget() const {
  const fs::path file = journalFile();
  auto kind = platform::lookupNoFollow(file);
  if (!kind || *kind == platform::NodeKind::Missing) return vault::done();
  // Only ever a file: a folder of that name is the person's and is left alone.
#ifdef _WIN32
  if (!::DeleteFileW(file.c_str())) return fail(platform::lastOsErrorText());
#else
  if (::unlink(file.c_str()) != 0) return fail(platform::lastOsErrorText());
#endif
  return vault::done();
}

}  // namespace nolvara

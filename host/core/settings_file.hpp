#pragma once
// The settings folder (the program's folder in the per-user local application data folder)
// and journal.json, which names the journal to resume at the next start.

#include "result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nolvara {

class SettingsFile {
 public:
  // Finds the settings folder and creates it with any missing parents. Failure: the
  // resolver's message (no data folder known) or the system's message.
  static vault::Result<SettingsFile> locate(std::string_view appId);

  const std::filesystem::path& folder() const noexcept { return folder_; }
  std::filesystem::path journalFile() const { return folder_ / "journal.json"; }

  // The chosen path stored in journal.json; nullopt when journal.json is not a regular file.
  // Failure: the system's message, or the JSON reader's when it is not one JSON text.
  vault::Result<std::optional<std::string>> readChosenPath() const;

  // Replaces journal.json with the path as one JSON text (no line end). `chosenPath` must be
  // valid UTF-8. Failure: the system's message.
  vault::Status writeChosenPath(std::string_view chosenPath) const;

  // Deletes journal.json when its status can be read. Failure: the system's message.
  vault::Status forget() const;

 private:
  explicit SettingsFile(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

}  // namespace nolvara

#pragma once
// Which change notices become a journal-change event, and with which entry paths. Kept apart
// from the operating system's change facility so that every platform applies the same rule.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nolvara {

// One notice of the change facility: a failure (the facility lost track, e.g. a queue
// overflow), a mere access, or any other change with the absolute paths it concerns.
struct ChangeNotice {
  enum class Kind { Failure, Access, Other };
  Kind kind = Kind::Other;
  std::vector<std::filesystem::path> paths;
};

// The event a notice gives: nullopt for no event; an empty list for "anything may have
// changed, read everything again"; otherwise the entry paths relative to the root, with "/".
// Looks nothing up on disk: a removed file is reported like any other.
std::optional<std::vector<std::string>> journalChangeFor(const std::filesystem::path& root,
                                                         const ChangeNotice& notice);

}  // namespace nolvara

#pragma once
// Reaching files below the journal root through folder handles, one segment at a time.

#include "fs.hpp"
#include "vault.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nolvara::vault::tree {

// Completes a read refusal ("not a regular file", "larger than 64 MiB") with the relative
// path of the file, so the person learns which file it is; other failures stay as they are.
Failure completed(Failure failure, std::string_view relative);

// Opens the folders of a "/"-separated relative path below the root by handle, applying the
// segment rules: nullopt when one of them is missing; "path", "link" or a system text.
Result<std::optional<platform::Folder>> openFolders(const platform::Folder& root, std::string_view relative);

// The bytes of the entry file `kind`/`name`: nullopt when the folder or the file is missing;
// "link", a completed read refusal or a system text.
Result<std::optional<std::string>> readEntry(const platform::Folder& root, std::string_view kind,
                                             std::string_view name, std::string_view relative);

// Saves replaced bytes as a version of the entry with this uid.
Status saveVersion(const platform::Folder& root, const platform::Uuid& uid, std::string_view bytes);

}  // namespace nolvara::vault::tree

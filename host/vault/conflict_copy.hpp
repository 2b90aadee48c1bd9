#pragma once
// Conflict copies left by file-sync tools: a second file of an entry beside its own file
// ("x.sync-conflict-20261218-153012-ABCDEFG.md", "x (Laptop's conflicted copy 2026-12-18).md",
// "x (conflicted copy 2026-12-18 153012).md", or any second file holding the same uid). The
// interface shows such a copy with its entry; once the person has kept one text, `settle`
// removes the copy. It is the only operation of the host that removes an entry file, and it
// removes nothing whose exact bytes are not kept as a version first.

#include "vault.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nolvara::vault {

// Failure text: the file is not a conflict copy of the named entry file.
inline constexpr std::string_view kNotACopy = "copy";

// The file name a conflict copy's name points back to ("x.md" for "x.sync-conflict-….md"), or
// nullopt for a name that is no known conflict pattern. A copy of a copy points back to the
// first original.
std::optional<std::string> copiedName(std::string_view fileName);

// The body of `settle`: removes the conflict copy `copy` of the entry file `own` (two entry
// paths in one kind folder). Refused with "path" for paths in different folders or the same
// path; with the conflict text of `copy` unless that file exists with exactly `hash`; with the
// conflict text of `own` when the own file is gone; with "copy" unless the copy's name is a
// conflict pattern of the own file's name or both files hold the same uid. The copy's bytes are
// kept as a version of the uid in its own header (the own file's uid when it has none) unless
// an identical version is there already; then the copy is moved to a temporary name, checked
// once more and removed. When the check finds other bytes, the file goes back to its name and
// the command ends with the conflict text.
Status settle(const Path& root, std::string_view copy, std::string_view hash, std::string_view own);

}  // namespace nolvara::vault

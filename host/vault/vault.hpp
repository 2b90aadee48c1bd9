#pragma once
// The journal folder on disk: path rules, reading records with their content hash, the scan,
// `changed`, the two-pass `write`, version history, note import and attachment copies.
// Every function takes the journal root (canonical, absolute) and answers a value or one
// failure text, exactly as it reaches the interface. Nothing here takes the journal lock:
// the caller runs these bodies behind the journal guard.

#include "platform.hpp"
#include "result.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolvara::vault {

using Path = std::filesystem::path;

// The kind folders in scan order: "Дни", "Дела", "Проекты", "Заметки", "Недели", "Сезоны",
// "Годы", "Цели".
extern const std::array<std::string_view, 8> kKindFolders;
inline constexpr std::string_view kHistoryFolder = "История";
inline constexpr std::string_view kAttachmentsFolder = "Вложения";

// Failure texts of the storage bodies.
inline constexpr std::string_view kPath = "path";
inline constexpr std::string_view kLink = "link";
inline constexpr std::string_view kFormat = "format";
inline constexpr std::string_view kUid = "uid";
inline constexpr std::string_view kUtf8 = "utf8";
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
inline constexpr std::string_view kPersistPrefix = "failed to persist temporary file: ";
inline constexpr std::string_view kConflictPrefix = "conflict ";

// One file as it travels between the halves. In history answers `path` is the bare version
// file name.
struct FileRecord {
  std::string path;
  std::string text;
  std::string hash;
  friend bool operator==(const FileRecord&, const FileRecord&) = default;
};

// One file of a `write` request; `hash` is nullopt when absent or null.
struct WriteRecord {
  std::string path;
  std::string text;
  std::optional<std::string> hash;
};

// The two texts `pick` answers: (chosen name, text) for a note, (chosen name, stored name)
// for an attachment.
using PickAnswer = std::pair<std::string, std::string>;

// ---- Rules -------------------------------------------------------------------------------

// The content hash: SHA-256 as 64 lower-case hexadecimal digits.
std::string contentHash(std::string_view bytes);

// True when the segment rules accept the segment (not empty, no trailing space or ".", no
// control or forbidden character, no reserved device stem). Expects UTF-8; bytes that are
// not UTF-8 are judged byte by byte.
bool segmentAllowed(std::string_view segment) noexcept;

// Safe join of a "/"-separated relative path onto the root: "path", "link" or a system text.
Result<Path> safeJoin(const Path& root, std::string_view relative);

// True when the path has the shape of an entry path (kind folder, "/", a name ending in ".md"
// that passes the segment rules); no file-system access.
bool isEntryPathShape(std::string_view relative) noexcept;

// The entry path check: the shape, then the safe join.
Result<Path> entryPath(const Path& root, std::string_view relative);

// Reads a whole file into a record: "stream did not contain valid UTF-8" or a system text.
Result<FileRecord> readRecord(const Path& absolute, std::string relative);

// The header test: the uid of an entry text, or "format" or "uid".
Result<platform::Uuid> headerUid(std::string_view text);

// The file name sanitiser: control characters and / \ : * ? < > | " each become "_".
std::string sanitizeFileName(std::string_view name);

// ---- Bodies ------------------------------------------------------------------------------

struct ScanOptions {
  // Threads that read and hash files; 0 chooses from the machine (at most 8).
  unsigned threads = 0;
};

// The scan (the body of `load` and of journal opening): every entry file of the kind folders
// in folder order and listing order. Reads in parallel; reports the failure that a one-by-one
// scan would meet first.
Result<std::vector<FileRecord>> scan(const Path& root, const ScanOptions& options = {});
inline Result<std::vector<FileRecord>> load(const Path& root) { return scan(root); }

// The body of `changed`: records of the given entry paths that exist, in request order.
Result<std::vector<FileRecord>> changed(const Path& root, const std::vector<std::string>& paths);

// The body of `write`: the checking pass, then the writing pass (temporary file, flush,
// version, second check, rename, folder flush). Answers one record per requested file.
Result<std::vector<FileRecord>> write(const Path& root, const std::vector<WriteRecord>& files);

// Removes the temporary files that an interrupted save left behind: files named ".tmp" and six
// letters or digits, last changed more than `olderThanSeconds` ago, directly in the kind
// folders, the attachments folder and the version folders. Nothing else is ever removed;
// every failure is passed over. Answers how many were removed. Run when a journal opens.
int removeStaleTemporaries(const Path& root, long long olderThanSeconds = 3600);

// Saves replaced bytes as a version of the entry with this uid (used by `write`).
Status saveVersion(const Path& root, const platform::Uuid& uid, std::string_view bytes);

// Replaces the clock that stamps version files (milliseconds since 1970), for tests; nullptr
// restores the system clock.
void setVersionClock(long long (*clock)()) noexcept;

// The body of `history`: the versions of the entry with this uid, newest first.
Result<std::vector<FileRecord>> history(const Path& root, std::string_view id);

// `pick` in note mode, after the dialog: the chosen file's name and its text.
Result<PickAnswer> importNote(const Path& chosen);

// `pick` in attachment mode, after the dialog and behind the journal guard: copies the chosen
// file into "Вложения" and answers the chosen name and the stored name.
Result<PickAnswer> attachCopy(const Path& root, const Path& chosen);

// ---- JSON --------------------------------------------------------------------------------

// Appends `text` as a JSON string (quotes included). Expects valid UTF-8; escapes ", \ and
// control characters, passes everything else through.
void appendJsonString(std::string& out, std::string_view text);
// Appends one record as {"path":…,"text":…,"hash":…}.
void appendRecordJson(std::string& out, const FileRecord& record);
// Appends a JSON list of records.
void appendRecordsJson(std::string& out, const std::vector<FileRecord>& records);
// Appends a JSON list of two texts.
void appendPairJson(std::string& out, const PickAnswer& pair);

}  // namespace nolvara::vault

/*
 * Turns a command name and its JSON arguments into an answer: `run` calls `State::dispatch`, which
 * decodes the arguments, does the work and returns JSON text or a failure. Work inside the open
 * journal goes to `journal.guarded` as a token and a lambda, and the lambda receives the root
 * folder. `choose` can lead to `open`, which builds a complete `Journal` and swaps it in as its
 * last step; the token in its answer is the one later commands send back. `shutdown` shares the
 * `shutDown` flag with `open`, which starts no watcher once it finds the flag set.
 */
#include "command_layer.hpp"

#include "command_args.hpp"
#include "conflict_copy.hpp"
#include "fs.hpp"
#include "journal_state.hpp"
#include "outside_addresses.hpp"
#include "platform.hpp"
#include "settings_file.hpp"
#include "vault.hpp"

#include <array>
#include <atomic>

namespace nolvara {

namespace fs = std::filesystem;
using vault::fail;

namespace {

// Whole failure texts, not prefixes: `choose` gives the first for an unknown mode, `open` and
// `show` the second for a folder that does not exist, `link` the third for an index outside its
// table.
constexpr std::string_view kMode = "mode";
constexpr std::string_view kPathRefused = "path";
constexpr std::string_view kLinkRefused = "link";
constexpr std::string_view kPathNotText = "path contains invalid UTF-8 characters";

std::string recordsJson(const std::vector<vault::FileRecord>& records) {
  std::string out;
  vault::appendRecordsJson(out, records);
  return out;
}

std::string pairJson(const vault::PickAnswer& pair) {
  std::string out;
  vault::appendPairJson(out, pair);
  return out;
}

// A failure passes through with its text unchanged; only a success is written as JSON. The
// overload below does the same for a picked file.
Answer jsonOf(vault::Result<std::vector<vault::FileRecord>> records) {
  if (!records) return std::move(records).takeFailure();
  return recordsJson(*records);
}

Answer jsonOf(vault::Result<vault::PickAnswer> pair) {
  if (!pair) return std::move(pair).takeFailure();
  return pairJson(*pair);
}

// A path handed to the shell as text: UTF-8 where it can be written so, else its own bytes.
std::string pathText(const fs::path& path) {
  if (auto text = platform::pathToUtf8(path)) return *text;
  return platform::pathToUtf8Lossy(path);
}

// "Nolvara", then "Nolvara 2" to "Nolvara 998": the first name that does not exist; when all
// exist, "Nolvara 999" without looking.
fs::path newJournalFolder(const fs::path& picked) {
  for (int n = 1; n <= 998; ++n) {
    const std::string name = n == 1 ? std::string("Nolvara") : "Nolvara " + std::to_string(n);
    fs::path candidate = picked / name;
    auto kind = platform::lookupFollow(candidate);
    // A failed lookup also ends the search. `choose` creates the returned folder next, so a
    // lasting problem with the place shows up there as its failure.
    if (!kind || *kind == platform::NodeKind::Missing) return candidate;
  }
  return picked / "Nolvara 999";
}

}  // namespace

// What the commands of one layer share, possibly across threads. `services` is only borrowed and
// has to outlive the layer, since the watcher's callback uses it too. `shutDown` is atomic because
// `shutdown` can set it while `open` reads it on another thread.
struct CommandLayer::State {
  State(ShellServices& s, std::string id) : services(s), appId(std::move(id)) {}

  ShellServices& services;
  const std::string appId;
  JournalState journal;
  std::atomic<bool> shutDown{false};

  Answer dispatch(std::string_view name, const nlohmann::json& args);

  Answer choose(const std::string& mode);
  Answer open(const SettingsFile& settings, const std::string& chosen);
  Answer pick(const std::string& token, bool note);
  Answer show(const std::string& token, bool attachments);
  Answer link(std::uint64_t index);
};

// Arguments are decoded in the order written, and the first bad one is the refusal the caller
// sees. The lambdas borrow the decoded values by reference, so `guarded` has to run them before it
// returns.
Answer CommandLayer::State::dispatch(std::string_view name, const nlohmann::json& args) {
  const CommandArgs in(name, args);
  if (name == "choose") {
    auto mode = in.text("mode");
    if (!mode) return std::move(mode).takeFailure();
    return choose(*mode);
  }
  if (name == "load") {
    // `paths`, which the interface sends along, is not read.
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    return journal.guarded(*token, [](const fs::path& root) { return jsonOf(vault::load(root)); });
  }
  if (name == "changed") {
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    auto paths = in.texts("paths");
    if (!paths) return std::move(paths).takeFailure();
    return journal.guarded(*token, [&](const fs::path& root) {
      return jsonOf(vault::changed(root, *paths));
    });
  }
  if (name == "write") {
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    auto files = in.records("files");
    if (!files) return std::move(files).takeFailure();
    return journal.guarded(*token, [&](const fs::path& root) {
      return jsonOf(vault::write(root, *files));
    });
  }
  if (name == "settle") {
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    auto path = in.text("path");
    if (!path) return std::move(path).takeFailure();
    auto hash = in.text("hash");
    if (!hash) return std::move(hash).takeFailure();
    auto own = in.text("own");
    if (!own) return std::move(own).takeFailure();
    // The return type is spelled out because the lambda returns a failure in one place and a
    // string in the other, which could not be deduced as one type.
    return journal.guarded(*token, [&](const fs::path& root) -> Answer {
      if (auto settled = vault::settle(root, *path, *hash, *own); !settled) return std::move(settled).takeFailure();
      return std::string("null");
    });
  }
  if (name == "pick") {
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    auto note = in.flag("note");
    if (!note) return std::move(note).takeFailure();
    return pick(*token, *note);
  }
  if (name == "history") {
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    auto id = in.text("id");
    if (!id) return std::move(id).takeFailure();
    return journal.guarded(*token, [&](const fs::path& root) {
      return jsonOf(vault::history(root, *id));
    });
  }
  if (name == "show") {
    auto token = in.text("token");
    if (!token) return std::move(token).takeFailure();
    auto attachments = in.flag("attachments");
    if (!attachments) return std::move(attachments).takeFailure();
    return show(*token, *attachments);
  }
  if (name == "link") {
    auto index = in.index("index");
    if (!index) return std::move(index).takeFailure();
    return link(*index);
  }
  return fail("unknown command `" + std::string(name) + "`");
}

// The answer is "null" when no folder was opened without that being an error: a cancelled dialog,
// no remembered folder, or a close. A cancelled dialog leaves the current journal as it was.
Answer CommandLayer::State::choose(const std::string& mode) {
  // The settings folder comes first, whatever the mode.
  auto settings = SettingsFile::locate(appId);
  if (!settings) return std::move(settings).takeFailure();

  if (mode == "open" || mode == "new") {
    auto picked = services.pickFolder();
    if (!picked) return std::string("null");
    if (mode == "open") return open(*settings, *picked);
    // For "new" the picked folder is the parent, and the journal goes into a fresh folder inside
    // it. That folder stays on disk if `open` fails afterwards.
    const fs::path folder = newJournalFolder(platform::pathFromUtf8(*picked));
    if (auto made = platform::createFolders(folder); !made) return std::move(made).takeFailure();
    return open(*settings, pathText(folder));
  }
  if (mode == "resume") {
    auto chosen = settings->readChosenPath();
    if (!chosen) return std::move(chosen).takeFailure();
    if (!*chosen) return std::string("null");
    // A remembered path passes through every check of `open` again, since the folder may have been
    // moved or deleted in the meantime.
    return open(*settings, **chosen);
  }
  if (mode == "close") {
    // Forgetting comes before the swap, so if it fails the journal is still open and its token
    // still in use.
    if (auto forgot = settings->forget(); !forgot) return std::move(forgot).takeFailure();
    auto previous = journal.exchange(nullptr);
    if (!previous) return std::move(previous).takeFailure();
    previous->reset();  // stops its watcher, now that the lock is released
    return std::string("null");
  }
  return fail(std::string(kMode));
}

// Opening a chosen folder. A failure at any step leaves the open journal and journal.json
// as they were (except at the final exchange, when journal.json already names the folder).
Answer CommandLayer::State::open(const SettingsFile& settings, const std::string& chosen) {
  // Two forms of the path are kept apart from here on: `root`, the canonical one, is used for the
  // work on disk, while `chosen` is what goes into the settings and the answer.
  auto canonical = platform::canonicalPath(platform::pathFromUtf8(chosen));
  if (!canonical) return std::move(canonical).takeFailure();
  const fs::path root = *canonical;
  if (!root.is_absolute() || !platform::isExistingFolder(root)) return fail(std::string(kPathRefused));
  if (auto local = platform::checkLocal(root); !local) return std::move(local).takeFailure();
  auto folder = platform::FolderHandle::open(root);
  if (!folder) return std::move(folder).takeFailure();
  // Scanning before the swap means that a folder whose scan fails is refused while the previous
  // journal is still open.
  auto files = vault::scan(root);
  if (!files) return std::move(files).takeFailure();
  // Temporary files that an interrupted save left behind go, once they are an hour old.
  vault::removeStaleTemporaries(root);

  auto next = std::make_unique<Journal>();
  next->folder = std::move(*folder);
  next->root = root;
  // A token is made at each opening, even of the same folder. The watcher reports under it, so a
  // late notice from a replaced journal carries that journal's own token.
  next->token = platform::newToken();
  if (!shutDown.load()) {
    // The callback captures the services reference instead of `this`, so it does not depend on
    // this State object.
    next->watcher = startChangeWatcher(
        root, next->token,
        [&services = services](const std::string& token, const std::vector<std::string>& paths) {
          services.journalChanged(token, paths);
        });
  }

  // Tested before saving, so a text that JSON cannot carry reaches neither the settings nor the
  // answer. If this or the next line returns, `next` is destroyed together with the watcher it
  // holds.
  if (!platform::isValidUtf8(chosen)) return fail(std::string(kPathNotText));
  if (auto saved = settings.writeChosenPath(chosen); !saved) return std::move(saved).takeFailure();

  // For the chosen path /home/notes the answer starts with {"path":"/home/notes","files": and ends
  // with the token. It is finished before the swap, so an exception while building it leaves the
  // previous journal in place.
  std::string answer = "{\"path\":";
  vault::appendJsonString(answer, chosen);
  answer += ",\"files\":";
  vault::appendRecordsJson(answer, *files);
  answer += ",\"token\":";
  vault::appendJsonString(answer, next->token);
  answer += '}';
  files->clear();

  auto previous = journal.exchange(std::move(next));
  if (!previous) return std::move(previous).takeFailure();
  previous->reset();  // the replaced journal's watcher stops outside the lock
  return answer;
}

Answer CommandLayer::State::pick(const std::string& token, bool note) {
  // The dialog comes first; the journal is consulted only for an attachment.
  auto chosen = services.pickFile(note);
  // A cancelled dialog is answered before the token is used, so even an outdated token causes no
  // failure then.
  if (!chosen) return std::string("null");
  const fs::path file = platform::pathFromUtf8(*chosen);
  // `importNote` gets only the picked file, so this branch needs no open journal. The token must
  // still be present as a text, because `dispatch` decodes it before coming here.
  if (note) return jsonOf(vault::importNote(file));
  return journal.guarded(token, [&](const fs::path& root) {
    return jsonOf(vault::attachCopy(root, file));
  });
}

Answer CommandLayer::State::show(const std::string& token, bool attachments) {
  return journal.guarded(token, [&](const fs::path& root) -> Answer {
    fs::path target = root;
    if (attachments) {
      auto joined = vault::safeJoin(root, vault::kAttachmentsFolder);
      if (!joined) return std::move(joined).takeFailure();
      target = std::move(*joined);
    }
    // The attachments folder is never created here.
    if (!platform::isExistingFolder(target)) return fail(std::string(kPathRefused));
    // `openWithSystem` returns a message on failure and nothing on success, so a filled optional
    // is the error case. The false says that the target is a folder, not a web address.
    if (auto failed = services.openWithSystem(pathText(target), false)) return fail(std::move(*failed));
    return std::string("null");
  });
}

Answer CommandLayer::State::link(std::uint64_t index) {
  // The caller sends a position, not an address, so this command opens only entries of the table.
  // The index is unsigned, so one bound is enough: with three entries, 2 would open the last and 3
  // would be refused.
  if (index >= kOutsideAddresses.size()) return fail(std::string(kLinkRefused));
  if (auto failed = services.openWithSystem(std::string(kOutsideAddresses[index]), true)) {
    return fail(std::move(*failed));
  }
  return std::string("null");
}

CommandLayer::CommandLayer(ShellServices& services, std::string appId)
    : state_(std::make_unique<State>(services, std::move(appId))) {}

// The watcher is stopped while `state_` still exists; members are destroyed only after this body.
CommandLayer::~CommandLayer() { shutdown(); }

// These names repeat those in `dispatch`, and `run` does not consult them, so a new command has to
// be added in both places and the array length raised. `choose` and `pick` belong to the worker
// because they wait for a dialog.
std::optional<CommandThread> CommandLayer::threadOf(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kWorker = {"choose", "load", "changed", "write",
                                                              "pick",   "settle"};
  static constexpr std::array<std::string_view, 3> kMain = {"history", "show", "link"};
  for (auto n : kWorker) {
    if (n == name) return CommandThread::Worker;
  }
  for (auto n : kMain) {
    if (n == name) return CommandThread::Main;
  }
  return std::nullopt;
}

CommandResult CommandLayer::run(std::string_view name, const nlohmann::json& args) {
  CommandResult result;
  // Expected failures come back as values; this block is for what is thrown instead, such as
  // std::bad_alloc, and turns it into a failure text.
  try {
    Answer answer = state_->dispatch(name, args);
    if (answer) {
      result.ok = true;
      result.json = std::move(*answer);
    } else {
      result.failure = std::move(answer).failure();
    }
  } catch (...) {
    // Outside the journal lock: the answer describes the failure, the lock stays sound.
    result = CommandResult{};
    // The current exception is available only inside the handler, so this call cannot move below
    // it.
    result.failure = describeAbnormalFailure(std::current_exception());
  }
  return result;
}

void CommandLayer::shutdown() {
  // The flag is set before the watcher is taken, so an `open` that tests it from now on starts
  // none. The destructor runs this again after an explicit shutdown, so finding no watcher has to
  // be harmless.
  state_->shutDown.store(true);
  if (auto watcher = state_->journal.takeWatcher()) watcher->stop();
}

}  // namespace nolvara

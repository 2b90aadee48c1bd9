// Opening, resuming and closing a journal through `choose`, journal.json, the journal token
// and the journal guard, on real folders.

#include "test_support.hpp"

#include <regex>

using nlohmann::json;
using namespace nolvara::test;

namespace {

// Each test runs commands by name through a CommandLayer whose dialogs are answered by a
// FakeShell, on temporary folders of its own. `choose` leaves traces in three places, and the
// tests check them against each other: the JSON answer, journal.json in the settings folder, and
// the token that later commands must present. Replaying a token against `load` tells the states
// apart: it is accepted, refused as "changed" when it does not fit the folder found there, or
// refused as "closed" when no journal is open. Later tests move, replace or break something
// between two commands.
constexpr const char* kApp = "app.test.desktop";
constexpr const char* kUid = "0d6f2a4e-8b1c-4f3a-9e2d-5c7b8a9f0e1d";

// The order of the members matters: `home` redirects the per-user data folder before `layer` is
// built, and `layer` is destroyed first, while the shell and both folders still exist.
class JournalOpening : public ::testing::Test {
 protected:
  DataHome home;
  TempFolder place;
  FakeShell shell;
  nolvara::CommandLayer layer{shell, kApp};

  // The dialog answer is queued only for the modes that show the dialog.
  json choose(const std::string& mode, std::optional<std::string> dialog = std::nullopt) {
    // An answer queued for a mode that shows no dialog would stay in the queue and reach the next
    // dialog instead. The default nullopt stands for a cancelled dialog.
    if (mode == "open" || mode == "new") shell.dialogAnswers.push_back(std::move(dialog));
    return ok(layer, "choose", json{{"mode", mode}});
  }
  std::string chooseFails(const std::string& mode, std::optional<std::string> dialog = std::nullopt) {
    if (mode == "open" || mode == "new") shell.dialogAnswers.push_back(std::move(dialog));
    return failure(layer, "choose", json{{"mode", mode}});
  }
  std::string journalJson() const { return readFile(home.journalJson(kApp)); }
};

TEST_F(JournalOpening, OpenAnswersPathFilesAndTokenAndRemembersThePath) {
  const auto folder = place / "journal";
  writeFile(folder / nolvara::testing::u8("Дни/2026-12-17.md"), entryText(kUid));
  writeFile(folder / nolvara::testing::u8("Заметки/n.md"), "note\r\n");
  writeFile(folder / nolvara::testing::u8("Вложения/x.md"), "not an entry");

  const json answer = choose("open", utf8(folder));
  EXPECT_EQ(answer["path"], utf8(folder));
  // Three files were written but two come back: the one under Вложения is not part of the scan.
  // The indexes below also fix the order of the answer.
  ASSERT_EQ(answer["files"].size(), 2u);
  EXPECT_EQ(answer["files"][0]["path"], "Дни/2026-12-17.md");
  EXPECT_EQ(answer["files"][1]["path"], "Заметки/n.md");
  EXPECT_EQ(answer["files"][1]["text"], "note\r\n");
  const std::string token = answer["token"];
  // This is the shape of a random (version 4) UUID: the third group starts with 4, the fourth with
  // 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << token;
  // journal.json is exactly the path as one JSON string, with no line end after it.
  EXPECT_EQ(journalJson(), json(utf8(folder)).dump());

  // The same folder opened again gets a new token; the old one is refused.
  const std::string second = choose("open", utf8(folder))["token"];
  EXPECT_NE(second, token);
  EXPECT_EQ(failure(layer, "load", json{{"token", token}}), "changed");
  EXPECT_EQ(ok(layer, "load", json{{"token", second}}), answer["files"]);
}

TEST_F(JournalOpening, CancelledDialogChangesNothing) {
  // Cancelling is a success with a null answer, not a failure.
  for (const char* mode : {"open", "new"}) {
    EXPECT_TRUE(choose(mode, std::nullopt).is_null()) << mode;
  }
  EXPECT_FALSE(std::filesystem::exists(home.journalJson(kApp)));
  // The settings folder is made whatever the mode, even for a refused one.
  EXPECT_EQ(chooseFails("Open"), "mode");
  EXPECT_TRUE(std::filesystem::is_directory(home.settingsFolder(kApp)));
}

TEST_F(JournalOpening, NewTakesTheFirstFreeNumberedName) {
  std::filesystem::create_directories(place / "Nolvara");
  std::filesystem::create_directories(place / "Nolvara 2");
  // The dialog names the parent folder, and the journal's own folder is made inside it. `Nolvara`
  // and `Nolvara 2` are taken, so the next candidate, `Nolvara 3`, is used.
  const json answer = choose("new", utf8(place.path()));
  EXPECT_EQ(answer["path"], utf8(place / "Nolvara 3"));
  EXPECT_TRUE(std::filesystem::is_directory(place / "Nolvara 3"));
  EXPECT_EQ(answer["files"], json::array());
}

TEST_F(JournalOpening, NewWhenEveryNumberedNameExistsOpensTheLastOne) {
  std::filesystem::create_directories(place / "Nolvara");
  // The bare name counts as the first, so numbering starts at 2 and the loop fills the range up to
  // the last name, 999.
  for (int n = 2; n <= 999; ++n) std::filesystem::create_directories(place / ("Nolvara " + std::to_string(n)));
  writeFile(place / "Nolvara 999/Дни/a.md", entryText(kUid));
  const json answer = choose("new", utf8(place.path()));
  EXPECT_EQ(answer["path"], utf8(place / "Nolvara 999"));
  // The entry is still there, so the existing folder was opened with its content and not replaced
  // by an empty one.
  EXPECT_EQ(answer["files"].size(), 1u);
}

TEST_F(JournalOpening, OpeningRefusals) {
  writeFile(place / "file", "x");
  EXPECT_EQ(chooseFails("open", utf8(place / "file")), "path");
  if (!nolvara::testing::kWindows) EXPECT_EQ(chooseFails("open", "/proc"), "local");  // Windows: the storage suite's local rule
  EXPECT_EQ(chooseFails("open", utf8(place / "gone")), osText(os::kNotFound));
  // A failed scan opens nothing.
  writeFile(place / "bad/Дни/a.md", "\xcf\xf0\xe8\xe2\xe5\xf2");
  // The scan stops at the first two bytes: 0xCF starts a two-byte UTF-8 sequence, and 0xF0 cannot
  // continue one.
  EXPECT_EQ(chooseFails("open", utf8(place / "bad")), "stream did not contain valid UTF-8");
  // Checked after all the refusals above, so none of them may have written journal.json or left a
  // journal open.
  EXPECT_FALSE(std::filesystem::exists(home.journalJson(kApp)));
  EXPECT_EQ(failure(layer, "load", json{{"token", ""}}), "closed");
}

TEST_F(JournalOpening, JournalJsonKeepsThePathAsChosenThroughALink) {
  std::filesystem::create_directories(place / "real");
  writeFile(place / "real/Дни/a.md", entryText(kUid));
  NOLVARA_LINK_OR_SKIP(place / "real", place / "via", true);
  const json answer = choose("open", utf8(place / "via"));
  // Both the answer and journal.json keep the link's own path; neither shows the resolved target.
  EXPECT_EQ(answer["path"], utf8(place / "via"));
  EXPECT_EQ(journalJson(), json(utf8(place / "via")).dump());
  // The journal root is the link's target: retargeting the link leaves the journal alone.
  std::filesystem::remove(place / "via");
  std::filesystem::create_directories(place / "other");
  NOLVARA_LINK_OR_SKIP(place / "other", place / "via", true);
  // The one entry lives in `real`, while `other` is empty, so a count of 1 proves that the link
  // was not followed again.
  EXPECT_EQ(ok(layer, "load", json{{"token", answer["token"]}}).size(), 1u);
}

TEST_F(JournalOpening, ResumeReadsJournalJson) {
  EXPECT_TRUE(choose("resume").is_null());  // no journal.json yet

  const auto folder = place / "j";
  writeFile(folder / nolvara::testing::u8("Дни/a.md"), entryText(kUid));
  struct Case {
    std::string content;
    bool opens;
  };
  // JSON whitespace around the string is accepted: space, tab, CR and LF. Text after the string, a
  // path without quotes, a value that is not a string and a byte order mark in front are all
  // refused.
  const std::vector<Case> cases = {
      {json(utf8(folder)).dump(), true},
      {json(utf8(folder)).dump() + "\n", true},
      {" \t\r\n" + json(utf8(folder)).dump() + "\r\n", true},
      {json(utf8(folder)).dump() + " x", false},
      {utf8(folder), false},  // not a JSON text at all
      {"42", false},
      {"\xEF\xBB\xBF" + json(utf8(folder)).dump(), false},
  };
  for (const auto& c : cases) {
    writeFile(home.journalJson(kApp), c.content);
    shell.dialogAnswers.clear();
    // Run directly, because `ok` and `failure` each record a test failure for the opposite
    // outcome, and here the outcome depends on the case.
    const auto r = layer.run("choose", json{{"mode", "resume"}});
    EXPECT_EQ(r.ok, c.opens) << c.content << " -> " << r.failure;
    if (r.ok) EXPECT_EQ(json::parse(r.json)["path"], utf8(folder));
    // A failed resume leaves journal.json for the next try.
    if (!r.ok) EXPECT_EQ(journalJson(), c.content);
  }
}

// Having nothing to resume has two answers. A journal.json that names a missing folder fails with
// the system's text, while a journal.json that is missing or is not a file gives null.
TEST_F(JournalOpening, ResumeOfAFolderThatIsGoneFailsAndKeepsTheFile) {
  const std::string content = json(utf8(place / "gone")).dump();
  writeFile(home.journalJson(kApp), content);
  EXPECT_EQ(chooseFails("resume"), osText(os::kNotFound));
  EXPECT_EQ(journalJson(), content);
  // A folder named journal.json is no journal to resume.
  std::filesystem::remove(home.journalJson(kApp));
  std::filesystem::create_directory(home.journalJson(kApp));
  EXPECT_TRUE(choose("resume").is_null());
}

TEST_F(JournalOpening, CloseForgetsTheJournal) {
  EXPECT_TRUE(choose("close").is_null());  // nothing open, no journal.json: still fine
  const auto folder = place / "j";
  std::filesystem::create_directories(folder);
  const std::string token = choose("open", utf8(folder))["token"];
  EXPECT_TRUE(choose("close").is_null());
  EXPECT_FALSE(std::filesystem::exists(home.journalJson(kApp)));
  // The token was valid a moment ago, yet the answer is "closed" and not "changed", because there
  // is no open journal left to compare it with.
  EXPECT_EQ(failure(layer, "load", json{{"token", token}}), "closed");
  EXPECT_TRUE(choose("resume").is_null());
}

TEST_F(JournalOpening, CloseThatCannotDeleteJournalJsonKeepsTheJournalOpen) {
  const auto folder = place / "j";
  std::filesystem::create_directories(folder);
  const std::string token = choose("open", utf8(folder))["token"];
  // A journal.json that cannot be deleted as a file: a folder, which close leaves alone.
  std::filesystem::remove(home.journalJson(kApp));
  std::filesystem::create_directory(home.journalJson(kApp));
  EXPECT_EQ(chooseFails("close"), osText(os::kIsAFolder));
  EXPECT_TRUE(std::filesystem::is_directory(home.journalJson(kApp)));
  // Close has to delete journal.json before it lets go of the journal. When the deletion fails,
  // the old token must still load, so that memory and disk do not disagree.
  EXPECT_TRUE(ok(layer, "load", json{{"token", token}}).is_array());
}

TEST_F(JournalOpening, GuardSeesTheFolderItselfNotItsPath) {
  const auto folder = place / "j";
  writeFile(folder / nolvara::testing::u8("Дни/a.md"), entryText(kUid));
  const std::string token = choose("open", utf8(folder))["token"];

  // Renamed away: the root's path is gone.
  std::filesystem::rename(folder, place / "moved");
  EXPECT_EQ(failure(layer, "load", json{{"token", token}}), osText(os::kNotFound));
  // Another folder under the old path: not the journal that was opened.
  std::filesystem::create_directories(folder);
  // One set of arguments serves both commands: `history` needs the id, and `load` works without
  // it.
  for (const char* cmd : {"load", "history"}) {
    json args{{"token", token}, {"id", kUid}};
    EXPECT_EQ(failure(layer, cmd, args), "changed") << cmd;
  }
  // The original folder back in place: the journal works again.
  std::filesystem::remove(folder);
  std::filesystem::rename(place / "moved", folder);
  EXPECT_EQ(ok(layer, "load", json{{"token", token}}).size(), 1u);
}

TEST_F(JournalOpening, GuardedCommandsBeforeAnyJournal) {
  // The arguments of all seven commands together, so that none of them can fail over a missing
  // argument before it reaches the check for an open journal.
  const json args{{"token", ""}, {"paths", json::array()}, {"files", json::array()},
                  {"id", kUid},  {"attachments", false},  {"note", false},
                  {"path", "Дела/a.md"}, {"hash", ""}, {"own", "Дела/b.md"}};
  // `pick` shows its dialog before it looks at the journal. With an empty queue the fake would
  // cancel, and the command would not get as far as the refusal.
  shell.dialogAnswers.push_back(utf8(place / "x"));
  for (const char* cmd : {"load", "changed", "write", "history", "show", "pick", "settle"}) {
    EXPECT_EQ(failure(layer, cmd, args), "closed") << cmd;
  }
}

TEST_F(JournalOpening, AbnormalFailureInsideTheLockBreaksItForGood) {
  const auto folder = place / "j";
  std::filesystem::create_directories(folder);
  const std::string token = choose("open", utf8(folder))["token"];
  // `show` calls the opener while it holds the lock, so the exception leaves through the locked
  // section. The command layer turns it into a failure text instead of letting it out.
  shell.openerThrows = true;
  EXPECT_EQ(failure(layer, "show", json{{"token", token}, {"attachments", false}}),
            "internal error: opener exploded");
  // The opener works again, so the failures that follow come from the lock and not from the shell.
  shell.openerThrows = false;

  const std::string poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(failure(layer, "load", json{{"token", token}}), poisoned);
  EXPECT_EQ(failure(layer, "show", json{{"token", token}, {"attachments", false}}), poisoned);
  EXPECT_EQ(chooseFails("close"), poisoned);
  // An opening fails at its last step, after journal.json already names the new folder.
  const auto other = place / "k";
  std::filesystem::create_directories(other);
  EXPECT_EQ(chooseFails("open", utf8(other)), poisoned);
  EXPECT_EQ(journalJson(), json(utf8(other)).dump());
  // What needs no lock still works.
  EXPECT_TRUE(ok(layer, "link", json{{"index", 0}}).is_null());
}

TEST_F(JournalOpening, AbnormalFailureOutsideTheLockLeavesItSound) {
  // Only the folder dialog throws; everything else behaves as in FakeShell.
  struct ThrowingDialog : FakeShell {
    std::optional<std::string> pickFolder() override { throw std::runtime_error("dialog gone"); }
  } throwing;
  nolvara::CommandLayer other(throwing, kApp);
  EXPECT_EQ(failure(other, "choose", json{{"mode", "open"}}), "internal error: dialog gone");
  // `close` needs the lock, as the test above shows, so its success proves that the dialog ran
  // without holding it.
  EXPECT_TRUE(ok(other, "choose", json{{"mode", "close"}}).is_null());
}

}  // namespace

namespace {

// Temporary files that an interrupted save left behind go when the journal opens, once they
// are an hour old; nothing else in the folder is touched.
TEST_F(JournalOpening, OpeningRemovesTheOldTemporariesOfAnInterruptedSave) {
  const auto folder = place / "journal";
  writeFile(folder / nolvara::testing::u8("Дела/a.md"), entryText(kUid));
  writeFile(folder / nolvara::testing::u8("Дела/.tmpAb12Cd"), "left by a crash");
  writeFile(folder / nolvara::testing::u8("Дела/.tmpYoung1"), "a save running elsewhere");
  writeFile(folder / nolvara::testing::u8("Дела/.tmpOld.txt"), "someone else's");
  // Two hours is well past the one-hour limit, so the result does not hang on clock precision.
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(folder / nolvara::testing::u8("Дела/.tmpAb12Cd"), twoHoursAgo);
  fs::last_write_time(folder / nolvara::testing::u8("Дела/.tmpOld.txt"), twoHoursAgo);

  choose("open", utf8(folder));
  EXPECT_FALSE(fs::exists(folder / nolvara::testing::u8("Дела/.tmpAb12Cd")));
  // Each survivor isolates one condition. `.tmpYoung1` has just been written, so only its age
  // saves it; `.tmpOld.txt` is as old as the deleted file, so only its name does.
  EXPECT_TRUE(fs::exists(folder / nolvara::testing::u8("Дела/.tmpYoung1")));
  EXPECT_TRUE(fs::exists(folder / nolvara::testing::u8("Дела/.tmpOld.txt")));
  EXPECT_TRUE(fs::exists(folder / nolvara::testing::u8("Дела/a.md")));
}

}  // namespace

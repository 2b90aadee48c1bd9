// Recognising conflict copies by name, and `settle`, which removes a copy only once its exact
// text is kept as a version.

#include "test_util.hpp"
#include "vault/conflict_copy.hpp"

namespace nolvara::vault::testing {
namespace {

// Checks which file names count as conflict copies, that a scan passes over what sync tools leave
// behind, and how `settle` retires a copy. The settle tests share a fixture with an entry and a
// copy of it on disk, then compare files and kept versions after the call. Refusals are matched by
// their exact text. Injected faults cover a version that cannot be written and a copy that changes
// while the call runs.
TEST(CopiedName, KnownPatternsAndLookalikes) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {kUidA + ".sync-conflict-20261218-153012-ABCDEFG.md", kUidA + ".md"},
      {"2026-12-18.sync-conflict-20261218-153012-ABCDEFG.sync-conflict-20261219-080000-HIJ2345.md", "2026-12-18.md"},
      {"2026-12-18 (Ноутбук's conflicted copy 2026-12-18).md", "2026-12-18.md"},
      {"Идеи (Work PC\xE2\x80\x99s conflicted copy 2026-12-18 (1)).md", "Идеи.md"},
      {"x (conflicted copy 2026-12-18 153012).md", "x.md"},
      {"x (conflicted copy anna 2026-12-18 153012).md", "x.md"},
      {"x.md", std::nullopt},
      {"x.sync-conflict.md", std::nullopt},
      {"x.sync-conflict-20261218-153012-abcdefg.md", std::nullopt},
      {"x.sync-conflict-20261218-153012-ABCDEFG.txt", std::nullopt},
      {".sync-conflict-20261218-153012-ABCDEFG.md", std::nullopt},
      {"x (Laptop's conflicted copy).md", std::nullopt},
      {"x (conflicted copy 2026-12-18) .md", std::nullopt},
      {".syncthing.x.md.tmp", std::nullopt},
  };
  for (const auto& [name, original] : cases) EXPECT_EQ(copiedName(name), original) << name;
}

// What file-sync tools keep in a journal folder besides the entries: their own folders, and
// temporary files of a download in progress. None of it is read, and none of it fails a scan.
class SyncToolFiles : public TempJournal {};

TEST_F(SyncToolFiles, AreLeftOutOfTheScan) {
  put("Дела/t.md", entryText(kUidA));
  put(".stfolder/.stfolder-removal-check", "");
  // This text and the one in .dropbox.cache are well-formed entries with the same uid as the real
  // one, so reading either folder would add a record and break the count.
  put(".stversions/Дела/t~20261218-153012.md", entryText(kUidA));
  put(".stignore", "");
  // These stand inside a kind folder, beside the real entry, so they have to be passed over by
  // name and not by folder.
  put("Дела/.syncthing.t.md.tmp", "half a download");
  put("Дела/~syncthing~t.md.tmp", "half a download");
  put(".dropbox", "");
  put(".dropbox.cache/t.md", entryText(kUidA));
  put(".sync_5f3a9c.db", "");
  put(".owncloudsync.log", "");
  put("Дела/.t.md.~1f2e3d4c", "half a download");
  auto records = scan(root());
  ASSERT_TRUE(records.ok()) << records.failure();
  // The size is asserted before the first record is read, so an empty scan ends the test instead
  // of indexing past the end.
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].path, "Дела/t.md");
}

// Holds one entry and its conflict copy, with the same uid but different texts, so a test can tell
// which of the two was kept, removed or left alone.
class Settle : public TempJournal {
 protected:
  const std::string own = "Дела/" + kUidA + ".md";
  const std::string copy = "Дела/" + kUidA + ".sync-conflict-20261218-153012-ABCDEFG.md";
  const std::string ownText = entryText(kUidA, "Купить яблоки.\n");
  const std::string copyText = entryText(kUidA, "Купить груши.\n");

  void SetUp() override {
    TempJournal::SetUp();
    put(own, ownText);
    put(copy, copyText);
  }

  std::vector<std::string> versionTexts(const std::string& uid) {
    auto records = history(root(), uid);
    // An ASSERT cannot be used in a function that returns a value, so a failed history is recorded
    // here and tested again before the records are read; the caller then gets an empty list.
    EXPECT_TRUE(records.ok()) << records.failure();
    std::vector<std::string> texts;
    if (records.ok())
      for (const auto& r : *records) texts.push_back(r.text);
    return texts;
  }
};

TEST_F(Settle, KeepsTheCopyAsAVersionThenRemovesIt) {
  // The hash states which bytes the caller saw in the copy; the last argument names the entry that
  // the copy belongs to.
  Status settled = settle(root(), copy, contentHash(copyText), own);
  ASSERT_TRUE(settled.ok()) << settled.failure();
  EXPECT_FALSE(exists(copy));
  EXPECT_EQ(get(own), ownText);
  // Exactly one version, the copy's text: the entry's own text was not replaced, so it gets none.
  EXPECT_EQ(versionTexts(kUidA), std::vector<std::string>{copyText});
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(names("Дела"), std::vector<std::string>{kUidA + ".md"});
}

TEST_F(Settle, AVersionWithTheSameBytesIsNotKeptTwice) {
  // Puts the same bytes into the history beforehand, so settling has to find them there and still
  // remove the copy.
  ASSERT_TRUE(saveVersion(root(), *platform::Uuid::parse(kUidA), copyText).ok());
  ASSERT_TRUE(settle(root(), copy, contentHash(copyText), own).ok());
  EXPECT_EQ(versionTexts(kUidA).size(), 1u);
}

TEST_F(Settle, ADayCopyWithItsOwnUidIsKeptUnderThatUid) {
  const std::string day = "Дни/2026-12-18.md";
  const std::string dayCopy = "Дни/2026-12-18 (conflicted copy 2026-12-18 153012).md";
  put(day, entryText(kUidA, "Тишина\n"));
  // The copy carries kUidB while the day's file carries kUidA. Its version must be found under
  // kUidB, which shows that the uid comes from the copy's text and not from the file it is settled
  // against.
  put(dayCopy, entryText(kUidB, "Прогулка\n"));
  ASSERT_TRUE(settle(root(), dayCopy, contentHash(get(dayCopy)), day).ok());
  EXPECT_FALSE(exists(dayCopy));
  EXPECT_EQ(versionTexts(kUidB), std::vector<std::string>{entryText(kUidB, "Прогулка\n")});
}

TEST_F(Settle, APlainSecondFileWithTheSameUid) {
  // The name has no conflict marker or date, yet the file is accepted with the entry's uid in its
  // text. In Refusals a file with another uid answers "copy".
  const std::string second = "Дела/" + kUidA + "-LAPTOP.md";
  put(second, copyText);
  ASSERT_TRUE(settle(root(), second, contentHash(copyText), own).ok());
  EXPECT_FALSE(exists(second));
}

// Every refusal leaves both files and the history as they were.
TEST_F(Settle, Refusals) {
  const std::string other = "Дела/other.md";
  put(other, entryText(kUidB, "Другое дело.\n"));
  // Has the very text and hash of the real copy, so only its folder can be the reason for the
  // refusal.
  put("Заметки/" + kUidA + ".md", copyText);
  // One call to settle and the exact failure text expected from it; `name` only labels a failed
  // case.
  struct Case {
    std::string name, path, hash, ownPath, failure;
  };
  // Shared by the cases where the hash is not the point. The upper-case variant shows that hashes
  // are compared letter by letter.
  const std::string hash = contentHash(copyText);
  const std::vector<Case> cases = {
      {"stale hash", copy, contentHash(ownText), own, "conflict " + copy},
      {"upper-case hash", copy, [&] { std::string h = hash; for (auto& c : h) c = static_cast<char>(std::toupper(c)); return h; }(), own, "conflict " + copy},
      {"copy already gone", "Дела/gone.sync-conflict-20261218-153012-ABCDEFG.md", hash, "Дела/gone.md", "conflict Дела/gone.sync-conflict-20261218-153012-ABCDEFG.md"},
      {"own file gone", "Дела/lonely.sync-conflict-20261218-153012-ABCDEFG.md", hash, "Дела/lonely.md", "conflict Дела/lonely.md"},
      {"another entry, not a copy", other, contentHash(get(other)), own, "copy"},
      {"the entry's own file", own, contentHash(ownText), own, "path"},
      {"another kind folder", "Заметки/" + kUidA + ".md", hash, own, "path"},
      {"not an entry path", "История/x.md", hash, own, "path"},
      {"leaving the journal", "Дела/../x.md", hash, own, "path"},
  };
  // The copy exists and its hash fits, so the missing "Дела/lonely.md" is the only fault and the
  // conflict names that path, not the copy's.
  put("Дела/lonely.sync-conflict-20261218-153012-ABCDEFG.md", copyText);
  for (const auto& c : cases) {
    Status settled = settle(root(), c.path, c.hash, c.ownPath);
    // Ends the test if a call succeeds, as there would be no failure text to compare and the files
    // would no longer be as the later cases need them.
    ASSERT_FALSE(settled.ok()) << c.name;
    EXPECT_EQ(settled.failure(), c.failure) << c.name;
  }
  EXPECT_EQ(get(copy), copyText);
  EXPECT_EQ(get(own), ownText);
  EXPECT_EQ(get(other), entryText(kUidB, "Другое дело.\n"));
  EXPECT_TRUE(exists("Дела/lonely.sync-conflict-20261218-153012-ABCDEFG.md"));
  // Not even the folder for versions was made, so each refusal came before anything was kept.
  EXPECT_FALSE(exists("История"));
}

TEST_F(Settle, AVersionThatCannotBeKeptStopsTheRemoval) {
  // Fails the first write of a version with a full disk. The fault is declared before the scope
  // that installs it, so it outlives that scope.
  platform::FailNth fault(platform::FsStep::WriteVersion, 1, ENOSPC);
  platform::ScopedFaultInjector scoped(fault);
  Status settled = settle(root(), copy, contentHash(copyText), own);
  ASSERT_FALSE(settled.ok());
  // The system text comes through bare, with no prefix or path.
  EXPECT_EQ(settled.failure(), platform::osErrorText(ENOSPC));
  EXPECT_EQ(get(copy), copyText);
}

TEST_F(Settle, ACopyChangedAfterTheCheckGoesBackToItsName) {
  // The fault hook runs after the version is kept and before the copy is moved aside: a sync
  // tool puts a newer copy in place just then.
  struct ChangeCopy final : platform::FaultInjector {
    fs::path path;
    std::string text;
    // Limits the change to the first temporary file; later ones must not rewrite the copy.
    bool done = false;
    std::optional<int> before(platform::FsStep step, const fs::path&) override {
      if (step == platform::FsStep::CreateTemp && !done) {
        done = true;
        // The stream is a temporary, closed at the end of this statement, so the new bytes are in
        // the file before the step goes on.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
      }
      // No error is injected at any step, so the conflict asserted below comes from the changed
      // bytes alone.
      return std::nullopt;
    }
  } change;
  change.path = at(copy);
  change.text = entryText(kUidA, "Купить сливы.\n");
  platform::ScopedFaultInjector scoped(change);
  Status settled = settle(root(), copy, contentHash(copyText), own);
  ASSERT_FALSE(settled.ok());
  EXPECT_EQ(settled.failure(), "conflict " + copy);
  // The newer text is back under the copy's own name, byte for byte.
  EXPECT_EQ(get(copy), change.text);
  // The entry and the copy, with no temporary file left beside them.
  EXPECT_EQ(names("Дела").size(), 2u);
  // The checked text was kept; the newer one waits for the next resolution.
  EXPECT_EQ(versionTexts(kUidA), std::vector<std::string>{copyText});
}

}  // namespace
}  // namespace nolvara::vault::testing

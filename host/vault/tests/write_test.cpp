// The body of `write`: hash rule, duplicate and identity rules, the two passes.

#include "test_util.hpp"

#include <sys/stat.h>

namespace nolvara::vault::testing {
namespace {

// Checks `write` by its answer and by what it leaves on disk: the entry, the saved version of the
// replaced text, and no temporary files. The optional hash in a record says which bytes the caller
// last saw: without it the path must be free, with it the file on disk must still have that hash.
// The whole batch is checked before anything is written, so refusals are tested by looking for
// untouched files and for folders that were never made. A replacement saves the old bytes first
// and then renames a temporary file over the entry.
class Write : public TempJournal {
 protected:
  // No temporary file is ever left behind in a kind folder.
  void expectNoTemporaryFiles() {
    // `names` gives an empty list for a folder that does not exist, so kind folders a test never
    // made pass. Comparing `rfind` at position 0 tests for a prefix only.
    for (auto kind : kKindFolders)
      for (const auto& name : names(std::string(kind))) EXPECT_NE(name.rfind(".tmp", 0), 0u) << name;
  }
};

// Leaving the hash out gives nullopt, which claims that no file exists under the path yet.
WriteRecord rec(std::string path, std::string text, std::optional<std::string> hash = std::nullopt) {
  return WriteRecord{std::move(path), std::move(text), std::move(hash)};
}

TEST_F(Write, EmptyRequestTouchesNothing) {
  auto answer = write(root(), {});
  ASSERT_TRUE(answer.ok());
  EXPECT_TRUE(answer->empty());
  EXPECT_TRUE(names("").empty());
}

TEST_F(Write, NewEntryCreatesItsFolderAndNoVersion) {
  std::string text = entryText(kUidA);
  auto answer = write(root(), {rec("Дела/a.md", text)});
  ASSERT_TRUE(answer.ok()) << answer.failure();
  ASSERT_EQ(answer->size(), 1u);
  EXPECT_EQ((*answer)[0], (FileRecord{"Дела/a.md", text, contentHash(text)}));
  EXPECT_EQ(get("Дела/a.md"), text);
  // A version holds replaced bytes, and a new entry replaces nothing.
  EXPECT_FALSE(exists("История"));
  expectNoTemporaryFiles();
}

TEST_F(Write, NewEntryOverAnExistingFileConflicts) {
  put("Дела/a.md", entryText(kUidA, "old"));
  // Sharing the uid does not help: a record without a hash never overwrites an existing file.
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA, "new"))}).failure(), "conflict Дела/a.md");
  EXPECT_EQ(get("Дела/a.md"), entryText(kUidA, "old"));
}

TEST_F(Write, ReplacesWithTheRightHashAndSavesTheVersion) {
  // The "\r\n" makes the later comparison strict, since the version must keep the old bytes
  // without changing line endings.
  std::string old = entryText(kUidA, "old\r\n");
  put("Дела/a.md", old);
  std::string text = entryText(kUidA, "new");
  auto answer = write(root(), {rec("Дела/a.md", text, contentHash(old))});
  ASSERT_TRUE(answer.ok()) << answer.failure();
  EXPECT_EQ((*answer)[0].hash, contentHash(text));
  EXPECT_EQ(get("Дела/a.md"), text);
  // The version folder carries the uid in upper case, although the entry spells it in lower case.
  auto kept = versions(upper(kUidA));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(get("История/" + upper(kUidA) + "/" + kept[0]), old);
  expectNoTemporaryFiles();
}

TEST_F(Write, UpperCaseHashDoesNotMatch) {
  std::string old = entryText(kUidA, "old");
  put("Дела/a.md", old);
  // The hash is compared as text, so the right digest in upper case is treated as a stale one.
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA, "new"), upper(contentHash(old)))}).failure(),
            "conflict Дела/a.md");
  EXPECT_EQ(get("Дела/a.md"), old);
}

TEST_F(Write, HashForAFileThatIsGoneConflicts) {
  // The hash says the caller saw a file here, so its absence is a conflict too and the entry is
  // not quietly made anew.
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA), contentHash("x"))}).failure(), "conflict Дела/a.md");
  EXPECT_FALSE(exists("Дела"));
}

TEST_F(Write, BatchWhoseThirdFileConflictsWritesNothing) {
  put("Дни/c.md", entryText(kUidB, "disk"));
  // The first two records would pass on their own. That neither of their folders appears shows
  // that checking ends for all records before writing begins.
  auto answer = write(root(), {rec("Дела/a.md", entryText(kUidA)), rec("Заметки/b.md", entryText(kUidB)),
                               rec("Дни/c.md", entryText(kUidB, "mine"), contentHash("stale"))});
  EXPECT_EQ(answer.failure(), "conflict Дни/c.md");
  EXPECT_FALSE(exists("Дела"));
  EXPECT_FALSE(exists("Заметки"));
  EXPECT_EQ(get("Дни/c.md"), entryText(kUidB, "disk"));
}

TEST_F(Write, SamePathTwiceConflicts) {
  // No file exists, so either record alone would be accepted; the conflict comes from the repeated
  // path inside the batch.
  auto answer = write(root(), {rec("Дела/a.md", entryText(kUidA)), rec("Дела/a.md", entryText(kUidA, "2"))});
  EXPECT_EQ(answer.failure(), "conflict Дела/a.md");
  EXPECT_FALSE(exists("Дела"));
}

TEST_F(Write, UnchangedTextWritesNothing) {
  std::string text = entryText(kUidA);
  put("Дела/a.md", text);
  // A save renames a temporary file into place, which would put a different file under this name.
  // An equal identity afterwards shows that the save was skipped.
  const auto before = nolvara::testing::fileIdentity(at("Дела/a.md"));
  auto answer = write(root(), {rec("Дела/a.md", text, contentHash(text))});
  ASSERT_TRUE(answer.ok()) << answer.failure();
  EXPECT_EQ((*answer)[0].hash, contentHash(text));
  EXPECT_EQ(nolvara::testing::fileIdentity(at("Дела/a.md")), before);
  EXPECT_FALSE(exists("История"));
}

TEST_F(Write, HeaderOfTheNewText) {
  // The header must start at the very first byte with a bare "---" line, so a byte order mark
  // before it or a space after it gives "format". A well-formed header that lacks a uid gives
  // "uid" instead.
  EXPECT_EQ(write(root(), {rec("Дела/a.md", "\xEF\xBB\xBF" + entryText(kUidA))}).failure(), "format");
  EXPECT_EQ(write(root(), {rec("Дела/a.md", "--- \nnolvara: 1\nuid: \"" + kUidA + "\"\n---\n")}).failure(), "format");
  EXPECT_EQ(write(root(), {rec("Дела/a.md", "---\nnolvara: 1\ntitle: \"x\"\n---\n")}).failure(), "uid");
  EXPECT_EQ(write(root(), {rec("Дела/a.MD", entryText(kUidA))}).failure(), "path");
  EXPECT_FALSE(exists("Дела"));
}

TEST_F(Write, LowerCaseUidReplacesUpperCaseUid) {
  // Uids are compared by value and not by spelling, so this counts as the same entry and its
  // version lands in the one upper-case folder.
  std::string old = entryText(upper(kUidA), "old");
  put("Дела/a.md", old);
  auto answer = write(root(), {rec("Дела/a.md", entryText(kUidA, "new"), contentHash(old))});
  ASSERT_TRUE(answer.ok()) << answer.failure();
  EXPECT_EQ(versions(upper(kUidA)).size(), 1u);
}

TEST_F(Write, AnotherUidIsRefusedButMayGoUnderANewPath) {
  std::string old = entryText(kUidA, "old");
  put("Дела/x.md", old);
  std::string other = entryText(kUidB, "other");
  // The hash is right here, so only the change of uid can be what refuses the save.
  EXPECT_EQ(write(root(), {rec("Дела/x.md", other, contentHash(old))}).failure(), "uid");
  EXPECT_EQ(get("Дела/x.md"), old);
  EXPECT_TRUE(write(root(), {rec("Дела/y.md", other)}).ok());
}

TEST_F(Write, ExistingFileThatIsNotUtf8) {
  std::string bytes = "---\nnolvara: 1\nuid: \"" + kUidA + "\"\n---\n\xCF\xF0\xE8";
  put("Дела/a.md", bytes);
  // With the right hash the old bytes are examined and refused as "utf8"; with a wrong one the
  // next call gets the conflict. The hash is therefore compared first.
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA), contentHash(bytes))}).failure(), "utf8");
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA), contentHash("other"))}).failure(), "conflict Дела/a.md");
  EXPECT_EQ(get("Дела/a.md"), bytes);
}

TEST_F(Write, ExistingFileWithoutHeader) {
  put("Дела/a.md", "just text");
  // The file being replaced needs a readable uid as well, even when the hash matches; its failures
  // use the same two texts as those for a new text.
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA), contentHash("just text"))}).failure(), "format");
  put("Дела/b.md", "---\nnolvara: 1\ntitle: \"x\"\n---\n");
  EXPECT_EQ(write(root(), {rec("Дела/b.md", entryText(kUidA), contentHash(get("Дела/b.md")))}).failure(), "uid");
}

TEST_F(Write, ReadOnlyFileFailsAtTheRename) {
  std::string old = entryText(kUidA, "old");
  put("Дела/a.md", old);
  // On POSIX a rename depends on the permissions of the folder and not of the target file, so
  // there the refusal has to come from the storage code and not from the rename call.
  fs::permissions(at("Дела/a.md"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto answer = write(root(), {rec("Дела/a.md", entryText(kUidA, "new"), contentHash(old))});
  EXPECT_EQ(answer.failure(), "failed to persist temporary file: " + osText(os::kAccessDenied));
  EXPECT_EQ(get("Дела/a.md"), old);
  expectNoTemporaryFiles();
  // The version was saved before the rename was refused.
  EXPECT_EQ(versions(upper(kUidA)).size(), 1u);
}

TEST_F(Write, AReplacedFileKeepsItsPermissionBits) {
  NOLVARA_SKIP_ON_WINDOWS("Windows files carry no permission bits; the read-only attribute refuses the save instead");
  std::string old = entryText(kUidA, "old");
  put("Дела/a.md", old);
  fs::permissions(at("Дела/a.md"), fs::perms::owner_read | fs::perms::owner_write);
  // A rename brings along the mode of the temporary file, so the old file's bits have to be
  // carried over to it.
  auto answer = write(root(), {rec("Дела/a.md", entryText(kUidA, "new"), contentHash(old))});
  ASSERT_TRUE(answer.ok()) << answer.failure();
  EXPECT_EQ(fs::status(at("Дела/a.md")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Write, NamedPipeUnderTheEntryNameIsNeitherWaitedForNorReplaced) {
  NOLVARA_NEEDS_NAMED_PIPES();
  makeNamedPipe(at("Дела/a.md"));
  Result<std::vector<FileRecord>> answer = fail("not run");
  EXPECT_TRUE(returnsDespiteANamedPipe(at("Дела/a.md"), [&] { answer = write(root(), {rec("Дела/a.md", entryText(kUidA))}); }));
  EXPECT_EQ(answer.failure(), "not a regular file: Дела/a.md");
  // A rename would put a regular file in the pipe's place without complaint, so the type is
  // checked as well as the failure text.
  EXPECT_TRUE(fs::is_fifo(at("Дела/a.md")));
  expectNoTemporaryFiles();
}

TEST_F(Write, KindFolderThatIsALink) {
  fs::create_directory(at("elsewhere"));
  NOLVARA_LINK_OR_SKIP(at("elsewhere"), at("Дела"), true);
  EXPECT_EQ(write(root(), {rec("Дела/a.md", entryText(kUidA))}).failure(), "link");
  // The link's target must stay empty, as a write through the link would have landed there.
  EXPECT_TRUE(names("elsewhere").empty());
}

TEST_F(Write, ManyFilesAnswerInRequestOrder) {
  std::vector<WriteRecord> batch;
  for (int i = 0; i < 20; ++i) {
    auto uid = platform::Uuid::random4().hyphenated();
    batch.push_back(rec("Дела/" + std::to_string(i) + ".md", entryText(uid, std::to_string(i))));
  }
  auto answer = write(root(), batch);
  ASSERT_TRUE(answer.ok()) << answer.failure();
  // Callers match answers to requests by position, so answer i must carry the path of record i.
  for (int i = 0; i < 20; ++i) EXPECT_EQ((*answer)[static_cast<std::size_t>(i)].path, batch[static_cast<std::size_t>(i)].path);
  auto loaded = scan(root());
  ASSERT_TRUE(loaded.ok());
  // Only the count is compared, because a scan returns files in listing order, which need not be
  // the request order.
  EXPECT_EQ(loaded->size(), 20u);
}

}  // namespace
}  // namespace nolvara::vault::testing

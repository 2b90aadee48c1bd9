// I/O errors at each step of the writing pass, and other programs changing files mid-write.

#include "test_util.hpp"

#include <cerrno>
#include <functional>

namespace nolvara::vault::testing {
namespace {

using platform::FsStep;

// Runs write and attachCopy on a temporary journal while an injector fails one chosen step or lets
// another program touch a file at that step, then compares the failure text and what is left on
// disk. Files are set up first, because the injector stays installed from its declaration to the
// end of its scope. Together the cases pin the order inside a write: temporary file made and
// flushed, old text saved as a version, second check of the entry, rename. Several records are
// written one after another, with no undoing of those already finished.
class Faults : public TempJournal {
 protected:
  // The match is anchored at position 0, so only names that begin with .tmp count as leftovers.
  void expectOnlyEntryFiles(const std::string& folder) {
    for (const auto& name : names(folder)) EXPECT_NE(name.rfind(".tmp", 0), 0u) << name;
  }
};

// One failing run: the step to break, whether an entry already stands there, and the exact failure
// text the caller must get.
struct StepCase {
  FsStep step;
  bool existing;  // replace an existing file (so that a version is saved)
  std::string expected;
};

// Faults is no parameterised fixture, so the parameter interface is mixed in for TEST_P.
class EveryStep : public Faults, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EveryStep, LeavesThePreviousContentAndAnswersTheFailure) {
  const StepCase& c = GetParam();
  std::string old = entryText(kUidA, "previous");
  if (c.existing) put("Дела/a.md", old);
  platform::FailNth fault(c.step, 1, os::kIo);
  platform::ScopedFaultInjector scoped(fault);
  // An empty hash says that no file is expected at the path; a set one says which text is being
  // replaced.
  std::optional<std::string> hash;
  if (c.existing) hash = contentHash(old);
  auto answer = write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "next"), hash}});
  // Exactly one shows that the step was reached and that it was not tried again after failing.
  EXPECT_EQ(fault.seen(), 1);
  EXPECT_EQ(answer.failure(), c.expected);
  if (c.existing) {
    EXPECT_EQ(get("Дела/a.md"), old);
  } else {
    EXPECT_FALSE(exists("Дела/a.md"));
  }
  expectOnlyEntryFiles("Дела");
  // A version file that could not be written whole is not kept.
  if (c.step == FsStep::WriteVersion || c.step == FsStep::FlushVersion)
    EXPECT_TRUE(versions(upper(kUidA)).empty());
}

// Stays above the suite below, which uses it to build its cases.
const std::string kEio = osText(os::kIo);

// Five cases create an entry and seven replace one; version steps occur only when there is an old
// text to keep. A failed rename answers with a prefix before the system's text, while the other
// steps answer the bare text.
INSTANTIATE_TEST_SUITE_P(
    WritingPass, EveryStep,
    ::testing::Values(StepCase{FsStep::CreateFolder, false, kEio}, StepCase{FsStep::CreateTemp, false, kEio},
                      StepCase{FsStep::WriteTemp, false, kEio}, StepCase{FsStep::FlushTemp, false, kEio},
                      StepCase{FsStep::Rename, false, "failed to persist temporary file: " + kEio},
                      StepCase{FsStep::CreateTemp, true, kEio}, StepCase{FsStep::WriteTemp, true, kEio},
                      StepCase{FsStep::FlushTemp, true, kEio}, StepCase{FsStep::CreateVersion, true, kEio},
                      StepCase{FsStep::WriteVersion, true, kEio}, StepCase{FsStep::FlushVersion, true, kEio},
                      StepCase{FsStep::Rename, true, "failed to persist temporary file: " + kEio}));

TEST_F(Faults, DiskFullWhileWriting) {
  platform::FailNth fault(FsStep::WriteTemp, 1, os::kNoSpace);
  platform::ScopedFaultInjector scoped(fault);
  EXPECT_EQ(write(root(), {WriteRecord{"Дни/d.md", entryText(kUidA), {}}}).failure(),
            osText(os::kNoSpace));
}

// The first FlushTemp belongs to a.md and the second to b.md, so a.md is complete when the error
// strikes. Version flushes are a separate step and do not shift this count.
TEST_F(Faults, SecondFileFailingLeavesTheFirstWrittenWithItsVersion) {
  std::string a = entryText(kUidA, "a0"), b = entryText(kUidB, "b0");
  put("Дела/a.md", a);
  put("Дела/b.md", b);
  platform::FailNth fault(FsStep::FlushTemp, 2, os::kIo);
  platform::ScopedFaultInjector scoped(fault);
  auto answer = write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "a1"), contentHash(a)},
                               WriteRecord{"Дела/b.md", entryText(kUidB, "b1"), contentHash(b)}});
  EXPECT_EQ(answer.failure(), kEio);
  EXPECT_EQ(get("Дела/a.md"), entryText(kUidA, "a1"));
  EXPECT_EQ(get("Дела/b.md"), b);
  EXPECT_EQ(versions(upper(kUidA)).size(), 1u);
  // The temporary file is flushed before the version is begun, so b.md fails before even its
  // version folder is made.
  EXPECT_FALSE(exists("История/" + upper(kUidB)));
}

// Both hashes match when the write starts. The second CreateTemp is the one for b.md, so the edit
// lands after a.md has been renamed, and only a later look at b.md can notice it.
TEST_F(Faults, FileChangedBetweenThePassesConflictsAfterTheFirstIsWritten) {
  std::string a = entryText(kUidA, "a0"), b = entryText(kUidB, "b0");
  put("Дела/a.md", a);
  put("Заметки/b.md", b);
  // Another program edits b.md while a.md is being written.
  StepHook hook(FsStep::CreateTemp, 2, [&] { put("Заметки/b.md", entryText(kUidB, "edited elsewhere")); });
  platform::ScopedFaultInjector scoped(hook);
  auto answer = write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "a1"), contentHash(a)},
                               WriteRecord{"Заметки/b.md", entryText(kUidB, "b1"), contentHash(b)}});
  EXPECT_EQ(answer.failure(), "conflict Заметки/b.md");
  EXPECT_EQ(get("Дела/a.md"), entryText(kUidA, "a1"));
  EXPECT_EQ(get("Заметки/b.md"), entryText(kUidB, "edited elsewhere"));
  EXPECT_EQ(versions(upper(kUidA)).size(), 1u);
  // The version of b's old text was saved before the final check refused the rename.
  EXPECT_EQ(versions(upper(kUidB)).size(), 1u);
  expectOnlyEntryFiles("Заметки");
}

// The entry vanishes after its hash was accepted. A missing file counts as a conflict too, so the
// save does not bring back an entry that someone deleted.
TEST_F(Faults, FileRemovedBeforeTheRenameConflicts) {
  std::string a = entryText(kUidA, "a0");
  put("Дела/a.md", a);
  StepHook hook(FsStep::CreateVersion, 1, [&] { fs::remove(at("Дела/a.md")); });
  platform::ScopedFaultInjector scoped(hook);
  EXPECT_EQ(write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "a1"), contentHash(a)}}).failure(),
            "conflict Дела/a.md");
  EXPECT_FALSE(exists("Дела/a.md"));
}

TEST_F(Faults, NewFileAppearingAtTheLastMomentIsNotReplaced) {
  // The file appears after the second check, just before the rename.
  StepHook hook(FsStep::Rename, 1, [&] { put("Дела/a.md", "someone else's"); });
  platform::ScopedFaultInjector scoped(hook);
  // A plain POSIX rename would silently replace the other file, so a new entry needs a rename that
  // refuses a taken name. No check is left at this point, which is why the answer is the system's
  // error and not a conflict.
  EXPECT_EQ(write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA), {}}}).failure(),
            "failed to persist temporary file: " + osText(os::kAlreadyExists));
  EXPECT_EQ(get("Дела/a.md"), "someone else's");
  expectOnlyEntryFiles("Дела");
}

// One step earlier than in the test above: the file appears during the flush, so the second check
// still sees it and answers a conflict.
TEST_F(Faults, NewFileAppearingBeforeTheSecondCheckConflicts) {
  StepHook hook(FsStep::FlushTemp, 1, [&] { put("Дела/a.md", "someone else's"); });
  platform::ScopedFaultInjector scoped(hook);
  EXPECT_EQ(write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA), {}}}).failure(), "conflict Дела/a.md");
  EXPECT_EQ(get("Дела/a.md"), "someone else's");
}

// Each fault lives in its own block, so the first is gone before the second is installed. The
// second call gets past creating the folder and fails while writing the copy.
TEST_F(Faults, AttachmentFolderAndCopyFailures) {
  put("outside/file.bin", "data");
  {
    platform::FailNth fault(FsStep::CreateFolder, 1, os::kAccessDenied);
    platform::ScopedFaultInjector scoped(fault);
    EXPECT_EQ(attachCopy(root(), at("outside/file.bin")).failure(), osText(os::kAccessDenied));
  }
  {
    platform::FailNth fault(FsStep::WriteCopy, 1, os::kIo);
    platform::ScopedFaultInjector scoped(fault);
    EXPECT_EQ(attachCopy(root(), at("outside/file.bin")).failure(), kEio);
  }
}

}  // namespace
}  // namespace nolvara::vault::testing

// The order of steps that makes a save survive a power cut: the data of a file is forced to
// the device before the rename that gives it its name, and the folder is forced after that
// rename (and after a folder is created in it). The fault seam records every step.

#include "test_util.hpp"

namespace nolvara::vault::testing {
namespace {

using platform::FsStep;

std::string describe(const std::vector<RecordedStep>& steps) {
  std::string out;
  for (const auto& s : steps) out += std::string(platform::stepName(s.step)) + " " + s.path.string() + "\n";
  return out;
}

class Durability : public TempJournal {
 protected:
  // Index of the first step of this kind on this path at or after `from`; -1 when none.
  static long find(const std::vector<RecordedStep>& steps, FsStep step, const fs::path& path, long from = 0) {
    for (long i = from; i < static_cast<long>(steps.size()); ++i)
      if (steps[i].step == step && steps[i].path == path) return i;
    return -1;
  }
  static long findStep(const std::vector<RecordedStep>& steps, FsStep step, long from = 0) {
    for (long i = from; i < static_cast<long>(steps.size()); ++i)
      if (steps[i].step == step) return i;
    return -1;
  }

  // The file written under a temporary name in `folder` and renamed to `finalName`: its data
  // is flushed before the rename, and the folder after it. Answers the index of the folder
  // flush.
  static long expectDurableRename(const std::vector<RecordedStep>& steps, FsStep write, FsStep flush,
                                  FsStep rename, const fs::path& folder, const fs::path& finalName) {
    long written = findStep(steps, write);
    EXPECT_GE(written, 0) << "no " << platform::stepName(write) << "\n" << describe(steps);
    if (written < 0) return -1;
    const fs::path temp = steps[written].path;
    EXPECT_EQ(temp.parent_path(), folder) << describe(steps);
    EXPECT_TRUE(platform::isTemporaryName(temp.filename().string())) << temp;
    long flushed = find(steps, flush, temp, written);
    long renamed = find(steps, rename, folder / finalName, written);
    long folderFlushed = renamed < 0 ? -1 : find(steps, FsStep::FlushFolder, folder, renamed);
    EXPECT_GE(flushed, 0) << "the data is never flushed\n" << describe(steps);
    EXPECT_GE(renamed, 0) << "never renamed to " << finalName << "\n" << describe(steps);
    EXPECT_LT(flushed, renamed) << "the rename comes before the data is flushed\n" << describe(steps);
    EXPECT_GE(folderFlushed, 0) << "the folder is not flushed after the rename\n" << describe(steps);
    return folderFlushed;
  }

  // A folder created during the command is forced into its parent before anything goes in.
  static void expectDurableFolder(const std::vector<RecordedStep>& steps, const fs::path& folder) {
    long created = find(steps, FsStep::CreateFolder, folder);
    ASSERT_GE(created, 0) << "folder not created: " << folder << "\n" << describe(steps);
    long parentFlushed = find(steps, FsStep::FlushFolder, folder.parent_path(), created);
    EXPECT_GE(parentFlushed, 0) << "the parent of a new folder is not flushed\n" << describe(steps);
    long firstInside = -1;
    for (long i = created + 1; i < static_cast<long>(steps.size()); ++i)
      if (steps[i].path.parent_path() == folder && steps[i].step != FsStep::FlushFolder) {
        firstInside = i;
        break;
      }
    if (firstInside >= 0) {
      EXPECT_LT(parentFlushed, firstInside) << describe(steps);
    }
  }
};

TEST_F(Durability, NewEntryInANewKindFolder) {
  StepRecorder recorder;
  platform::ScopedFaultInjector scoped(recorder);
  ASSERT_TRUE(write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA), {}}}).ok());
  auto steps = recorder.steps();
  expectDurableFolder(steps, at("Дела"));
  expectDurableRename(steps, FsStep::WriteTemp, FsStep::FlushTemp, FsStep::Rename, at("Дела"), "a.md");
}

TEST_F(Durability, ReplacedEntryKeepsItsVersionDurableBeforeTheRename) {
  const std::string old = entryText(kUidA, "old");
  put("Дела/a.md", old);
  StepRecorder recorder;
  platform::ScopedFaultInjector scoped(recorder);
  ASSERT_TRUE(write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "new"), contentHash(old)}}).ok());
  auto steps = recorder.steps();

  const fs::path versionFolder = at("История/" + upper(kUidA));
  expectDurableFolder(steps, at("История"));
  expectDurableFolder(steps, versionFolder);
  auto kept = versions(upper(kUidA));
  ASSERT_EQ(kept.size(), 1u);
  long versionDurable = expectDurableRename(steps, FsStep::WriteVersion, FsStep::FlushVersion,
                                            FsStep::RenameVersion, versionFolder, kept[0]);
  long entryDurable = expectDurableRename(steps, FsStep::WriteTemp, FsStep::FlushTemp, FsStep::Rename,
                                          at("Дела"), "a.md");
  // The replaced text is safe on the device before the entry's name is given to the new one.
  long entryRenamed = find(steps, FsStep::Rename, at("Дела/a.md"));
  EXPECT_LT(versionDurable, entryRenamed) << describe(steps);
  EXPECT_GT(entryDurable, entryRenamed);
}

TEST_F(Durability, AttachmentCopy) {
  put("outside/picture.png", std::string(3000, 'p'));
  StepRecorder recorder;
  platform::ScopedFaultInjector scoped(recorder);
  auto answer = attachCopy(root(), at("outside/picture.png"));
  ASSERT_TRUE(answer.ok()) << answer.failure();
  auto steps = recorder.steps();
  expectDurableFolder(steps, at("Вложения"));
  expectDurableRename(steps, FsStep::WriteCopy, FsStep::FlushCopy, FsStep::RenameCopy, at("Вложения"),
                      answer->second);
  EXPECT_EQ(get("Вложения/" + answer->second), std::string(3000, 'p'));
}

// Failing each step of a copy leaves nothing in the attachments folder, not even an empty file.
TEST_F(Durability, AFailedCopyLeavesNothingBehind) {
  put("outside/file.bin", "data");
  for (FsStep step : {FsStep::CreateCopy, FsStep::WriteCopy, FsStep::FlushCopy, FsStep::RenameCopy}) {
    platform::FailNth fault(step, 1, os::kIo);
    platform::ScopedFaultInjector scoped(fault);
    EXPECT_EQ(attachCopy(root(), at("outside/file.bin")).failure(), osText(os::kIo))
        << platform::stepName(step);
    EXPECT_EQ(fault.seen(), 1) << platform::stepName(step);
    EXPECT_TRUE(names("Вложения").empty()) << platform::stepName(step);
  }
  // A folder given as the source is refused before anything is made.
  fs::remove(at("Вложения"));
  fs::create_directories(at("outside/folder"));
  EXPECT_EQ(attachCopy(root(), at("outside/folder")).failure(), osText(os::kIsAFolder));
  EXPECT_FALSE(exists("Вложения"));
}

// Failing the flush of a version, or the rename that gives it its name, keeps the entry as it
// was and leaves no version and no temporary file.
TEST_F(Durability, AVersionIsNeverLeftHalfMade) {
  const std::string old = entryText(kUidA, "old");
  put("Дела/a.md", old);
  for (FsStep step : {FsStep::CreateVersion, FsStep::WriteVersion, FsStep::FlushVersion, FsStep::RenameVersion}) {
    platform::FailNth fault(step, 1, os::kIo);
    platform::ScopedFaultInjector scoped(fault);
    EXPECT_FALSE(write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "new"), contentHash(old)}}).ok());
    EXPECT_EQ(fault.seen(), 1) << platform::stepName(step);
    EXPECT_EQ(get("Дела/a.md"), old);
    EXPECT_TRUE(versions(upper(kUidA)).empty()) << platform::stepName(step);
    EXPECT_EQ(names("Дела"), (std::vector<std::string>{"a.md"})) << platform::stepName(step);
  }
}

}  // namespace
}  // namespace nolvara::vault::testing

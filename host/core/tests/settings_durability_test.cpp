// journal.json survives a power cut: its new text is flushed before the rename onto
// journal.json, and the settings folder is flushed after it.

#include "settings_file.hpp"
#include "test_support.hpp"

#include "vault/fs.hpp"


namespace nolvara::test {
namespace {

using platform::FsStep;

// Records the file-system steps reported while SettingsFile saves a chosen path, then checks their
// order by their positions in that list. The Recorder is installed for that single save and lets
// every step go ahead. Looking a step up by kind and path gives its index, or -1 when it never
// happened.
struct Seen {
  FsStep step;
  fs::path path;
};

class Recorder final : public platform::FaultInjector {
 public:
  std::optional<int> before(FsStep step, const fs::path& path) override {
    steps.push_back(Seen{step, path});
    return std::nullopt;
  }
  std::vector<Seen> steps;
};

long indexOf(const std::vector<Seen>& steps, FsStep step, const fs::path& path) {
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].step == step && steps[i].path == path) return static_cast<long>(i);
  return -1;
}

TEST(SettingsDurability, JournalJsonIsFlushedThenRenamedThenItsFolderFlushed) {
  DataHome data;
  auto settings = SettingsFile::locate("app.nolvara.test");
  ASSERT_TRUE(settings.ok()) << settings.failure();
  Recorder recorder;
  {
    platform::ScopedFaultInjector scoped(recorder);
    ASSERT_TRUE(settings->writeChosenPath("/home/person/Nolvara").ok());
  }
  const auto& steps = recorder.steps;
  // The temporary's name is not known beforehand, so it is taken from the last WriteTemp step.
  long written = -1;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].step == FsStep::WriteTemp) written = static_cast<long>(i);
  ASSERT_GE(written, 0);
  const fs::path temp = steps[written].path;
  EXPECT_EQ(temp.parent_path(), settings->folder());
  long flushed = indexOf(steps, FsStep::FlushTemp, temp);
  long renamed = indexOf(steps, FsStep::Rename, settings->journalFile());
  long folderFlushed = indexOf(steps, FsStep::FlushFolder, settings->folder());
  // This check has to stand beside the next one: a flush that never happened has index -1, which
  // would pass as earlier than the rename.
  EXPECT_GE(flushed, 0) << "journal.json's new text is never flushed";
  EXPECT_LT(flushed, renamed) << "renamed before its text is flushed";
  EXPECT_GT(folderFlushed, renamed) << "the settings folder is not flushed after the rename";
  EXPECT_EQ(readFile(settings->journalFile()), "\"/home/person/Nolvara\"");
}

}  // namespace
}  // namespace nolvara::test

// Another program edits an entry in the moment between the write's second check and the
// replacement: the edit is kept, the write answers a conflict, and nothing of ours stays.

#include "test_util.hpp"

#include <atomic>
#include <cstdio>
#include <random>

namespace nolvara::vault::testing {
namespace {

using platform::FsStep;

// The ways other programs change a file.
enum class Edit { RewriteInPlace, CopyOver, RenameOver, RemoveAndCreate, Remove };

const char* editName(Edit e) {
  switch (e) {
    case Edit::RewriteInPlace: return "rewrite in place";
    case Edit::CopyOver: return "cp over it";
    case Edit::RenameOver: return "rename over it (vim, sed -i, mv)";
    case Edit::RemoveAndCreate: return "remove and create (git checkout)";
    case Edit::Remove: return "remove";
  }
  return "?";
}

// Answers whether the edit was made (on Windows a file held by the save for a moment refuses
// some of them, as it would refuse an editor, which then tries again).
bool edit(Edit how, const fs::path& file, const std::string& text) {
  std::error_code ec;
  switch (how) {
    case Edit::RewriteInPlace: {  // overwrite from the start, in the same file
      // The outside texts are never shorter than what they overwrite, so no cut is needed (a
      // cut by name after the write could reach a file that took the name meanwhile).
      std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
      if (!out) return false;
      out << text;
      out.close();
      return out.good();
    }
    case Edit::CopyOver: {  // truncate, then write
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      return out.good();
    }
    case Edit::RenameOver: {
      const fs::path temp = file.parent_path() / ".editor-swap";
      std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
      fs::rename(temp, file, ec);
      return !ec;
    }
    case Edit::RemoveAndCreate: {
      fs::remove(file, ec);
      std::ofstream out(file, std::ios::binary);
      out << text;
      out.close();
      return out.good();
    }
    case Edit::Remove: fs::remove(file, ec); return !ec;
  }
  return false;
}

class OutsideEdit : public TempJournal, public ::testing::WithParamInterface<Edit> {};
class OutsideEditHeldOpen : public TempJournal {};

// The edit comes after the second check, just before the exchange (the seam's rename step).
TEST_P(OutsideEdit, JustBeforeTheReplacementIsKept) {
  const Edit how = GetParam();
  const std::string old = entryText(kUidA, "old"), ours = entryText(kUidA, "ours");
  const std::string theirs = entryText(kUidA, "edited by another program");  // longer than old
  put("Дела/a.md", old);
  StepHook hook(FsStep::Rename, 1, [&] { edit(how, at("Дела/a.md"), theirs); });
  platform::ScopedFaultInjector scoped(hook);
  auto answer = write(root(), {WriteRecord{"Дела/a.md", ours, contentHash(old)}});
  EXPECT_EQ(answer.failure(), "conflict Дела/a.md") << editName(how);
  if (how == Edit::Remove) {
    EXPECT_FALSE(exists("Дела/a.md"));
  } else {
    EXPECT_EQ(get("Дела/a.md"), theirs) << editName(how);
  }
  // Nothing of ours is left; the old text was kept as a version before the replacement.
  for (const auto& name : names("Дела")) EXPECT_TRUE(name == "a.md" || name == ".editor-swap") << name;
  auto kept = history(root(), kUidA);
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ((*kept)[0].text, old);
}

std::string caseName(const ::testing::TestParamInfo<Edit>& info) {
  static const char* names[] = {"RewriteInPlace", "CopyOver", "RenameOver", "RemoveAndCreate", "Remove"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfEdit, OutsideEdit,
                         ::testing::Values(Edit::RewriteInPlace, Edit::CopyOver, Edit::RenameOver,
                                           Edit::RemoveAndCreate, Edit::Remove),
                         caseName);

#ifndef _WIN32
// A program that opened the file for writing before the replacement and writes after it: the
// displaced file is still open for writing, so it is not removed even though its bytes are
// still the old text; the exchange is undone and the late write lands in the entry file.
TEST_F(OutsideEditHeldOpen, AFileStillOpenForWritingIsNotRemoved) {
  const std::string old = entryText(kUidA, "old"), ours = entryText(kUidA, "ours");
  const std::string theirs = entryText(kUidA, "written late by a program that held the file open");
  put("Дела/a.md", old);
  int held = -1;
  StepHook hook(FsStep::Rename, 1, [&] { held = ::open(at("Дела/a.md").c_str(), O_WRONLY | O_CLOEXEC); });
  Result<std::vector<FileRecord>> answer = fail("not run");
  {
    platform::ScopedFaultInjector scoped(hook);
    answer = write(root(), {WriteRecord{"Дела/a.md", ours, contentHash(old)}});
  }
  ASSERT_GE(held, 0);
  ASSERT_EQ(::pwrite(held, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
  ::close(held);
  EXPECT_EQ(answer.failure(), "conflict Дела/a.md");
  EXPECT_EQ(get("Дела/a.md"), theirs);
  EXPECT_EQ(names("Дела"), (std::vector<std::string>{"a.md"}));
}
#endif

class RacingEdits : public TempJournal {};

// The same bytes written again by another program are no change: the save goes through.
TEST_F(RacingEdits, TheSameBytesWrittenAgainAreNoChange) {
  const std::string old = entryText(kUidA, "old"), ours = entryText(kUidA, "ours");
  put("Дела/a.md", old);
  StepHook hook(FsStep::Rename, 1, [&] { edit(Edit::RenameOver, at("Дела/a.md"), old); });
  platform::ScopedFaultInjector scoped(hook);
  ASSERT_TRUE(write(root(), {WriteRecord{"Дела/a.md", ours, contentHash(old)}}).ok());
  EXPECT_EQ(get("Дела/a.md"), ours);
  EXPECT_EQ(names("Дела"), (std::vector<std::string>{"a.md"}));
}

// An editor thread races stale-hash writes with every kind of edit, at random moments. After
// each round the outside text must be on disk: as the file, or among the versions. 200 rounds
// here; the soak script runs 10,000.
TEST_F(RacingEdits, NoOutsideEditIsLost) {
  const char* soak = std::getenv("NOLVARA_SOAK_EDITS");
  const int rounds = soak && *soak ? std::atoi(soak) : 200;
  // Under Wine a file removed while the save has it open for reading can be created again
  // (CREATE_ALWAYS opens the doomed file), and the new bytes vanish with it when the save closes
  // its handle; Windows itself refuses to open a file whose removal is pending. The editor that
  // removes and creates races only where that cannot happen.
  std::vector<Edit> kinds = {Edit::RewriteInPlace, Edit::CopyOver, Edit::RenameOver};
  if (!nolvara::testing::kWindows) kinds.push_back(Edit::RemoveAndCreate);
  std::mt19937 random(1218);
  put("Дела/a.md", entryText(kUidA, "start"));
  int lost = 0, conflicts = 0, saved = 0;
  std::error_code ignored;
  for (int i = 0; i < rounds; ++i) {
    const std::string seen = get("Дела/a.md");
    const std::string theirs = entryText(kUidA, "outside " + std::to_string(i));
    const std::string ours = entryText(kUidA, "ours " + std::to_string(i));
    const Edit how = kinds[i % kinds.size()];
    const int delay = std::uniform_int_distribution<int>(0, 3000)(random);
    std::atomic<bool> go{false};
    std::thread editor([&] {
      while (!go.load()) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      for (int attempt = 0; attempt < 200 && !edit(how, at("Дела/a.md"), theirs); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    go = true;
    auto answer = write(root(), {WriteRecord{"Дела/a.md", ours, contentHash(seen)}});
    editor.join();
    (answer.ok() ? saved : conflicts)++;
    bool kept = get("Дела/a.md") == theirs;
    if (!kept) {
      for (const auto& v : *history(root(), kUidA)) kept = kept || v.text == theirs;
    }
    if (!kept) {
      ++lost;
      std::string there = exists("Дела/a.md") ? get("Дела/a.md") : std::string("(no file)");
      std::string files;
      for (const auto& n : names("Дела")) files += n + " ";
      ADD_FAILURE() << "lost the outside edit of round " << i << " (" << editName(how) << "); the save "
                    << (answer.ok() ? "was written" : answer.failure()) << "; the file holds: " << there
                    << "; files: " << files;
    }
    fs::remove(at("Дела/.editor-swap"), ignored);
  }
  std::printf("racing edits: %d, saves written: %d, conflicts: %d, outside edits lost: %d\n", rounds, saved,
              conflicts, lost);
  EXPECT_EQ(lost, 0);
  for (const auto& name : names("Дела"))
    EXPECT_FALSE(platform::isTemporaryName(name)) << "left behind: " << name << " holding " << get("Дела/" + name);
}

}  // namespace
}  // namespace nolvara::vault::testing

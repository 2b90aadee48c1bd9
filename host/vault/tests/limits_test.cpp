// Only regular files are read, and none larger than 64 MiB; the clean-up at opening removes
// this program's own old temporary files and nothing else.

#include "test_util.hpp"

#include <sys/sysmacros.h>

namespace nolvara::vault::testing {
namespace {

class Limits : public TempJournal {
 protected:
  void sized(const std::string& relative, std::uintmax_t size) {
    put(relative, "");
    fs::resize_file(at(relative), size);  // sparse: costs no disk and no time
  }
  // A file outside the journal, in a folder of its own that goes at the end of the test.
  fs::path outside(const std::string& name) {
    fs::create_directories(outsideFolder());
    return outsideFolder() / name;
  }
  fs::path outsideFolder() const { return root().string() + "-outside"; }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(outsideFolder(), ec);
    TempJournal::TearDown();
  }
};

constexpr std::uintmax_t kLimit = 64ull << 20;

TEST_F(Limits, FilesLargerThan64MiBAreRefusedByName) {
  const std::string versionFolder = "История/" + upper(kUidA);
  sized("Дни/big.md", kLimit + 1);
  sized(versionFolder + "/1-big.md", kLimit + 1);
  const fs::path note = outside("big.md");
  std::ofstream(note).close();
  fs::resize_file(note, kLimit + 1024 * 1024);

  EXPECT_EQ(scan(root()).failure(), "larger than 64 MiB: Дни/big.md");
  EXPECT_EQ(changed(root(), {"Дни/big.md"}).failure(), "larger than 64 MiB: Дни/big.md");
  EXPECT_EQ(write(root(), {WriteRecord{"Дни/big.md", entryText(kUidA), contentHash("x")}}).failure(),
            "larger than 64 MiB: Дни/big.md");
  EXPECT_EQ(history(root(), kUidA).failure(), "larger than 64 MiB: " + versionFolder + "/1-big.md");
  EXPECT_EQ(importNote(note).failure(), "larger than 64 MiB: big.md");
}

TEST_F(Limits, A64MiBFileIsStillRead) {
  sized("Дни/edge.md", kLimit);
  auto records = changed(root(), {"Дни/edge.md"});
  ASSERT_TRUE(records.ok()) << records.failure();
  EXPECT_EQ((*records)[0].text.size(), kLimit);
}

// A device node under an entry or version name is never read: on a zero device that would run
// the program out of memory.
TEST_F(Limits, DeviceNodesAreRefusedOrSkipped) {
  const std::string versionFolder = "История/" + upper(kUidA);
  fs::create_directories(at("Дни"));
  fs::create_directories(at(versionFolder));
  if (::mknod(at("Дни/zero.md").c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) GTEST_SKIP() << "mknod needs root";
  ASSERT_EQ(::mknod(at(versionFolder + "/1-zero.md").c_str(), S_IFCHR | 0644, makedev(1, 5)), 0);
  const fs::path outsideNode = outside("zero.md");
  ASSERT_EQ(::mknod(outsideNode.c_str(), S_IFCHR | 0644, makedev(1, 5)), 0);

  auto loaded = scan(root());
  ASSERT_TRUE(loaded.ok()) << loaded.failure();
  EXPECT_TRUE(loaded->empty());
  EXPECT_EQ(changed(root(), {"Дни/zero.md"}).failure(), "not a regular file: Дни/zero.md");
  EXPECT_EQ(write(root(), {WriteRecord{"Дни/zero.md", entryText(kUidA), {}}}).failure(),
            "not a regular file: Дни/zero.md");
  auto listed = history(root(), kUidA);
  ASSERT_TRUE(listed.ok()) << listed.failure();
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(importNote(outsideNode).failure(), "not a regular file: zero.md");
  EXPECT_EQ(attachCopy(root(), outsideNode).failure(), "not a regular file: zero.md");
  EXPECT_FALSE(exists("Вложения"));
}

class Cleanup : public TempJournal {
 protected:
  // Sets a file's (or link's) change time to `ageSeconds` ago.
  void age(const std::string& relative, long ageSeconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, at(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << relative;
  }
  void old(const std::string& relative, const std::string& bytes = "left over") {
    put(relative, bytes);
    age(relative, 2 * 3600);
  }
};

TEST_F(Cleanup, RemovesOnlyThisProgramsOldTemporaries) {
  const std::string versions = "История/" + upper(kUidA) + "/";
  // Removed: old files with the temporary name pattern where this program writes.
  const std::vector<std::string> gone = {"Дела/.tmpAb12Cd", "Дни/.tmp000000", versions + ".tmpzzzzzz",
                                         "Вложения/.tmpQWERTY"};
  for (const auto& f : gone) old(f);
  // Kept: young temporaries, other names, other places, a folder and a link of that name.
  const std::vector<std::string> kept = {
      "Дела/.tmpYoung1",   "Дела/.tmpAb12C",      "Дела/.tmpAb12Cde", "Дела/.tmpAb12C.md", "Дела/tmpAb12Cd",
      "Дела/.tmpAb-2Cd",   "Дела/a.md",           ".tmpAb12Cd",       "Other/.tmpAb12Cd",  versions + "1-a.md",
      "История/.tmpAb12Cd"};
  for (const auto& f : kept) old(f);
  put("Дела/.tmpYoung1", "young");
  fs::create_directories(at("Дела/.tmpFolder"));
  age("Дела/.tmpFolder", 2 * 3600);
  put("outside-target", "not ours");
  fs::create_symlink(at("outside-target"), at("Дела/.tmpLinked"));
  age("Дела/.tmpLinked", 2 * 3600);

  EXPECT_EQ(removeStaleTemporaries(root()), static_cast<int>(gone.size()));
  for (const auto& f : gone) EXPECT_FALSE(exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(exists(f)) << f;
  EXPECT_TRUE(exists("Дела/.tmpFolder"));
  EXPECT_TRUE(exists("Дела/.tmpLinked"));
  EXPECT_EQ(get("outside-target"), "not ours");
}

TEST_F(Cleanup, NeverFollowsAKindFolderThatIsALink) {
  const fs::path elsewhere = root().string() + "-elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / ".tmpAb12Cd") << "someone else's";
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 2 * 3600;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, (elsewhere / ".tmpAb12Cd").c_str(), times, 0);
  fs::create_directory_symlink(elsewhere, at("Дела"));
  EXPECT_EQ(removeStaleTemporaries(root()), 0);
  EXPECT_TRUE(fs::exists(elsewhere / ".tmpAb12Cd"));
  fs::remove_all(elsewhere);
}

}  // namespace
}  // namespace nolvara::vault::testing

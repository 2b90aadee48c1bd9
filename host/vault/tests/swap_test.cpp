// Another process keeps swapping journal folders for links to an outside folder while writes,
// versions, copies and listings run: nothing ever lands outside the journal, and no temporary
// file is left anywhere.

#include "test_util.hpp"

#include <atomic>
#include <cstdio>

namespace nolvara::vault::testing {
namespace {

int soakCount(const char* variable, int ciCount) {
  const char* value = std::getenv(variable);
  return value && *value ? std::max(1, std::atoi(value)) : ciCount;
}

class Swaps : public TempJournal {
 protected:
  void SetUp() override {
    TempJournal::SetUp();
    outside_ = root().string() + "-outside";
    source_ = root().string() + "-source.bin";
    fs::create_directories(outside_);
    std::ofstream(source_, std::ios::binary) << "attached bytes";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(outside_, ec);
    fs::remove(source_, ec);
    TempJournal::TearDown();
  }
  fs::path outside_;
  fs::path source_;
};

TEST_F(Swaps, NothingLandsOutsideWhileFoldersAreSwappedForLinks) {
  const int rounds = soakCount("NOLVARA_SOAK_SWAP_ROUNDS", 150);
  const std::string uidFolder = "История/" + upper(kUidA);
  std::string current = entryText(kUidA, "0");
  put("Дела/a.md", current);
  fs::create_directories(at(uidFolder));
  fs::create_directories(at("Вложения"));
  // Each swapped folder has a link beside it, to an outside folder of the same shape, so that
  // a walk by name through the link would find everything it expects there.
  const std::vector<std::string> swapped = {"Дела", "История", "Вложения", uidFolder};
  for (const auto& name : swapped) {
    fs::create_directories(outside_ / name);
    fs::create_directory_symlink(outside_ / name, at(name + ".swap"));
  }

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  int rootFd = ::open(root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(rootFd, 0);
  std::thread swapper([&] {
    // Swaps and swaps back, so each folder spends about half its time as a link.
    while (!stop.load()) {
      for (const auto& name : swapped) {
        std::string link = name + ".swap";
        if (::renameat2(rootFd, name.c_str(), rootFd, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        std::this_thread::yield();
        if (::renameat2(rootFd, name.c_str(), rootFd, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
      }
    }
  });

  int written = 0, refused = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string next = entryText(kUidA, std::to_string(i + 1));
    auto answer = write(root(), {WriteRecord{"Дела/a.md", next, contentHash(current)},
                                 WriteRecord{"Дела/n" + std::to_string(i) + ".md", entryText(kUidB), {}}});
    if (answer.ok()) {
      current = next;
      ++written;
    } else {
      ++refused;
      // A refused batch may have written its first file: learn what is there now.
      auto seen = changed(root(), {"Дела/a.md"});
      if (seen.ok() && !seen->empty()) current = (*seen)[0].text;
    }
    (void)attachCopy(root(), source_);
    (void)history(root(), kUidA);
    (void)scan(root());
  }
  stop = true;
  swapper.join();
  // Put every folder back in its place.
  for (const auto& name : swapped)
    if (fs::is_symlink(at(name))) ::renameat2(rootFd, name.c_str(), rootFd, (name + ".swap").c_str(), RENAME_EXCHANGE);
  ::close(rootFd);

  std::printf("swaps: %ld, commands: %d rounds of write, copy, history and load; saves written %d, refused %d\n",
              swaps.load(), rounds, written, refused);
  EXPECT_EQ(filesBelow(outside_), std::vector<std::string>{});
  EXPECT_FALSE(temporaryFileBelow(root()));
  EXPECT_GT(written, 0);
  EXPECT_GT(swaps.load(), 0);
}

}  // namespace
}  // namespace nolvara::vault::testing

namespace nolvara::vault::testing {
namespace {

// The root opened and checked by the journal guard is the one the command works in, even when
// a link to an outside folder takes the root's path right after the check.
TEST_F(Swaps, TheRootCheckedByTheGuardIsTheOneWrittenTo) {
  put("Дела/a.md", entryText(kUidA, "0"));
  auto checked = platform::Folder::openRoot(root());
  ASSERT_TRUE(checked.ok()) << checked.failure();
  const fs::path movedAway = root().string() + "-moved";
  fs::rename(root(), movedAway);
  fs::create_directory_symlink(outside_, root());
  {
    platform::CommandRoot scope(*checked);
    auto answer = write(root(), {WriteRecord{"Дела/a.md", entryText(kUidA, "1"), contentHash(entryText(kUidA, "0"))},
                                 WriteRecord{"Дни/d.md", entryText(kUidB), {}}});
    EXPECT_TRUE(answer.ok()) << answer.failure();
    EXPECT_TRUE(attachCopy(root(), source_).ok());
  }
  EXPECT_EQ(filesBelow(outside_), std::vector<std::string>{});
  auto inMoved = filesBelow(movedAway);
  EXPECT_EQ(inMoved.size(), 4u);  // the two entries, the version and the copy
  fs::remove(root());
  fs::rename(movedAway, root());
}

}  // namespace
}  // namespace nolvara::vault::testing

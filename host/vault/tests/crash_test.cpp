// A save killed at any moment leaves the entry whole (old or new), only whole versions, and
// at most temporary files that the next opening removes. A child process runs the save and is
// killed with SIGKILL just before each step of the fault seam in turn, then at random moments.

#include "test_util.hpp"

#include <csignal>
#include <random>
#include <sys/wait.h>

namespace nolvara::vault::testing {
namespace {

// Kills this process just before the k-th step of the seam.
class KillAtStep final : public platform::FaultInjector {
 public:
  explicit KillAtStep(int k) : k_(k) {}
  std::optional<int> before(platform::FsStep, const fs::path&) override {
    if (++seen_ == k_) ::kill(::getpid(), SIGKILL);
    return std::nullopt;
  }

 private:
  int k_;
  int seen_ = 0;
};

// Runs `action` in a child process killed before the k-th seam step; true when it was killed,
// false when it finished before reaching that step.
bool killedAtStep(int k, const std::function<void()>& action) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child never returns into the test runner, whatever happens.
    try {
      KillAtStep killer(k);
      platform::setFaultInjector(&killer);
      action();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child failed: %s\n", e.what());
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

int soakCount(const char* variable, int ciCount) {
  const char* value = std::getenv(variable);
  return value && *value ? std::max(1, std::atoi(value)) : ciCount;
}

class Crash : public TempJournal {
 protected:
  void reset() {
    for (const auto& entry : fs::directory_iterator(root())) fs::remove_all(entry.path());
  }

  // Every file under a version name is one of the given whole texts.
  void expectOnlyWholeVersions(const std::set<std::string>& allowed, const std::string& where) {
    for (const auto& name : versions(upper(kUidA))) {
      if (platform::isTemporaryName(name)) continue;
      EXPECT_TRUE(allowed.count(get("История/" + upper(kUidA) + "/" + name))) << where << ": " << name;
    }
    auto listed = history(root(), kUidA);
    ASSERT_TRUE(listed.ok()) << listed.failure();
    for (const auto& r : *listed) EXPECT_TRUE(allowed.count(r.text)) << where;
  }

  // The clean-up at the next opening leaves no temporary file and nothing else changed.
  void expectCleanedUp(const std::string& where) {
    auto before = filesBelow(root());
    removeStaleTemporaries(root(), -60);
    auto after = filesBelow(root());
    EXPECT_FALSE(temporaryFileBelow(root())) << where;
    std::vector<std::string> kept;
    for (const auto& f : before)
      if (!platform::isTemporaryName(fs::path(f).filename().string())) kept.push_back(f);
    EXPECT_EQ(after, kept) << where;
  }
};

TEST_F(Crash, KilledAtEveryStepOfAReplacement) {
  const std::string old = entryText(kUidA, "old"), next = entryText(kUidA, "new");
  int killed = 0;
  for (int k = 1; k < 100; ++k) {
    reset();
    put("Дела/a.md", old);
    bool wasKilled = killedAtStep(k, [&] { (void)write(root(), {WriteRecord{"Дела/a.md", next, contentHash(old)}}); });
    const std::string where = "killed before step " + std::to_string(k);
    std::string now = get("Дела/a.md");
    EXPECT_TRUE(now == old || now == next) << where;
    expectOnlyWholeVersions({old}, where);
    // The new text never stands without the version of the old one.
    if (now == next) EXPECT_EQ(history(root(), kUidA)->size(), 1u) << where;
    expectCleanedUp(where);
    if (!wasKilled) {
      EXPECT_EQ(now, next);
      break;
    }
    ++killed;
  }
  std::printf("kills: a replacement killed before each of its %d steps, nothing torn\n", killed);
  EXPECT_GE(killed, 10);  // every step of folder, temporary file, version and rename
}

TEST_F(Crash, KilledAtEveryStepOfANewEntryAndOfACopy) {
  const std::string text = entryText(kUidA);
  const std::string source = std::string(100000, 'c');
  for (int k = 1; k < 100; ++k) {
    reset();
    put("../" + root().filename().string() + "-source.bin", source);
    const fs::path chosen = root().parent_path() / (root().filename().string() + "-source.bin");
    bool wasKilled = killedAtStep(k, [&] {
      (void)write(root(), {WriteRecord{"Дни/d.md", text, {}}});
      (void)attachCopy(root(), chosen);
    });
    const std::string where = "killed before step " + std::to_string(k);
    if (exists("Дни/d.md")) EXPECT_EQ(get("Дни/d.md"), text) << where;
    for (const auto& name : names("Вложения"))
      if (!platform::isTemporaryName(name)) EXPECT_EQ(get("Вложения/" + name), source) << where;
    expectCleanedUp(where);
    fs::remove(chosen);
    if (!wasKilled) {
      EXPECT_EQ(names("Вложения").size(), 1u);
      break;
    }
  }
}

// Kills at random moments, with the saves running on: however many kills, the entry is a whole
// text and every version a whole earlier text. The count is 25 here; the soak script raises it.
TEST_F(Crash, KilledAtRandomMoments) {
  const int kills = soakCount("NOLVARA_SOAK_KILLS", 25);
  auto textOf = [](long n) { return entryText(kUidA, "round " + std::to_string(n) + "\n"); };
  put("Дела/a.md", textOf(0));
  std::mt19937 random(20261218);
  int lost = 0;
  for (int kill = 0; kill < kills; ++kill) {
    pid_t pid = ::fork();
    if (pid == 0) {
      try {
        std::string current = get("Дела/a.md");
        for (long n = 1;; ++n) {
          std::string next = textOf(kill * 100000L + n);
          if (write(root(), {WriteRecord{"Дела/a.md", next, contentHash(current)}}).ok()) current = next;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child failed: %s\n", e.what());
      }
      ::_exit(2);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 6000)(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string now = get("Дела/a.md");
    auto uid = headerUid(now);
    if (!uid || !(*uid == *platform::Uuid::parse(kUidA))) ++lost;
    for (const auto& name : versions(upper(kUidA))) {
      if (platform::isTemporaryName(name)) continue;
      auto v = headerUid(get("История/" + upper(kUidA) + "/" + name));
      if (!v) ++lost;
    }
  }
  auto listed = history(root(), kUidA);
  ASSERT_TRUE(listed.ok());
  std::printf("kills: %d, versions kept: %zu, torn files: %d\n", kills, listed->size(), lost);
  EXPECT_EQ(lost, 0);
  expectCleanedUp("after the kills");
}

}  // namespace
}  // namespace nolvara::vault::testing

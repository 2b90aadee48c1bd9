// The change watcher against real tools on a real folder, and its filter on its own.
// "No event" is shown without waiting on a clock: after the change that must stay silent,
// a sentinel file is written, and inotify delivers in order, so every event the silent
// change could have caused arrives before the sentinel's.

#include "change_filter.hpp"
#include "change_watcher.hpp"
#include "test_support.hpp"

#include <condition_variable>
#include <fstream>
#include <functional>
#include <utility>

using namespace nolvara::test;
using nolvara::ChangeNotice;
namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// ---- The filter -------------------------------------------------------------------------

struct FilterCase {
  const char* name;
  ChangeNotice::Kind kind;
  std::vector<std::string> relative;  // joined onto the root; "@" marks a path outside it
  std::optional<Paths> expected;      // nullopt: no event
};

TEST(ChangeFilter, Table) {
  const std::string base = nolvara::testing::kWindows ? "C:\\j\\root" : "/j/root";
  const fs::path root = nolvara::testing::u8(base);
  using K = ChangeNotice::Kind;
  const std::vector<FilterCase> cases = {
      {"entry file", K::Other, {"Дни/2026-12-17.md"}, Paths{"Дни/2026-12-17.md"}},
      {"rename names both", K::Other, {"Дела/a.md", "Дела/b.md"}, Paths{"Дела/a.md", "Дела/b.md"}},
      {"failure", K::Failure, {}, Paths{}},
      {"access", K::Access, {"Дни/a.md"}, std::nullopt},
      {"kind folder itself", K::Other, {"Недели"}, Paths{}},
      {"kind folder drops what came before", K::Other, {"Дни/a.md", "Цели"}, Paths{}},
      {"outside the root", K::Other, {"Дни/a.md", "@" + base + "less/Дни/a.md"}, Paths{}},
      {"upper-case ending", K::Other, {"Дни/x.MD"}, std::nullopt},
      {"subfolder of a kind folder", K::Other, {"Дни/sub/x.md", "Дни/sub"}, std::nullopt},
      {"history", K::Other, {"История/0D6F2A4E-8B1C-4F3A-9E2D-5C7B8A9F0E1D/1-a.md"}, std::nullopt},
      {"attachments", K::Other, {"Вложения/x.md"}, std::nullopt},
      {"temporary file", K::Other, {"Дни/.tmpAb12Cd"}, std::nullopt},
      {"root file", K::Other, {"journal.md"}, std::nullopt},
      {"the root itself", K::Other, {""}, std::nullopt},
      {"other folder, case matters", K::Other, {"дни/a.md"}, std::nullopt},
      {"backslash separators", K::Other, {"Дни\\a.md"}, Paths{"Дни/a.md"}},
      {"kept and skipped", K::Other, {"Дни/x.MD", "Цели/g.md"}, Paths{"Цели/g.md"}},
      {"not valid Unicode is skipped", K::Other, {"Дни/\xff.md", "Дни/ok.md"}, Paths{"Дни/ok.md"}},
      // File-sync tools: their temporary files and own folders never name an entry; the
      // rename of a finished download does, and so does a conflict copy.
      {"sync tool folders", K::Other, {".stfolder", ".stversions/Дни/a~20261218-153012.md", ".dropbox.cache/x.md", ".sync_5f3a.db"}, std::nullopt},
      {"sync tool temporary files", K::Other, {"Дни/.syncthing.a.md.tmp", "Дни/~syncthing~a.md.tmp", "Дни/.a.md.~1f2e3d4c"}, std::nullopt},
      {"a download renamed into place", K::Other, {"Дела/.syncthing.t.md.tmp", "Дела/t.md"}, Paths{"Дела/t.md"}},
      {"a conflict copy", K::Other, {"Дела/t.sync-conflict-20261218-153012-ABCDEFG.md"}, Paths{"Дела/t.sync-conflict-20261218-153012-ABCDEFG.md"}},
  };
  for (const auto& c : cases) {
    ChangeNotice notice{c.kind, {}};
    for (const auto& rel : c.relative) {
      notice.paths.push_back(rel.rfind('@', 0) == 0 ? nolvara::testing::u8(rel.substr(1))
                                                    : (rel.empty() ? root : root / nolvara::testing::u8(rel)));
    }
    EXPECT_EQ(nolvara::journalChangeFor(root, notice), c.expected) << c.name;
    // A trailing separator on the root changes nothing.
    EXPECT_EQ(nolvara::journalChangeFor(nolvara::testing::u8(base + (nolvara::testing::kWindows ? "\\" : "/")), notice),
              c.expected) << c.name;
  }
}

// ---- Real changes ----------------------------------------------------------------------
// Another program's changes, made with the same system calls mv, rm, mkdir and rmdir use.

void move(const fs::path& from, const fs::path& to) { fs::rename(from, to); }
void readAll(const fs::path& file) { (void)readFile(file); }

class Watching : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / nolvara::testing::u8("Дни"));
    fs::create_directories(root / nolvara::testing::u8("Дела"));
    fs::create_directories(root / nolvara::testing::u8("История"));
    fs::create_directories(root / nolvara::testing::u8("Вложения"));
    watcher = nolvara::startChangeWatcher(root, "tok", [this](const std::string& t, const Paths& p) {
      log.add(t, p);
    });
    ASSERT_NE(watcher, nullptr);
  }
  void TearDown() override {
    if (watcher) watcher->stop();
  }

  // Writes a sentinel entry into `folder` and returns every event before its own. A write
  // gives several notices, so events of earlier sentinels may still come first; they are
  // dropped. The sentinel goes into the folder of the change it follows: Windows watches each
  // kind folder on its own, so only one folder's notices come in order.
  std::vector<Event> eventsBeforeSentinel(const std::string& folder = "Дни") {
    const std::string name = folder + "/sentinel-" + std::to_string(++sentinels) + ".md";
    writeFile(root / nolvara::testing::u8(name), "s");
    std::vector<Event> events;
    for (auto& e : log.takeThrough(name)) {
      const bool sentinel = e.paths.size() == 1 && e.paths[0].find("/sentinel-") != std::string::npos;
      if (!sentinel) events.push_back(std::move(e));
    }
    return events;
  }

  TempFolder folder;
  fs::path root = fs::canonical(folder.path());
  EventLog log;
  std::unique_ptr<nolvara::ChangeWatcher> watcher;
  int sentinels = 0;
};

// Every event names exactly `path` and there is at least one.
void expectOnly(const std::vector<Event>& events, const Paths& paths) {
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) {
    EXPECT_EQ(e.token, "tok");
    EXPECT_EQ(e.paths, paths);
  }
}

TEST_F(Watching, EditorStyleSaveThroughATemporaryFileAndRename) {
  writeFile(root / nolvara::testing::u8("Дни/.tmpAb12Cd"), "new text");
  move(root / nolvara::testing::u8("Дни/.tmpAb12Cd"), root / nolvara::testing::u8("Дни/2026-12-17.md"));
  auto events = log.takeThrough("Дни/2026-12-17.md");
  expectOnly(events, {"Дни/2026-12-17.md"});
  EXPECT_TRUE(eventsBeforeSentinel().empty());
}

TEST_F(Watching, MoveAndRemoveNameEveryPath) {
  writeFile(root / nolvara::testing::u8("Дела/a.md"), "a");
  eventsBeforeSentinel("Дела");  // the notices of writing a.md

  move(root / nolvara::testing::u8("Дела/a.md"), root / nolvara::testing::u8("Дела/b.md"));
  std::vector<std::string> named;
  for (const auto& e : eventsBeforeSentinel("Дела")) named.insert(named.end(), e.paths.begin(), e.paths.end());
  EXPECT_EQ(named, (Paths{"Дела/a.md", "Дела/b.md"}));

  fs::remove(root / nolvara::testing::u8("Дела/b.md"));
  expectOnly(eventsBeforeSentinel("Дела"), {"Дела/b.md"});
}

TEST_F(Watching, KindFolderCreatedRemovedOrRenamedMeansReadEverything) {
  const fs::path weeks = root / nolvara::testing::u8("Недели"), moved = root / "Weeks";
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"mkdir", [&] { fs::create_directory(weeks); }},
      {"mv away", [&] { move(weeks, moved); }},
      {"mv back", [&] { move(moved, weeks); }},
      {"rmdir", [&] { fs::remove(weeks); }},
  };
  for (const auto& [command, change] : steps) {
    // Wine keeps a removed folder while a watch holds it open and never tells that watch;
    // Windows ends the watch (delete pending), which the watcher answers with "read everything".
    if (command == "rmdir" && nolvara::testing::underWine()) continue;
    change();
    // The change means "read everything"; whatever else it causes is the same. (The root's
    // notices need not come in order with a kind folder's, so the first is waited for.)
    for (const auto& e : log.takeThroughEmptyList()) {
      if (e.paths.size() != 1 || e.paths[0].find("/sentinel-") == std::string::npos) EXPECT_EQ(e.paths, Paths{}) << command;
    }
    for (const auto& e : eventsBeforeSentinel()) EXPECT_EQ(e.paths, Paths{}) << command;
  }
}

TEST_F(Watching, FilesOutsideTheKindFoldersStaySilent) {
  const std::string version = "История/0D6F2A4E-8B1C-4F3A-9E2D-5C7B8A9F0E1D/1766000000000-x.md";
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"version folder", [&] { fs::create_directories(root / nolvara::testing::u8("История/0D6F2A4E-8B1C-4F3A-9E2D-5C7B8A9F0E1D")); }},
      {"version file", [&] { writeFile(root / nolvara::testing::u8(version), "v\n"); }},
      {"attachment", [&] { writeFile(root / nolvara::testing::u8("Вложения/x.pdf"), "a\n"); }},
      {"upper-case ending", [&] { writeFile(root / nolvara::testing::u8("Дни/x.MD"), "x\n"); }},
      {"subfolder", [&] { writeFile(root / nolvara::testing::u8("Дни/sub/c.md"), "c\n"); }},
      {"root file", [&] { writeFile(root / "notes.md", "r\n"); }},
      {"reading", [&] { readAll(root / nolvara::testing::u8(version)); }},
  };
  for (const auto& [command, change] : steps) {
    change();
    EXPECT_TRUE(eventsBeforeSentinel().empty()) << command;
  }
}

TEST_F(Watching, AFolderMovedInIsWatchedAndItsFilesReported) {
  TempFolder outside;
  writeFile(outside / "Цели/g.md", "goal");
  move(outside / "Цели", root / nolvara::testing::u8("Цели"));
  // The folder itself means "everything"; the file that came with it is named too, although
  // no watch saw it being created.
  auto events = log.takeThrough("Цели/g.md");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().paths, Paths{});
  // Its watch works from now on.
  writeFile(root / nolvara::testing::u8("Цели/h.md"), "goal");
  log.takeThrough("Цели/h.md");
}

TEST_F(Watching, StoppedWatcherSendsNothing) {
  EventLog other;
  auto second = nolvara::startChangeWatcher(root, "second", [&](const std::string& t, const Paths& p) {
    other.add(t, p);
  });
  ASSERT_NE(second, nullptr);
  watcher->stop();
  const std::size_t before = log.size();
  writeFile(root / nolvara::testing::u8("Дни/after-stop.md"), "x");
  other.takeThrough("Дни/after-stop.md");  // the running watcher saw it
  EXPECT_EQ(log.size(), before);
  second->stop();
}

// inotify watches held by this process, from the kernel's own list.
int inotifyWatchCount() {
  int count = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream in(fd.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("inotify wd:", 0) == 0) ++count;
    }
  }
  return count;
}

TEST(WatchingStart, VersionFoldersDoNotUseUpTheWatchLimit) {
  NOLVARA_SKIP_ON_WINDOWS("counts inotify watches, which only Linux has");
  TempFolder folder;
  const fs::path root = fs::canonical(folder.path());
  for (int i = 0; i < 200; ++i) fs::create_directories(root / nolvara::testing::u8("История") / std::to_string(i));
  fs::create_directories(root / nolvara::testing::u8("Дни/sub/deeper"));
  const int before = inotifyWatchCount();
  auto watcher = nolvara::startChangeWatcher(root, "t", [](auto&, auto&) {});
  ASSERT_NE(watcher, nullptr);
  // The root, "История" and "Дни": nothing deeper can name an entry file.
  EXPECT_EQ(inotifyWatchCount() - before, 3);
}

TEST(WatchingStart, AFolderThatCannotBeWatchedGivesNoWatcher) {
  TempFolder folder;
  EXPECT_EQ(nolvara::startChangeWatcher(folder / "missing", "t", [](auto&, auto&) {}), nullptr);
  writeFile(folder / "file", "x");
  EXPECT_EQ(nolvara::startChangeWatcher(folder / "file", "t", [](auto&, auto&) {}), nullptr);
}

TEST(WatchingOverflow, ABurstThatOverflowsTheQueueGivesOneEmptyListEvent) {
  TempFolder folder;
  const fs::path root = fs::canonical(folder.path());
  fs::create_directories(root / nolvara::testing::u8("Дни"));
  fs::create_directories(root / nolvara::testing::u8("Вложения"));

  // The sink holds the watcher's thread on the first event, so the kernel queue fills up.
  std::mutex mutex;
  std::condition_variable cv;
  bool held = false, release = false;
  EventLog log;
  auto watcher = nolvara::startChangeWatcher(root, "tok", [&](const std::string& t, const Paths& p) {
    std::unique_lock lock(mutex);
    if (!held) {
      held = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
    log.add(t, p);
  });
  ASSERT_NE(watcher, nullptr);
  writeFile(root / nolvara::testing::u8("Дни/first.md"), "x");
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return held; });
  }

  long limit = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  // Alternate two files: the kernel merges an event equal to the one queued just before.
  {
    // Windows watches the kind folders only: there the burst goes into one (names the
    // filter skips).
    const std::string burst = nolvara::testing::kWindows ? "Дни" : "Вложения";
    std::ofstream a(root / nolvara::testing::u8(burst + "/a.bin")), b(root / nolvara::testing::u8(burst + "/b.bin"));
    for (long i = 0; i <= limit; ++i) {
      auto& out = (i % 2 == 0) ? a : b;
      out << 'x';
      out.flush();
    }
  }
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();

  // Once the overflow is reported the kernel queue has been read up to it, so a later
  // change is queued again; everything up to that change holds one empty list only.
  auto events = log.takeThroughEmptyList();
  writeFile(root / nolvara::testing::u8("Дни/after.md"), "x");
  for (auto& e : log.takeThrough("Дни/after.md")) events.push_back(std::move(e));
  int emptyLists = 0;
  for (const auto& e : events) {
    if (e.paths.empty()) ++emptyLists;
  }
  EXPECT_EQ(emptyLists, 1);
  watcher->stop();
}

}  // namespace

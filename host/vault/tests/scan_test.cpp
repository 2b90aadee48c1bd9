// The scan and the body of `changed`.

#include "test_util.hpp"

namespace nolvara::vault::testing {
namespace {

// Checks which files `scan` and `changed` return, in what order and with which failure text, by
// laying out real files in a temporary root and comparing the answers. A test starts with an empty
// root from TempJournal and fills it before the call. `scan` finds files by walking the kind
// folders, while `changed` is handed their names, so the two treat the same oddity differently: a
// linked file or a folder named like an entry is passed over by a scan but fails a `changed`
// request that names it.
class Scan : public TempJournal {};

std::vector<std::string> pathsOf(const std::vector<FileRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.path);
  return out;
}

TEST_F(Scan, EmptyJournal) {
  // None of the kind folders exists here, so a missing one has to count as empty and not as a
  // failure.
  auto records = scan(root());
  ASSERT_TRUE(records.ok()) << records.failure();
  EXPECT_TRUE(records->empty());
  // Opening creates no folder.
  EXPECT_TRUE(names("").empty());
}

TEST_F(Scan, FolderOrderAndRecords) {
  // The files are made in another order than the expected one, so the order of the answer must
  // come from the kind folder list. One file per folder keeps the listing order within a folder
  // out of the comparison.
  put("Цели/g.md", "goal");
  put("Дела/t.md", "task");
  put("Дни/2026-12-17.md", "day");
  put("Годы/2026.md", "year");
  put("Сезоны/Начало.md", "season");
  put("Недели/2026-12-14.md", "week");
  put("Заметки/n.md", "note");
  put("Проекты/p.md", "project");
  put("journal.json", "\"x\"");
  put("Прочее/x.md", "ignored");
  auto records = scan(root());
  ASSERT_TRUE(records.ok()) << records.failure();
  EXPECT_EQ(pathsOf(*records),
            (std::vector<std::string>{"Дни/2026-12-17.md", "Дела/t.md", "Проекты/p.md", "Заметки/n.md",
                                      "Недели/2026-12-14.md", "Сезоны/Начало.md", "Годы/2026.md", "Цели/g.md"}));
  EXPECT_EQ((*records)[0].text, "day");
  EXPECT_EQ((*records)[0].hash, contentHash("day"));
}

TEST_F(Scan, SkipsWhatIsNoEntryFile) {
  // The ending is matched with its case and must close the name, so a.MD and a.md.txt both drop
  // out.
  put("Дни/a.MD", "x");
  put("Дни/a.md.txt", "x");
  fs::create_directories(at("Дни/b.md"));
  put("Дни/.tmpAb12Cd", "x");
  put("Дни/sub/c.md", "x");
  // A name that is nothing but the ending still counts as an entry.
  put("Дни/.md", "dot");
  put("Дела/цель.md", "target");
  // The link points at a real entry beside it; following it would return the same text a second
  // time.
  NOLVARA_LINK_OR_SKIP(at("Дела/цель.md"), at("Дела/ссылка.md"), false);
  auto records = scan(root());
  ASSERT_TRUE(records.ok()) << records.failure();
  EXPECT_EQ(pathsOf(*records), (std::vector<std::string>{"Дни/.md", "Дела/цель.md"}));
}

TEST_F(Scan, KindFolderThatIsALink) {
  fs::create_directory(at("elsewhere"));
  NOLVARA_LINK_OR_SKIP(at("elsewhere"), at("Проекты"), true);
  // A linked kind folder ends the whole scan, even with an empty target, whereas a linked file is
  // just skipped.
  EXPECT_EQ(scan(root()).failure(), "link");
}

TEST_F(Scan, KindFolderThatIsAFile) {
  put("Дела", "not a folder");
  // The expected text is built from the error code, because the wording differs between systems.
  EXPECT_EQ(scan(root()).failure(), osText(os::kNotAFolder));
}

TEST_F(Scan, TextStaysAsStored) {
  // Line endings, the byte order mark and trailing blanks must survive: the hash covers the stored
  // bytes, so tidied text would no longer agree with it.
  std::string crlf = "---\r\nnolvara: 1\r\n---\r\nline\r\n";
  std::string bom = "\xEF\xBB\xBFтекст  \n\n";
  put("Дни/crlf.md", crlf);
  put("Заметки/bom.md", bom);
  auto records = scan(root());
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].text, crlf);
  EXPECT_EQ((*records)[0].hash, contentHash(crlf));
  EXPECT_EQ((*records)[1].text, bom);
}

TEST_F(Scan, NotUtf8) {
  put("Дни/ok.md", "ok");
  // 0xCF opens a two-byte sequence that 0xF0 cannot continue. This one file fails the scan,
  // although ok.md was readable.
  put("Заметки/1251.md", "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(scan(root()).failure(), "stream did not contain valid UTF-8");
}

TEST_F(Scan, NamesThatBreakTheRules) {
  // A C1 control character, and a reserved device name (Windows itself refuses to make one).
  std::vector<std::string> bad = {"Дела/x\xC2\x85y.md"};
  if (!nolvara::testing::kWindows) bad.push_back("Дела/con.md");
  for (const auto& name : bad) {
    put(name, "x");
    EXPECT_EQ(scan(root()).failure(), "path") << name;
    // Without this the next round would fail on the earlier name and prove nothing about its own.
    fs::remove(at(name));
  }
}

TEST_F(Scan, NameThatIsNotUnicodeEvenWithoutMdEnding) {
  put("Дни/a.md", "x");
  // The .txt ending would get this file skipped, so the failure shows that the name is judged
  // before its ending.
  put("Недели/\xFF\xFE.txt", "x");
  NOLVARA_SKIP_WHEN_NOT_STORED("Недели/\xFF\xFE.txt");
  EXPECT_EQ(scan(root()).failure(), "path");
}

TEST_F(Scan, ReportsTheFailureTheSequentialScanMeetsFirst) {
  // Many good files so that several threads read; the bad files sit in later folders.
  for (int i = 0; i < 400; ++i) put("Дни/" + std::to_string(i) + ".md", "day " + std::to_string(i));
  put("Дела/broken.md", "\xFF");
  // Windows cannot hold a file named aux.md; a C1 control character breaks the rules there.
  const std::string badName = nolvara::testing::kWindows ? "Проекты/x\xC2\x85.md" : "Проекты/aux.md";
  put(badName, "x");
  // "Дела" comes before "Проекты", so the broken text must win over the bad name at every thread
  // count, whichever problem a thread happens to notice first.
  for (unsigned threads : {1u, 2u, 8u})
    EXPECT_EQ(scan(root(), {threads}).failure(), "stream did not contain valid UTF-8") << threads;
  fs::remove(at("Дела/broken.md"));
  for (unsigned threads : {1u, 8u}) EXPECT_EQ(scan(root(), {threads}).failure(), "path");
  // A listing failure later on loses to a file failure earlier.
  fs::remove(at(badName));
  put("Годы", "file");
  put("Дела/broken.md", "\xFF");
  EXPECT_EQ(scan(root(), {8}).failure(), "stream did not contain valid UTF-8");
  fs::remove(at("Дела/broken.md"));
  EXPECT_EQ(scan(root(), {8}).failure(), osText(os::kNotAFolder));
}

TEST_F(Scan, ParallelScanEqualsSequential) {
  // Sizes run from 0 to 299 * 7 = 2093 bytes, so threads can finish out of step; records placed by
  // finishing order could then differ from the single-thread answer.
  for (int i = 0; i < 300; ++i) put("Дела/" + std::to_string(i) + ".md", std::string(static_cast<std::size_t>(i * 7), 'x'));
  for (int i = 0; i < 150; ++i) put("Заметки/" + std::to_string(i) + ".md", "Заметка " + std::to_string(i));
  auto one = scan(root(), {1});
  auto many = scan(root(), {8});
  ASSERT_TRUE(one.ok());
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(*one, *many);
  EXPECT_EQ(one->size(), 450u);
  // Within a folder the listing order is kept, not sorted.
  std::vector<std::string> listed;
  platform::listFolder(at("Дела"), [&](const platform::DirEntry& e) {
    listed.push_back("Дела/" + std::string(e.name));
    return done();
  }).ok();
  std::vector<std::string> got = pathsOf(*one);
  // "Дела" precedes "Заметки" in folder order, so the first 300 of the 450 records are exactly its
  // files.
  got.resize(300);
  EXPECT_EQ(got, listed);
}

class Changed : public TempJournal {};

TEST_F(Changed, RefusesPathsThatAreNoEntryPaths) {
  // None of these files exists, yet the answer is a failure and not an empty list: the path is
  // judged before the file is looked for.
  for (std::string bad : {"Дни/a.MD", "История/x.md", "journal.json", "Дни/../x.md", "/Дни/x.md"})
    EXPECT_EQ(changed(root(), {bad}).failure(), "path") << bad;
}

TEST_F(Changed, MissingFilesAreLeftOutAndRepeatsAnsweredTwice) {
  put("Дни/a.md", "A");
  put("Дела/b.md", "B");
  // Five paths, two of them without a file, leave three records: b, a and b again. "Цели" is
  // missing as a folder too, which counts the same as a missing file.
  auto records = changed(root(), {"Дела/b.md", "Дни/gone.md", "Дни/a.md", "Дела/b.md", "Цели/none.md"});
  ASSERT_TRUE(records.ok()) << records.failure();
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0], (FileRecord{"Дела/b.md", "B", contentHash("B")}));
  EXPECT_EQ((*records)[1].path, "Дни/a.md");
  EXPECT_EQ((*records)[0], (*records)[2]);
}

TEST_F(Changed, FailuresEndTheCommand) {
  put("Дни/bad.md", "\xC3\x28");
  EXPECT_EQ(changed(root(), {"Дни/bad.md"}).failure(), "stream did not contain valid UTF-8");
  fs::create_directories(at("Дни/folder.md"));
  EXPECT_EQ(changed(root(), {"Дни/folder.md"}).failure(), osText(os::kIsAFolder));
  put("Дела/x.md", "x");
  NOLVARA_LINK_OR_SKIP(at("Дела/x.md"), at("Дела/link.md"), false);
  // The first path is readable, but no partial answer comes back: one link fails the whole
  // request.
  EXPECT_EQ(changed(root(), {"Дела/x.md", "Дела/link.md"}).failure(), "link");
}

// A named pipe under an entry name (made by another program, reported by the watcher) must
// not hold the journal lock forever while `changed` waits for a writer that never comes; it
// is refused as no regular file, naming the file.
TEST_F(Changed, NamedPipeUnderAnEntryNameDoesNotBlock) {
  NOLVARA_NEEDS_NAMED_PIPES();
  makeNamedPipe(at("Дни/pipe.md"));
  put("Дни/a.md", "A");
  // Starts as a failure with its own text, so an answer that was never assigned cannot pass the
  // comparison below.
  Result<std::vector<FileRecord>> answer = fail("not run");
  // The lambda fills `answer` on another thread. The helper returns only once that thread has
  // finished, so reading it afterwards is no race.
  EXPECT_TRUE(returnsDespiteANamedPipe(at("Дни/pipe.md"), [&] { answer = changed(root(), {"Дни/pipe.md", "Дни/a.md"}); }));
  EXPECT_EQ(answer.failure(), "not a regular file: Дни/pipe.md");
  // The pipe fails only the request that names it; the plain file beside it can still be read.
  auto alone = changed(root(), {"Дни/a.md"});
  ASSERT_TRUE(alone.ok()) << alone.failure();
  EXPECT_EQ((*alone)[0], (FileRecord{"Дни/a.md", "A", contentHash("A")}));
  // The load skips it as no plain file.
  auto loaded = scan(root());
  ASSERT_TRUE(loaded.ok()) << loaded.failure();
  EXPECT_EQ(loaded->size(), 1u);
}

TEST_F(Changed, EmptyRequest) {
  auto records = changed(root(), {});
  ASSERT_TRUE(records.ok());
  EXPECT_TRUE(records->empty());
}

}  // namespace
}  // namespace nolvara::vault::testing

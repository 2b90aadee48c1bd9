// Version files and the body of `history`.

#include "test_util.hpp"

#include <atomic>
#include <regex>

namespace nolvara::vault::testing {
namespace {

// Replaces entries through write, or places files directly in the version folder, and checks what
// history lists afterwards. Each save passes on the hash answered by the previous one, since a
// replacement must name the text it replaces. A version holds the replaced text, so the current
// text of an entry is not in its history. Tests that depend on the time stamp install their own
// version clock and take it out again before they check results.
class History : public TempJournal {
 protected:
  // Saves the text over the entry, answering the new hash.
  std::string save(const std::string& path, const std::string& text, std::optional<std::string> hash) {
    auto answer = write(root(), {WriteRecord{path, text, hash}});
    EXPECT_TRUE(answer.ok()) << answer.failure();
    // EXPECT does not end the test, so a failed answer must not be indexed here.
    return answer.ok() ? (*answer)[0].hash : std::string();
  }
};

// The first save replaces nothing, so three saves leave two versions, v1 and v2, while v3 is the
// entry itself.
TEST_F(History, ThreeSavesKeepTwoVersionsNewestFirst) {
  std::string v1 = entryText(kUidA, "one"), v2 = entryText(kUidA, "two"), v3 = entryText(kUidA, "three");
  std::string h = save("Дела/a.md", v1, std::nullopt);
  h = save("Дела/a.md", v2, h);
  save("Дела/a.md", v3, h);
  auto records = history(root(), kUidA);
  ASSERT_TRUE(records.ok()) << records.failure();
  ASSERT_EQ(records->size(), 2u);
  // Thirteen digits of milliseconds, then a lower-case random UUID: the 4 marks its version and
  // one of 8, 9, a or b its variant.
  std::regex name(R"(^\d{13}-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.md$)");
  for (const auto& r : *records) EXPECT_TRUE(std::regex_match(r.path, name)) << r.path;
  // Newest first: the text replaced last comes first (names sort by time, then by the random part).
  std::set<std::string> texts{(*records)[0].text, (*records)[1].text};
  // Compared as a set because both replacements may fall in one millisecond, and then the random
  // part decides which comes first.
  EXPECT_EQ(texts, (std::set<std::string>{v1, v2}));
  EXPECT_GE((*records)[0].path, (*records)[1].path);
  EXPECT_EQ((*records)[0].hash, contentHash((*records)[0].text));
}

// A version clock that moves on by one millisecond at every reading.
std::atomic<long long> gTickingClock{0};
// fetch_add answers the value before the addition, so the first reading is exactly the start
// value.
long long tickingClock() { return gTickingClock.fetch_add(1); }

// With a different stamp for each version the order is certain and can be checked text by text:
// saving 0, 1, 2, 3 keeps 2, 1, 0, and 3 stays in the entry.
TEST_F(History, NewestFirstAcrossMilliseconds) {
  gTickingClock = 1766061296000LL;
  setVersionClock(tickingClock);
  std::string h = save("Дела/a.md", entryText(kUidA, "0"), std::nullopt);
  for (int i = 1; i <= 3; ++i) h = save("Дела/a.md", entryText(kUidA, std::to_string(i)), h);
  // Taken out before the ASSERT lines, which return early and would leave this clock to later
  // tests.
  setVersionClock(nullptr);
  auto records = history(root(), kUidA);
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].text, entryText(kUidA, "2"));
  EXPECT_EQ((*records)[1].text, entryText(kUidA, "1"));
  EXPECT_EQ((*records)[2].text, entryText(kUidA, "0"));
}

TEST_F(History, LowerCaseUidFindsTheUpperCaseFolder) {
  std::string h = save("Заметки/n.md", entryText(kUidA, "1"), std::nullopt);
  save("Заметки/n.md", entryText(kUidA, "2"), h);
  EXPECT_EQ(versions(upper(kUidA)).size(), 1u);
  EXPECT_EQ(history(root(), kUidA)->size(), 1u);
  EXPECT_EQ(history(root(), upper(kUidA))->size(), 1u);
  // The uid may also come without hyphens; all three spellings lead to the same upper-case folder.
  EXPECT_EQ(history(root(), "8c3f6b2e4d1a4e2b9f001a2b3c4d5e6f")->size(), 1u);
}

// An entry without versions is an empty list and no failure, even when a plain file stands where
// its folder would be.
TEST_F(History, NeverReplacedOrNoFolder) {
  save("Дела/a.md", entryText(kUidA), std::nullopt);
  auto records = history(root(), kUidA);
  ASSERT_TRUE(records.ok());
  EXPECT_TRUE(records->empty());
  put("История/" + upper(kUidB), "a file, not a folder");
  EXPECT_TRUE(history(root(), kUidB)->empty());
}

// The extension is compared with its case, so .MD is left out. A record's path is the bare file
// name, without the folder.
TEST_F(History, OnlyMdFilesAreListed) {
  std::string folder = "История/" + upper(kUidA) + "/";
  const std::string v = entryText(kUidA, "v");
  put(folder + "1700000000000-x.md", v);
  put(folder + "notes.txt", v);
  put(folder + "1700000000001-y.MD", v);
  auto records = history(root(), kUidA);
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0], (FileRecord{"1700000000000-x.md", v, contentHash(v)}));
}

// Only whole versions of this entry are offered: an empty or cut-off file under a version name
// (left by a crash of an older build), another entry's text, or something that is no file.
TEST_F(History, SkipsWhatIsNoWholeVersionOfTheEntry) {
  std::string folder = "История/" + upper(kUidA) + "/";
  const std::string whole = entryText(kUidA, "whole");
  put(folder + "1700000000005-whole.md", whole);
  put(folder + "1700000000004-empty.md", "");
  // Twenty bytes are too few to hold the uid, so this text cannot be matched to the entry.
  put(folder + "1700000000003-cut.md", whole.substr(0, 20));
  put(folder + "1700000000002-other.md", entryText(kUidB));
  put(folder + "1700000000001-bytes.md", "ÿþ");
  fs::create_directories(at(folder + "1700000000000-folder.md"));
  // Opening a pipe for reading normally waits for a writer, so it has to be recognised as no
  // regular file before that.
  if (!nolvara::testing::kWindows) makeNamedPipe(at(folder + "1699999999999-pipe.md"));
  auto records = history(root(), kUidA);
  ASSERT_TRUE(records.ok()) << records.failure();
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0], (FileRecord{"1700000000005-whole.md", whole, contentHash(whole)}));
}

// Names are compared as text and not as numbers: 999 comes before 1000 because 9 is greater than
// 1, and the dot sorts below the letters. Stamps of equal length, such as today's thirteen digits,
// still sort by time.
TEST_F(History, SortIsDescendingByteOrder) {
  std::string folder = "История/" + upper(kUidA) + "/";
  for (std::string n : {"999-a.md", "1000-a.md", "1000-b.md", "1000-.md"}) put(folder + n, entryText(kUidA, n));
  auto records = history(root(), kUidA);
  ASSERT_TRUE(records.ok());
  std::vector<std::string> order;
  for (auto& r : *records) order.push_back(r.path);
  EXPECT_EQ(order, (std::vector<std::string>{"999-a.md", "1000-b.md", "1000-a.md", "1000-.md"}));
}

TEST_F(History, Failures) {
  EXPECT_EQ(history(root(), "not-a-uid").failure(),
            "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `n` at 1");
  EXPECT_EQ(history(root(), "0000-1111").failure(), "invalid group count: expected 5, found 2");
  std::string folder = "История/" + upper(kUidA) + "/";
  put(folder + "bad:name.md", "x");
  // The name is checked before the content: this text would merely be skipped, but a colon in the
  // name fails the whole listing.
  EXPECT_EQ(history(root(), kUidA).failure(), "path");
  fs::remove(at(folder + "bad:name.md"));
  fs::create_directory(at("elsewhere"));
  // The real folder has to go so that a link can take its name; history refuses the link instead
  // of following it.
  fs::remove_all(at("История"));
  NOLVARA_LINK_OR_SKIP(at("elsewhere"), at("История"), true);
  EXPECT_EQ(history(root(), kUidA).failure(), "link");
}

// `history` runs on the window's thread: a named pipe among the versions must not stop it.
TEST_F(History, NamedPipeAmongTheVersionsDoesNotBlock) {
  const std::string pipe = "История/" + upper(kUidA) + "/1-pipe.md";
  NOLVARA_NEEDS_NAMED_PIPES();
  makeNamedPipe(at(pipe));
  Result<std::vector<FileRecord>> answer = fail("not run");
  // Only the return is checked; what history answers is left open here.
  EXPECT_TRUE(returnsDespiteANamedPipe(at(pipe), [&] { answer = history(root(), kUidA); }));
}

TEST_F(History, NameThatIsNotUnicodeIsReadUnderItsLossyName) {
  std::string folder = "История/" + upper(kUidA) + "/";
  // The byte FF never occurs in UTF-8, and some file systems refuse such a name, hence the skip
  // below.
  put(folder + "1-\xFF.md", entryText(kUidA));
  NOLVARA_SKIP_WHEN_NOT_STORED(folder + "1-\xFF.md");
  // The lossy name names no file.
  EXPECT_EQ(history(root(), kUidA).failure(), osText(os::kNotFound));
}

// The clock stands still, so both names share the stamp and only the random part keeps the second
// version from landing on the first.
TEST_F(History, TwoReplacementsInOneMillisecondKeepBothVersions) {
  setVersionClock([] { return 1766061296123LL; });
  std::string h = save("Дела/a.md", entryText(kUidA, "0"), std::nullopt);
  h = save("Дела/a.md", entryText(kUidA, "1"), h);
  save("Дела/a.md", entryText(kUidA, "2"), h);
  setVersionClock(nullptr);
  auto kept = versions(upper(kUidA));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].substr(0, 14), "1766061296123-");
  EXPECT_EQ(kept[1].substr(0, 14), "1766061296123-");
  EXPECT_NE(kept[0], kept[1]);
  EXPECT_EQ(history(root(), kUidA)->size(), 2u);
}

// A negative time is raised to 0 and written without padding, so the name starts with a single
// digit.
TEST_F(History, ClockBefore1970StampsZero) {
  setVersionClock([] { return -5LL; });
  ASSERT_TRUE(saveVersion(root(), *platform::Uuid::parse(kUidA), "v").ok());
  setVersionClock(nullptr);
  auto kept = versions(upper(kUidA));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].substr(0, 2), "0-");
}

// CRLF line ends and a quoted uid must survive unchanged, and history must still recognise the
// header as this entry's.
TEST_F(History, VersionKeepsTheReplacedBytesExactly) {
  std::string old = "---\r\nnolvara: 1\r\nuid: \"" + kUidA + "\"\r\n---\r\nтекст\r\n";
  put("Дни/d.md", old);
  save("Дни/d.md", entryText(kUidA), contentHash(old));
  auto records = history(root(), kUidA);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].text, old);
}

}  // namespace
}  // namespace nolvara::vault::testing

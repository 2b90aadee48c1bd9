// The storage commands through the command layer, and the commands that hand something to
// the shell: show, link and pick.

#include "outside_addresses.hpp"
#include "test_support.hpp"

#include <atomic>
#include <regex>
#include <thread>

using nlohmann::json;
using namespace nolvara::test;

namespace {

// Runs the storage and shell commands on a journal that is opened afresh for each test, and
// compares their JSON answers with the files on disk and with what FakeShell was asked to open.
// The token from that opening goes into the commands that work on the journal, and the hash
// returned by one write goes into the next write of the same file. The last test runs writes and
// loads from several threads through one command layer.
constexpr const char* kApp = "app.test.desktop";
constexpr const char* kUid = "0D6F2A4E-8B1C-4F3A-9E2D-5C7B8A9F0E1D";

// The members are declared in the order they depend on each other: `root` is built from `place`,
// and `layer` is built on `shell` after `home` has redirected the data folder.
class OpenJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must exist first, since "open" fails on a missing one.
    std::filesystem::create_directories(root);
    shell.dialogAnswers.push_back(utf8(root));
    token = ok(layer, "choose", json{{"mode", "open"}})["token"];
  }

  DataHome home;
  TempFolder place;
  std::filesystem::path root = place / "journal";
  FakeShell shell;
  nolvara::CommandLayer layer{shell, kApp};
  std::string token;
};

TEST_F(OpenJournal, WriteChangedAndHistoryRoundTrip) {
  const std::string v1 = entryText(kUid, "one\n");
  const json written = ok(layer, "write", json{{"token", token},
                                               {"files", json::array({{{"path", "Дела/x.md"}, {"text", v1}}})}});
  ASSERT_EQ(written.size(), 1u);
  // The hash identifies the text just written. The next write has to present it to be allowed to
  // replace the file.
  const std::string hash1 = written[0]["hash"];
  EXPECT_EQ(readFile(root / nolvara::testing::u8("Дела/x.md")), v1);

  // The uid in lower case replaces the upper-case one; the replaced text becomes a version.
  std::string lower = kUid;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string v2 = entryText(lower, "two\n");
  const json second = ok(layer, "write", json{{"token", token},
                                              {"files", json::array({{{"path", "Дела/x.md"}, {"text", v2}, {"hash", hash1}}})}});
  const json history = ok(layer, "history", json{{"token", token}, {"id", lower}});
  // Only the replaced text is a version; the current one, v2, is not listed. It is found by the
  // lower-case id although v1 carries the upper-case uid.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["text"], v1);
  EXPECT_EQ(history[0]["hash"], hash1);

  const json changed = ok(layer, "changed", json{{"token", token},
                                                 {"paths", json::array({"Дела/x.md", "Дела/gone.md", "Дела/x.md"})}});
  // Three paths were asked for and two records come back: the missing file is left out without an
  // error, and the repeated path is answered twice.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0], second[0]);
  EXPECT_EQ(changed[1], second[0]);

  // A stale hash is a conflict, and the file keeps its content.
  EXPECT_EQ(failure(layer, "write", json{{"token", token},
                                         {"files", json::array({{{"path", "Дела/x.md"}, {"text", v1}, {"hash", hash1}}})}}),
            "conflict Дела/x.md");
  EXPECT_EQ(readFile(root / nolvara::testing::u8("Дела/x.md")), v2);
  EXPECT_EQ(failure(layer, "changed", json{{"token", token}, {"paths", json::array({"/Дни/x.md"})}}), "path");
}

TEST_F(OpenJournal, ShowOpensTheJournalOrItsAttachmentsFolder) {
  EXPECT_EQ(failure(layer, "show", json{{"token", token}, {"attachments", true}}), "path");
  EXPECT_FALSE(std::filesystem::exists(root / nolvara::testing::u8("Вложения")));  // never created by show
  EXPECT_TRUE(shell.opened.empty());

  EXPECT_TRUE(ok(layer, "show", json{{"token", token}, {"attachments", false}}).is_null());
  std::filesystem::create_directories(root / nolvara::testing::u8("Вложения"));
  EXPECT_TRUE(ok(layer, "show", json{{"token", token}, {"attachments", true}}).is_null());
  // The opened paths are canonical, so the expected ones must be too: the temporary folder may
  // itself be reached through a link.
  const auto canonical = std::filesystem::canonical(root);
  EXPECT_EQ(shell.opened, (std::vector<std::string>{utf8(canonical), utf8(canonical / nolvara::testing::u8("Вложения"))}));
  // The file manager gets the usual form, never Windows' extended-length \\?\ prefix.
  for (const auto& opened : shell.opened) EXPECT_EQ(opened.find("\\\\?\\"), std::string::npos) << opened;

  // A failure the opener returns, unlike one it throws, does not break the lock: the next command
  // still gets as far as comparing its token and answers "changed".
  shell.openerFailure = "no file manager";
  EXPECT_EQ(failure(layer, "show", json{{"token", token}, {"attachments", false}}), "no file manager");
  EXPECT_EQ(failure(layer, "show", json{{"token", "x"}, {"attachments", false}}), "changed");
}

TEST_F(OpenJournal, LinkOpensOneOfFiveAddresses) {
  EXPECT_TRUE(ok(layer, "link", json{{"index", 0}}).is_null());
  EXPECT_TRUE(ok(layer, "link", json{{"index", 4}}).is_null());
  EXPECT_EQ(shell.opened, (std::vector<std::string>{std::string(nolvara::kOutsideAddresses[0]),
                                                    std::string(nolvara::kOutsideAddresses[4])}));
  // 5 is the first index past the end. The other is the largest unsigned 64-bit value, which would
  // turn into -1 if it were narrowed to a signed type.
  for (const json index : {json(5), json(18446744073709551615ull)}) {
    EXPECT_EQ(failure(layer, "link", json{{"index", index}}), "link") << index;
  }
  EXPECT_EQ(shell.opened.size(), 2u);
  // The essay is a page of the product's own site, like the site itself.
  EXPECT_TRUE(nolvara::kOutsideAddresses[4].starts_with(nolvara::kOutsideAddresses[0])) << nolvara::kOutsideAddresses[4];
}

TEST_F(OpenJournal, PickAsNoteOrAttachment) {
  const auto outside = place / "outside";
  writeFile(outside / "Idea.MD", "# idea\n");
  // Windows names cannot hold ':' or tabs: there the attachment's name needs no sanitising.
  const std::string attachment = nolvara::testing::kWindows ? "a b.pdf" : "a:b\tc.pdf";
  // Both the colon and the tab become an underscore, so `a:b<tab>c.pdf` is stored as `a_b_c.pdf`.
  // The dot is escaped because this text goes into a regular expression.
  const std::string storedName = nolvara::testing::kWindows ? "a b\\.pdf" : "a_b_c\\.pdf";
  writeFile(outside / attachment, "%PDF");

  shell.dialogAnswers.push_back(utf8(outside / "Idea.MD"));
  // A note needs no journal: the token is not looked at.
  EXPECT_EQ(ok(layer, "pick", json{{"token", "stale"}, {"note", true}}), json::array({"Idea.MD", "# idea\n"}));
  EXPECT_TRUE(shell.lastPickWasMarkdown);

  shell.dialogAnswers.push_back(utf8(outside / attachment));
  const json attached = ok(layer, "pick", json{{"token", token}, {"note", false}});
  EXPECT_FALSE(shell.lastPickWasMarkdown);
  ASSERT_EQ(attached.size(), 2u);
  // The answer pairs the name as picked with the name as stored, which has ten hex digits and a
  // hyphen in front.
  EXPECT_EQ(attached[0], attachment);
  const std::string stored = attached[1];
  EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9a-f]{10}-" + storedName))) << stored;
  EXPECT_EQ(readFile(root / nolvara::testing::u8("Вложения") / stored), "%PDF");

  // Cancelled: nothing happens. Closed meanwhile: refused once the dialog is answered.
  shell.dialogAnswers.push_back(std::nullopt);
  EXPECT_TRUE(ok(layer, "pick", json{{"token", token}, {"note", false}}).is_null());
  EXPECT_TRUE(ok(layer, "choose", json{{"mode", "close"}}).is_null());
  shell.dialogAnswers.push_back(utf8(outside / "Idea.MD"));
  EXPECT_EQ(failure(layer, "pick", json{{"token", token}, {"note", false}}), "closed");
}

TEST_F(OpenJournal, StorageCommandsNeverOverlap) {
  // Many writers and readers at once through the one lock: every write lands, and every
  // load sees whole files only.
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // 36 characters and the closing zero. The number is padded to twelve digits, so thread 3
      // gets a uid ending in 000000000003.
      char uid[37];
      std::snprintf(uid, sizeof uid, "0d6f2a4e-8b1c-4f3a-9e2d-%012d", t);
      const std::string path = "Дела/" + std::to_string(t) + ".md";
      // Empty in the first round, when the file does not exist yet. After that each write carries
      // the hash of the one before, or it would be a conflict. Every thread keeps to its own file
      // and uid, so the threads cannot make each other's hashes stale.
      std::optional<std::string> hash;
      for (int round = 0; round < 20; ++round) {
        json file{{"path", path}, {"text", entryText(uid, std::to_string(round) + "\n")}};
        if (hash) file["hash"] = *hash;
        const auto r = layer.run("write", json{{"token", token}, {"files", json::array({file})}});
        if (!r.ok) {
          ++failures;
          // Without a new hash the later rounds could not succeed, so the thread stops after
          // counting one failure.
          return;
        }
        hash = json::parse(r.json)[0]["hash"].get<std::string>();
        if (!layer.run("load", json{{"token", token}}).ok) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // One file per thread, however many rounds rewrote it: 8 threads of 20 rounds make 160 writes
  // but leave 8 records.
  EXPECT_EQ(ok(layer, "load", json{{"token", token}}).size(), static_cast<std::size_t>(kThreads));
}

}  // namespace

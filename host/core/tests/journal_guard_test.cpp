// The journal guard in front of every command that takes a token, and the write records
// without a hash, on real folders.

#include "test_support.hpp"
#include "vault.hpp"

#include <functional>

using nlohmann::json;
using namespace nolvara::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kApp = "app.test.desktop";
constexpr const char* kUid = "0d6f2a4e-8b1c-4f3a-9e2d-5c7b8a9f0e1d";
constexpr const char* kNewUid = "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

class JournalGuard : public ::testing::Test {
 protected:
  DataHome home;
  TempFolder place;
  FakeShell shell;
  nolvara::CommandLayer layer{shell, kApp};
  const fs::path folder = place / "j";

  void SetUp() override {
    writeFile(folder / nolvara::testing::u8("Дела/a.md"), entryText(kUid, "one\n"));
    writeFile(folder / nolvara::testing::u8(kCopy), entryText(kUid, "two\n"));
    writeFile(place / "outside.txt", "attached");
  }
  static constexpr const char* kCopy = "Дела/a.sync-conflict-20261218-153012-ABCDEFG.md";

  std::string open(nolvara::CommandLayer& on, FakeShell& its, const fs::path& path) {
    its.dialogAnswers.push_back(utf8(path));
    const json answer = ok(on, "choose", json{{"mode", "open"}});
    return answer.is_null() ? std::string() : answer["token"].get<std::string>();
  }

  // Every command that works on the journal folder, with arguments that succeed under a
  // good token: a new file to write, the file dialog answered with a file to attach.
  struct Command {
    const char* name;
    json args;
  };
  std::vector<Command> commands(const std::string& token) {
    shell.dialogAnswers.clear();
    return {
        {"load", json{{"token", token}}},
        {"changed", json{{"token", token}, {"paths", json::array({"Дела/a.md"})}}},
        {"write", json{{"token", token},
                       {"files", json::array({json{{"path", "Дела/b.md"},
                                                   {"text", entryText(kNewUid)},
                                                   {"hash", nullptr}}})}}},
        {"history", json{{"token", token}, {"id", kUid}}},
        {"show", json{{"token", token}, {"attachments", false}}},
        {"pick", json{{"token", token}, {"note", false}}},
        {"settle", json{{"token", token},
                        {"path", kCopy},
                        {"hash", nolvara::vault::contentHash(entryText(kUid, "two\n"))},
                        {"own", "Дела/a.md"}}},
    };
  }
  void run(const Command& c, bool expectOk) {
    if (std::string(c.name) == "pick") shell.dialogAnswers.push_back(utf8(place / "outside.txt"));
    if (expectOk) {
      ok(layer, c.name, c.args);
    } else {
      EXPECT_EQ(failure(layer, c.name, c.args), "changed") << c.name;
    }
  }

  // Nothing of what the refused commands would have done happened in `root`.
  static void expectUntouched(const fs::path& root) {
    EXPECT_FALSE(fs::exists(root / nolvara::testing::u8("Дела/b.md"))) << root;
    EXPECT_FALSE(fs::exists(root / nolvara::testing::u8("Вложения"))) << root;
    EXPECT_FALSE(fs::exists(root / nolvara::testing::u8("История"))) << root;
  }
};

TEST_F(JournalGuard, EveryGuardedCommandRefusesATokenOrFolderThatIsNotTheOpenJournals) {
  struct Case {
    const char* what;
    // Prepares the journal and answers the token the commands then carry.
    std::function<std::string()> prepare;
    // Undoes what `prepare` did to the folder, so the good token works again.
    std::function<void()> restore;
  };
  std::string current;
  FakeShell otherShell;
  nolvara::CommandLayer other{otherShell, "app.test.other"};
  const std::vector<Case> cases = {
      {"stale token",
       [&] {
         const std::string stale = open(layer, shell, folder);
         current = open(layer, shell, folder);
         return stale;
       },
       [] {}},
      {"another journal's token",
       [&] {
         current = open(layer, shell, folder);
         fs::create_directories(place / "k");
         return open(other, otherShell, place / "k");
       },
       [] {}},
      {"folder swapped under the path",
       [&] {
         current = open(layer, shell, folder);
         fs::rename(folder, place / "moved");
         fs::create_directories(folder / nolvara::testing::u8("Дела"));
         writeFile(folder / nolvara::testing::u8("Дела/a.md"), entryText(kUid, "one\n"));
         return current;
       },
       [&] {
         expectUntouched(folder);
         fs::remove_all(folder);
         fs::rename(place / "moved", folder);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string token = c.prepare();
    ASSERT_FALSE(token.empty());
    for (const auto& command : commands(token)) run(command, false);
    EXPECT_TRUE(shell.opened.empty());
    c.restore();
    expectUntouched(folder);
    EXPECT_EQ(readFile(folder / nolvara::testing::u8("Дела/a.md")), entryText(kUid, "one\n"));
  }
  // The same commands go through with the token of the open journal.
  for (const auto& command : commands(current)) run(command, true);
  EXPECT_TRUE(fs::exists(folder / nolvara::testing::u8("Дела/b.md")));
  EXPECT_FALSE(fs::exists(folder / nolvara::testing::u8(kCopy)));
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(folder / nolvara::testing::u8("Вложения"))) copies.push_back(readFile(e.path()));
  EXPECT_EQ(copies, std::vector<std::string>{"attached"});
  EXPECT_EQ(shell.opened.size(), 1u);
}

// A record with `hash` null, or with no `hash` at all, asks for a file that does not exist yet.
TEST_F(JournalGuard, RecordWithoutHashCreatesANewFileAndRefusesAnExistingOne) {
  const std::string token = open(layer, shell, folder);
  const std::vector<json> records = {
      json{{"path", "Дела/b.md"}, {"text", entryText(kNewUid)}},
      json{{"path", "Дела/b.md"}, {"text", entryText(kNewUid)}, {"hash", nullptr}},
  };
  for (const json& record : records) {
    SCOPED_TRACE(record.dump());
    fs::remove(folder / nolvara::testing::u8("Дела/b.md"));
    const json written = ok(layer, "write", json{{"token", token}, {"files", json::array({record})}});
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["path"], "Дела/b.md");
    EXPECT_EQ(readFile(folder / nolvara::testing::u8("Дела/b.md")), entryText(kNewUid));

    json over = record;
    over["path"] = "Дела/a.md";
    over["text"] = entryText(kUid, "two\n");
    EXPECT_EQ(failure(layer, "write", json{{"token", token}, {"files", json::array({over})}}),
              "conflict Дела/a.md");
    EXPECT_EQ(readFile(folder / nolvara::testing::u8("Дела/a.md")), entryText(kUid, "one\n"));
  }
  EXPECT_FALSE(fs::exists(folder / nolvara::testing::u8("История")));
}

// "Nolvara 998" is the last name looked at: taken when it is the first free one.
TEST_F(JournalGuard, NewTakesNolvara998WhenItIsTheFirstFreeName) {
  fs::create_directories(place / "picked/Nolvara");
  for (int n = 2; n <= 997; ++n) fs::create_directories(place / ("picked/Nolvara " + std::to_string(n)));
  shell.dialogAnswers.push_back(utf8(place / "picked"));
  const json answer = ok(layer, "choose", json{{"mode", "new"}});
  EXPECT_EQ(answer["path"], utf8(place / "picked" / "Nolvara 998"));
  EXPECT_TRUE(fs::is_directory(place / "picked/Nolvara 998"));
  EXPECT_FALSE(fs::exists(place / "picked/Nolvara 999"));
}

}  // namespace

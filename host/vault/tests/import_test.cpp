// `pick` bodies: note import and attachment copies.

#include "test_util.hpp"

#include <regex>

namespace nolvara::vault::testing {
namespace {

// Checks the two ways a file from outside comes in. importNote only reads it, answering its name
// and text and storing nothing, while attachCopy copies its bytes into the attachments folder and
// answers the original name and the stored one.
class Import : public TempJournal {};

TEST_F(Import, NoteAnswersNameWithExtensionAndText) {
  put("outside/Idea.MD", "# Идея\n");
  auto answer = importNote(at("outside/Idea.MD"));
  ASSERT_TRUE(answer.ok()) << answer.failure();
  EXPECT_EQ(*answer, (PickAnswer{"Idea.MD", "# Идея\n"}));
  put("outside/list.txt", "a\r\nb");
  // Line ends are passed on as they are, CRLF included.
  EXPECT_EQ(*importNote(at("outside/list.txt")), (PickAnswer{"list.txt", "a\r\nb"}));
  EXPECT_FALSE(exists("Заметки"));
}

TEST_F(Import, NoteFailures) {
  // These bytes are not valid UTF-8; the import fails rather than replace characters.
  put("outside/1251.md", "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(importNote(at("outside/1251.md")).failure(), "stream did not contain valid UTF-8");
  EXPECT_EQ(importNote(at("outside/none.md")).failure(), osText(os::kNotFound));
}

TEST_F(Import, AttachmentCopiesUnderAFreshName) {
  // The length is given because the text holds a NUL, at which the plain constructor would stop: 6
  // + 1 + 1 + 5 = 13 bytes.
  std::string bytes("binary\0\xFF data", 13);
  put("outside/Фото отпуска.v2.jpg", bytes);
  auto first = attachCopy(root(), at("outside/Фото отпуска.v2.jpg"));
  auto second = attachCopy(root(), at("outside/Фото отпуска.v2.jpg"));
  ASSERT_TRUE(first.ok()) << first.failure();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->first, "Фото отпуска.v2.jpg");
  std::regex stored(R"(^[0-9a-f]{10}-Фото отпуска\.v2\.jpg$)");
  EXPECT_TRUE(std::regex_match(first->second, stored)) << first->second;
  EXPECT_NE(first->second, second->second);
  EXPECT_EQ(get("Вложения/" + first->second), bytes);
  EXPECT_EQ(names("Вложения").size(), 2u);
}

TEST_F(Import, AttachmentNameIsSanitised) {
  NOLVARA_SKIP_ON_WINDOWS("Windows file names cannot hold ':' or tabs, so there is no such file to attach");
  put("outside/a:b\tc.txt", "x");
  auto answer = attachCopy(root(), at("outside/a:b\tc.txt"));
  ASSERT_TRUE(answer.ok()) << answer.failure();
  EXPECT_EQ(answer->first, "a:b\tc.txt");
  // Skips the ten random hex digits. The colon and the tab each become an underscore in the stored
  // name only.
  EXPECT_EQ(answer->second.substr(10), "-a_b_c.txt");
}

TEST_F(Import, AttachmentNameEndingInDot) {
  put("outside/name.", "x");
  EXPECT_EQ(attachCopy(root(), at("outside/name.")).failure(), "path");
  EXPECT_TRUE(names("Вложения").empty());
}

TEST_F(Import, AttachmentFailures) {
  // A missing source answers a different system error here than importNote does.
  EXPECT_EQ(attachCopy(root(), at("outside/missing.png")).failure(), osText(os::kPathNotFound));
  fs::create_directory(at("elsewhere"));
  fs::remove_all(at("Вложения"));
  NOLVARA_LINK_OR_SKIP(at("elsewhere"), at("Вложения"), true);
  put("outside/x.png", "x");
  EXPECT_EQ(attachCopy(root(), at("outside/x.png")).failure(), "link");
}

}  // namespace
}  // namespace nolvara::vault::testing

// The JSON writer for records.

#include "test_util.hpp"

#include <nlohmann/json.hpp>

namespace nolvara::vault::testing {
namespace {

// Writes records and a pair as JSON and reads the records back with an independent parser, so any
// valid escaping passes as long as the text returns unchanged.
TEST(Json, RecordsRoundTrip) {
  std::string tricky = "quote \" backslash \\ tab \t nl \n cr \r nul ";
  // Added on its own, since a NUL inside the literal would end the string there.
  tricky += '\0';
  tricky += " \x01\x1f\x7f Привет \xF0\x9F\x98\x80 </script> \xE2\x80\xA8";
  std::vector<FileRecord> records{{"Дни/a.md", tricky, contentHash(tricky)}, {"Дела/b.md", "", contentHash("")}};
  std::string out;
  appendRecordsJson(out, records);
  auto parsed = nlohmann::json::parse(out);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["path"], "Дни/a.md");
  EXPECT_EQ(parsed[0]["text"].get<std::string>(), tricky);
  EXPECT_EQ(parsed[0]["hash"], contentHash(tricky));
  EXPECT_EQ(parsed[1]["text"], "");
  std::string empty;
  appendRecordsJson(empty, {});
  EXPECT_EQ(empty, "[]");
  std::string pair;
  appendPairJson(pair, {"a\"b", "c"});
  // A pair becomes an array of two strings in order, compared here byte for byte.
  EXPECT_EQ(pair, R"(["a\"b","c"])");
}

}  // namespace
}  // namespace nolvara::vault::testing

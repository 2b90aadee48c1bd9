// Argument decoding: every command refuses a missing or ill-typed argument with a text that
// names the command and the key, before any of its work begins.

#include "test_support.hpp"

using nlohmann::json;
using namespace nolvara::test;

namespace {

// One row of the refusal table. The arguments are kept as JSON text so that a row can also hold a
// wrong outer shape, such as a list; the text itself must parse, or the test fails before the
// command is reached.
struct Refusal {
  const char* command;
  const char* args;      // JSON
  const char* expected;  // the whole refusal text
};

class ArgumentRefusal : public ::testing::TestWithParam<Refusal> {};

// Runs once for each row, with a fresh data home, shell and layer, so no row sees what another
// left behind. The whole text is compared, so a change of wording in the decoder has to be made in
// the table too.
TEST_P(ArgumentRefusal, NamesCommandAndKey) {
  DataHome home;
  FakeShell shell;
  nolvara::CommandLayer layer(shell, "app.test.desktop");
  const auto& c = GetParam();
  EXPECT_EQ(failure(layer, c.command, json::parse(c.args)), c.expected);
  // Refused before any work: no dialog asked, nothing opened, no settings folder made.
  EXPECT_TRUE(shell.opened.empty());
  // This also shows that constructing the layer does not create the settings folder.
  EXPECT_FALSE(std::filesystem::exists(home.settingsFolder("app.test.desktop")));
}

// No journal is open in these rows, so a `load` that got past decoding would answer "closed"
// instead of the expected text. Item numbers count from 0: in ["a",2] the faulty entry is item 1.
// An empty token is still a text, which is why the second `pick` row gets as far as refusing
// `note`.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArgumentRefusal,
    ::testing::Values(
        Refusal{"choose", "{}", "invalid args `mode` for command `choose`: missing key"},
        Refusal{"choose", R"({"mode":1})",
                "invalid args `mode` for command `choose`: expected a text, found the whole number 1"},
        Refusal{"load", "{}", "invalid args `token` for command `load`: missing key"},
        Refusal{"load", R"({"token":null})",
                "invalid args `token` for command `load`: expected a text, found null"},
        Refusal{"load", "[]",
                "invalid args `token` for command `load`: the arguments are a list, not an object"},
        Refusal{"changed", R"({"token":"t"})", "invalid args `paths` for command `changed`: missing key"},
        Refusal{"changed", R"({"token":"t","paths":["a",2]})",
                "invalid args `paths` for command `changed`: item 1: expected a text, found the whole number 2"},
        Refusal{"write", R"({"token":"t","files":{}})",
                "invalid args `files` for command `write`: expected a list of file records, found an object"},
        Refusal{"write", R"({"token":"t","files":[{"path":"Дни/a.md"}]})",
                "invalid args `files` for command `write`: item 0: missing member `text`"},
        Refusal{"write", R"({"token":"t","files":[{"path":"Дни/a.md","text":"x","hash":5}]})",
                "invalid args `files` for command `write`: item 0: member `hash`: expected a text or null, found the whole number 5"},
        Refusal{"pick", R"({"note":true})", "invalid args `token` for command `pick`: missing key"},
        Refusal{"pick", R"({"token":"","note":"yes"})",
                "invalid args `note` for command `pick`: expected true or false, found a text"},
        Refusal{"history", R"({"token":"t"})", "invalid args `id` for command `history`: missing key"},
        Refusal{"show", R"({"token":"t","attachments":0})",
                "invalid args `attachments` for command `show`: expected true or false, found the whole number 0"},
        Refusal{"link", R"({"index":-1})",
                "invalid args `index` for command `link`: expected a whole number of 0 or more, found the whole number -1"},
        Refusal{"link", R"({"index":1.5})",
                "invalid args `index` for command `link`: expected a whole number of 0 or more, found the number 1.5"},
        Refusal{"link", R"({"index":"2"})",
                "invalid args `index` for command `link`: expected a whole number of 0 or more, found a text"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
      // Test names must be unique, and commands repeat in the table, so the row's index is added:
      // the three `link` rows become link_14, link_15 and link_16.
      return std::string(info.param.command) + "_" + std::to_string(info.index);
    });

// threadOf is asked without a layer, so the choice of thread depends on the name alone.
TEST(CommandDispatch, ThreadOfEachCommand) {
  using nolvara::CommandLayer;
  using nolvara::CommandThread;
  for (auto name : {"choose", "load", "changed", "write", "pick", "settle"}) {
    EXPECT_EQ(CommandLayer::threadOf(name), CommandThread::Worker) << name;
  }
  for (auto name : {"history", "show", "link"}) {
    EXPECT_EQ(CommandLayer::threadOf(name), CommandThread::Main) << name;
  }
  // Names are matched by exact case, and a name that is no command gives nullopt rather than a
  // default thread.
  EXPECT_EQ(CommandLayer::threadOf("Load"), std::nullopt);
  EXPECT_EQ(CommandLayer::threadOf("journal-change"), std::nullopt);
}

TEST(CommandDispatch, UnknownNameAndExtraKeys) {
  DataHome home;
  FakeShell shell;
  nolvara::CommandLayer layer(shell, "app.test.desktop");
  // The token is well formed, so only the capital letter causes the refusal, and it comes before
  // the journal guard could answer "closed".
  EXPECT_EQ(failure(layer, "Load", json{{"token", ""}}), "unknown command `Load`");
  // Extra keys are ignored; a write record without `hash` counts as one with null.
  EXPECT_EQ(failure(layer, "load", json{{"token", ""}, {"paths", json::array()}, {"x", 1}}), "closed");
  // "closed" is the guard's answer when no journal is open. Getting it here, rather than an
  // "invalid args" text, shows that the record was decoded in spite of its missing `hash` and its
  // extra member.
  EXPECT_EQ(failure(layer, "write",
                    json{{"token", ""}, {"files", json::array({json{{"path", "Дни/a.md"},
                                                                    {"text", "x"}, {"extra", 1}}})}}),
            "closed");
}

}  // namespace

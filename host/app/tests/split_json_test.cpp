/*
 * Checks splitJson and splitJsonInto by putting their output back together and comparing it with
 * the JSON that went in. The split gives one text holding the decoded strings and a skeleton in
 * which each string value is replaced by its position in that text, counted in UTF-16 code units.
 * The tests cover awkward texts, escapes, refused input, the steps in which bytes are published,
 * and the form where the bodies of some entries arrive separately in chunks. That last form has a
 * different skeleton, so its test does its own rebuilding instead of calling rebuild().
 */
#include "split_json.hpp"

#include <QString>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;
using nolvara::splitJson;

namespace {

// Rebuilds the answer the way the page does, with QString standing in for the page's UTF-16
// strings: every string value "start,end" is that range of the strings text.
json rebuild(const nolvara::SplitJson& split) {
  const QString strings = QString::fromUtf8(split.strings.data(), static_cast<qsizetype>(split.strings.size()));
  json outline = json::parse(split.skeleton);
  // EXPECT rather than ASSERT, since a failing ASSERT returns without a value and this function
  // has to return json.
  EXPECT_TRUE(outline.is_array() && outline.size() == 2);
  EXPECT_EQ(outline[0].get<qsizetype>(), strings.size()) << "the length is counted in UTF-16 code units";
  auto restore = [&](auto& self, json& value) -> void {
    if (value.is_string()) {
      const std::string range = value.get<std::string>();
      const auto comma = range.find(',');
      // With strings "abcd", the value "1,3" gives start 1 and end 3, so mid(1, 2) restores "bc";
      // the end is exclusive.
      const qsizetype start = std::stoll(range.substr(0, comma)), end = std::stoll(range.substr(comma + 1));
      EXPECT_LE(start, end);
      EXPECT_LE(end, strings.size());
      value = strings.mid(start, end - start).toStdString();
    } else if (value.is_structured()) {
      for (auto& item : value) self(self, item);
    }
  };
  // A lambda cannot name itself, so it is passed to itself in order to recurse.
  restore(restore, outline[1]);
  return outline[1];
}

std::string everyPlane() {
  // The first, a middle and the last code point of each of the 17 planes, plus the edges of
  // the surrogate range and the two-, three- and four-byte forms.
  std::u32string points = {U'\u0080', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000', U'\uFFFD', U'\uFFFF'};
  // Plane 1 with low 0x8123 gives U+18123. Plane 0 with low 0 becomes U+0001, so no zero character
  // gets in here; the control text in the next test covers that one.
  for (char32_t plane = 0; plane <= 16; ++plane)
    for (char32_t low : {0x0000u, 0x8123u, 0xFFFFu}) points.push_back(plane << 16 | (plane == 0 && low == 0 ? 1 : low));
  QString text = QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
  return text.toStdString();
}

}  // namespace

TEST(SplitJson, EveryAwkwardTextComesBackExactly) {
  // Kept as an array because the text holds a zero byte: sizeof less the closing zero gives its
  // full length, where a char pointer would stop after "nul ".
  static constexpr char kControls[] = "nul \0 and \x01\x1f\t\r\n\b\f controls";
  const std::string huge = std::string(3'000'000, 'a') + "🌅" + std::string(100'000, '\n') + "я";
  const std::vector<std::string> texts = {
      "",
      huge,
      everyPlane(),
      "\u2028\u2029",
      "\"quoted\" \\ back\\slash \\\" \\\\\"",
      std::string(kControls, sizeof kControls - 1),
      "Дела/Заметка №1 — 🌄.md",
      "/\\/ \xF0\x9F\x98\x80\xF0\x9F\x98\x80 mixed ascii and astral",
  };
  json records = json::array();
  for (std::size_t i = 0; i < texts.size(); ++i)
    records.push_back({{"path", "Дела/" + std::to_string(i) + ".md"}, {"text", texts[i]}, {"hash", nullptr}});
  const json answers[] = {
      records,
      {{"path", "/home/я/Журнал"}, {"files", records}, {"token", "0b3a1c2d-1111-4222-8333-444455556666"}},
      json::array({"заметка.md", texts[2]}),
      json::array(),
      json::object(),
      {{"numbers", {0, -1.5e3, 12345678901234LL}}, {"flags", {true, false, nullptr}}, {"nested", {{{"a", {{"b", "c"}}}}}}},
      "a lone string",
  };
  for (const json& answer : answers) {
    // The compact and the indented form must give the same value, so whitespace between tokens is
    // covered too.
    for (const std::string& text : {answer.dump(), answer.dump(2)}) {
      auto split = splitJson(text);
      ASSERT_TRUE(split.has_value()) << text.substr(0, 200);
      EXPECT_EQ(rebuild(*split), answer) << text.substr(0, 200);
    }
  }
}

TEST(SplitJson, EscapesAreDecodedIncludingSurrogatePairs) {
  const std::string text = R"(["\u0041\u00e9\u044f\u2028\ud83c\udf05\uDBFF\uDFFF\/\"\\\b\f\n\r\t", {"k\"ey\u00e9": "v"}])";
  auto split = splitJson(text);
  ASSERT_TRUE(split.has_value());
  // The parser of nlohmann::json serves as the reference for what each escape means.
  EXPECT_EQ(rebuild(*split), json::parse(text));
  EXPECT_NE(split->skeleton.find(R"("k\"ey\u00e9")"), std::string::npos) << "keys stay in the skeleton as written";
}

TEST(SplitJson, RefusesWhatThePageCouldNotRebuildExactly) {
  // The last text is well-formed JSON and is refused for its 100 levels of nesting; the others are
  // broken in syntax, escapes or UTF-8.
  const std::vector<std::string> refused = {
      "",
      "[",
      R"(["open)",
      R"(["a"] x)",
      R"({"a" 1})",
      R"({"a":1,})",
      R"(["\ud83c"])",         // a high surrogate alone
      R"(["\ud83c\u0041"])",   // followed by no low one
      R"(["\udf05"])",         // a low surrogate alone
      R"(["\x"])",
      R"(["\u12"])",
      "[\"raw \x01 control\"]",
      "[\"bad \xC3\x28 utf8\"]",
      "[\"surrogate \xED\xA0\x80 in utf8\"]",
      "[\"overlong \xC0\xAF\"]",
      std::string(100, '[') + std::string(100, ']'),
  };
  for (const std::string& text : refused) EXPECT_FALSE(splitJson(text).has_value()) << text;
}

TEST(SplitJson, PublishedBytesOfTheStringsAreFinal) {
  json records = json::array();
  for (int i = 0; i < 2000; ++i)
    records.push_back({{"path", "Дни/" + std::to_string(i) + ".md"}, {"text", std::string(700, 'x') + "\n🌅 \"" + std::to_string(i)}, {"hash", "ab"}});
  const std::string text = records.dump();
  std::string strings;
  std::vector<std::pair<std::size_t, std::string>> seen;
  auto skeleton = nolvara::splitJsonInto(text, strings, [&](std::size_t ready) {
    ASSERT_LE(ready, strings.size());
    // The prefix is copied at the moment it is published, so that the loop below can notice a
    // later change to those bytes.
    seen.emplace_back(ready, strings.substr(0, ready));
  });
  ASSERT_TRUE(skeleton.has_value());
  ASSERT_GT(seen.size(), 2u) << "published in steps";
  EXPECT_EQ(seen.back().first, strings.size()) << "and all of it at the end";
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i) EXPECT_GE(seen[i].first, seen[i - 1].first);
    EXPECT_EQ(strings.compare(0, seen[i].first, seen[i].second), 0) << "published bytes never change";
  }
  EXPECT_EQ(rebuild({*skeleton, strings}), records);
}

TEST(SplitJson, BodiesOfTheNamedFoldersComeLaterInChunks) {
  const std::string header = "---\nnolvara: 1\ntitle: \"Дело\"\nuid: \"U\"\n---\n";
  struct Case {
    std::string path, text;
    bool cut;
  };
  // The cut flag says whether the body is expected apart from its header. That takes a listed
  // folder, a header with plain LF line ends that is closed, and some text after it.
  const std::vector<Case> cases = {
      {"Дела/a.md", header + "Описание 🌅\nвторая строка\n", true},
      {"Дела/b.md", header + "тело\n---\nещё тело, CR LF ниже\r\nконец", true},
      {"Дела/c.md", header, false},                                             // nothing after the header
      {"Дела/d.md", "---\r\nnolvara: 1\r\nuid: \"U\"\r\n---\r\nтело", false},  // CR LF in the header
      {"Дела/e.md", "---\nnolvara: 1\nuid: \"U\"\nтело без конца заголовка", false},
      {"Дела/f.md", "просто текст\n---\nи ещё", false},
      {"Дела/g.md", "---\nnolvara: 1\n---\nno field, the page looks for the close after the version line\n---\nbody", true},
      {"Дни/2026-12-18.md", header + "Намерение дня", false},  // not a later folder
  };
  json records = json::array();
  for (int round = 0; round < 40; ++round)
    for (const Case& c : cases)
      records.push_back({{"hash", "ab"}, {"path", c.path.substr(0, c.path.size() - 3) + std::to_string(round) + ".md"}, {"text", c.text}});
  json answer = {{"files", records}, {"path", "/home/Дела/x"}, {"token", "t"}};
  const std::string text = answer.dump();

  std::vector<std::string> chunks;
  nolvara::LaterBodies later{{"Дела", "Заметки"}, 256, [&](std::size_t index, std::string chunk) {
                               EXPECT_EQ(index, chunks.size()) << "chunks come in order";
                               chunks.push_back(std::move(chunk));
                             }};
  std::string strings;
  // No publishing callback is given here; the chunks reach the test through the callback in later.
  auto skeleton = nolvara::splitJsonInto(text, strings, {}, &later);
  ASSERT_TRUE(skeleton.has_value());
  ASSERT_GT(chunks.size(), 3u);

  const QString heads = QString::fromUtf8(strings.data(), static_cast<qsizetype>(strings.size()));
  QString bodies;  // every chunk, one after another
  std::vector<qsizetype> chunkEnds;
  for (const std::string& c : chunks) {
    bodies += QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
    chunkEnds.push_back(bodies.size());
  }
  json outline = json::parse(*skeleton);
  // The four parts are the length of the head text, the outline, the length of each chunk, and the
  // end of each body counted across all chunks joined.
  ASSERT_TRUE(outline.is_array() && outline.size() == 4);
  EXPECT_EQ(outline[0].get<qsizetype>(), heads.size());
  ASSERT_EQ(outline[2].size(), chunks.size());
  qsizetype total = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    total += outline[2][i].get<qsizetype>();
    EXPECT_EQ(total, chunkEnds[i]) << "chunk lengths in UTF-16 code units";
  }

  std::vector<bool> wasCut;
  // Only ends are stored, so each text starts where the one before it stopped. The walk must
  // therefore visit values in the order in which they were written; these two positions carry that
  // state.
  qsizetype at = 0, bodyAt = 0;
  std::size_t cutIndex = 0;
  auto restore = [&](auto& self, json& value) -> void {
    if (value.is_number()) {
      const qsizetype n = value.get<qsizetype>();
      const bool cut = n < 0;
      // A whole text ending at 40 is stored as 40, a cut one as -41. The extra one keeps a cut
      // text ending at 0 distinct from a whole one.
      const qsizetype end = cut ? -n - 1 : n;
      ASSERT_GE(end, at);
      QString whole = heads.mid(at, end - at);
      at = end;
      if (cut) {
        EXPECT_TRUE(whole.endsWith(QStringLiteral("\n---\n"))) << whole.toStdString();
        const qsizetype bodyEnd = outline[3].at(cutIndex++).get<qsizetype>();
        ASSERT_GT(bodyEnd, bodyAt);
        // A body lies inside one chunk.
        for (qsizetype chunkEnd : chunkEnds)
          if (bodyAt < chunkEnd) {
            EXPECT_LE(bodyEnd, chunkEnd);
            break;
          }
        // A cut text is its header from the heads followed by the next unused body.
        whole += bodies.mid(bodyAt, bodyEnd - bodyAt);
        bodyAt = bodyEnd;
      }
      // Paths, hashes and the token begin with neither prefix, so exactly one flag is noted per
      // record, in record order.
      if (whole.startsWith(QStringLiteral("---")) || whole.startsWith(QStringLiteral("просто"))) wasCut.push_back(cut);
      value = whole.toStdString();
    } else if (value.is_structured()) {
      for (auto& item : value) self(self, item);
    }
  };
  restore(restore, outline[1]);
  EXPECT_EQ(outline[1], answer) << "headers and bodies together give every text back exactly";
  EXPECT_EQ(cutIndex, outline[3].size());
  // Both texts must be used up to the end: leftover units would mean something was sent that no
  // value refers to.
  EXPECT_EQ(at, heads.size());
  EXPECT_EQ(bodyAt, bodies.size());
  // An answer with a number in it is not split this way.
  EXPECT_FALSE(nolvara::splitJsonInto(R"({"files":[],"count":3})", strings, {}, &later).has_value());
  ASSERT_EQ(wasCut.size(), records.size());
  // Each round adds the cases in the same order, so record 10 belongs to case 10 % 8 = 2, the one
  // with nothing after its header.
  for (std::size_t i = 0; i < wasCut.size(); ++i) EXPECT_EQ(wasCut[i], cases[i % cases.size()].cut) << cases[i % cases.size()].path;
}

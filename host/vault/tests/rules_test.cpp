// Segment rules, safe join, entry path check, header test, sanitiser, hash, UUIDs, UTF-8.

#include "test_util.hpp"

#include "vault/platform.hpp"
#include "vault/src/text.hpp"

#include <random>

namespace nolvara::vault::testing {
namespace {

TEST(SegmentRules, RefusesEmptyAndTrailingSpaceOrDot) {
  EXPECT_FALSE(segmentAllowed(""));
  EXPECT_FALSE(segmentAllowed("."));
  // Both dot names end in a dot, so they fall under the same rule as "a." below. A leading dot or
  // space is allowed.
  EXPECT_FALSE(segmentAllowed(".."));
  EXPECT_FALSE(segmentAllowed("a "));
  EXPECT_FALSE(segmentAllowed("a."));
  EXPECT_FALSE(segmentAllowed("заметка."));
  EXPECT_TRUE(segmentAllowed(".md"));
  EXPECT_TRUE(segmentAllowed(" a"));
  EXPECT_TRUE(segmentAllowed("Дни"));
}

TEST(SegmentRules, RefusesControlAndForbiddenCharacters) {
  // Each character is put in the middle of the name, so the rule on trailing characters cannot be
  // what refuses it.
  for (std::string c : {"/", "\\", ":", "*", "?", "<", ">", "|", "\""})
    EXPECT_FALSE(segmentAllowed("a" + c + "b.md")) << c;
  // The first round puts a null byte into the name. std::string carries its length, so the byte
  // reaches the check and does not end the text.
  for (int c = 0; c < 0x20; ++c) EXPECT_FALSE(segmentAllowed("a" + std::string(1, static_cast<char>(c)) + ".md")) << c;
  EXPECT_FALSE(segmentAllowed("a\x7f.md"));
  EXPECT_FALSE(segmentAllowed("a\xc2\x80.md"));  // U+0080
  EXPECT_FALSE(segmentAllowed("a\xc2\x85.md"));  // U+0085
  EXPECT_FALSE(segmentAllowed("a\xc2\x9f.md"));  // U+009F
  EXPECT_TRUE(segmentAllowed("a\xc2\xa0.md"));   // U+00A0 is no control character
  EXPECT_TRUE(segmentAllowed("a-b_c (1) #x.md"));
}

TEST(SegmentRules, RefusesReservedDeviceStems) {
  // The stem is what stands before the first dot, without white space at its end and in either
  // case: "LPT1.notes.md" gives LPT1 and "Aux .md" gives Aux. A no-break space is cut off as well,
  // and the digit 0 counts.
  for (std::string name : {"con.md", "CON", "prn.md", "aux", "NUL.txt", "LPT1.notes.md", "Aux .md", "com0.md",
                           "COM9", "lpt5.md", "CON\xc2\xa0.md", "nul\t.md"})
    EXPECT_FALSE(segmentAllowed(name)) << name;
  // Just one plain digit makes a port name, so COM10, LPT and com with a superscript one are
  // ordinary names. A leading space is not cut off, so " CON.md" passes.
  for (std::string name : {"CONSOLE.md", "COM10.md", "LPT.md", "COMA.md", " CON.md", "xcon.md", "com\xc2\xb9.md",
                           "co.md", "Конспект.md"})
    EXPECT_TRUE(segmentAllowed(name)) << name;
}

class PathRules : public TempJournal {};

TEST_F(PathRules, SafeJoinRefusesLinksAndBadSegments) {
  fs::create_directory(at("Дни"));
  NOLVARA_LINK_OR_SKIP(at("Дни"), at("Ссылка"), true);
  // The link leads to a folder inside the journal and is refused all the same. The answer "link"
  // comes from looking at the disk, "path" from the text of the segments.
  EXPECT_EQ(safeJoin(root(), "Ссылка/a.md").failure(), "link");
  // A doubled slash leaves an empty segment between its halves, and a leading slash leaves one in
  // front; empty segments are not allowed.
  EXPECT_EQ(safeJoin(root(), "Дни//a.md").failure(), "path");
  EXPECT_EQ(safeJoin(root(), "/Дни").failure(), "path");
  EXPECT_EQ(safeJoin(root(), "").failure(), "path");
  EXPECT_EQ(safeJoin(root(), "Дни/..").failure(), "path");
  // Parts that do not exist yet are accepted, so a path can be joined before its folders and file
  // are made.
  auto joined = safeJoin(root(), "Дни/нет/ещё.md");
  ASSERT_TRUE(joined.ok()) << joined.failure();
  EXPECT_EQ(*joined, root() / "Дни" / "нет" / "ещё.md");
}

TEST_F(PathRules, SafeJoinReportsOtherLookupFailures) {
  put("файл", "x");
  // Only "not found" is tolerated during the lookup. Any other system error is passed on in its
  // own words, here for a file standing where a folder is needed.
  EXPECT_EQ(safeJoin(root(), "файл/a.md").failure(), osText(os::kNotAFolder));
}

TEST_F(PathRules, EntryPathCheck) {
  // An entry path is a kind folder, one slash and one allowed name ending in ".md". Case counts in
  // both parts, so "дни" and ".MD" fail; the last two fail by the segment rules.
  for (std::string bad : {"Дни/a.MD", "История/x.md", "journal.json", "Дни/../x.md", "/Дни/x.md", "Дни/x.md/",
                          "Дни/sub/x.md", "Дни", "Дни/", "дни/x.md", "Вложения/x.md", "Дни/con.md", "Дни/a:b.md"})
    EXPECT_EQ(entryPath(root(), bad).failure(), "path") << bad;
  for (auto kind : kKindFolders) {
    auto joined = entryPath(root(), std::string(kind) + "/x.md");
    ASSERT_TRUE(joined.ok());
  }
  EXPECT_TRUE(entryPath(root(), "Дни/.md").ok());
  fs::create_directory(at("Дела"));
  // The target is never created. The link must be found by examining the name itself, since
  // following it would merely report a missing file.
  NOLVARA_LINK_OR_SKIP(at("Дела/цель.md"), at("Дела/ссылка.md"), false);
  EXPECT_EQ(entryPath(root(), "Дела/ссылка.md").failure(), "link");
}

TEST(HeaderTest, ReadsTheUid) {
  auto uid = headerUid(entryText(kUidA));
  ASSERT_TRUE(uid.ok()) << uid.failure();
  EXPECT_EQ(uid->hyphenated(), kUidA);
  // CR LF line ends are read like LF.
  EXPECT_TRUE(headerUid("---\r\nnolvara: 1\r\nuid: \"" + kUidA + "\"\r\n---\r\nbody").ok());
  // White space, then quotes at both ends are removed; letters in either case.
  auto spaced = headerUid("---\nnolvara: 1\nuid:   \"\"" + upper(kUidA) + "\"  \n---\n");
  // The value has two quotes before it and one after, so quotes are removed from each end however
  // many there are and need not pair up.
  ASSERT_TRUE(spaced.ok());
  EXPECT_EQ(*spaced, *uid);
  // The value may take any form the UUID parser knows: in braces, with the urn prefix, or 32
  // digits without hyphens.
  EXPECT_TRUE(headerUid("---\nnolvara: 1\nuid: {" + kUidA + "}\n---\n").ok());
  EXPECT_TRUE(headerUid("---\nnolvara: 1\nuid: urn:uuid:" + kUidA + "\n---\n").ok());
  EXPECT_TRUE(headerUid("---\nnolvara: 1\nuid: 8c3f6b2e4d1a4e2b9f001a2b3c4d5e6f\n---\n").ok());
  // The first uid line counts.
  auto first = headerUid("---\nnolvara: 1\nuid: \"" + kUidB + "\"\nuid: \"" + kUidA + "\"\n---\n");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->hyphenated(), kUidB);
  // An empty header line is still a line.
  EXPECT_EQ(headerUid("---\nnolvara: 1\n\n---\n").failure(), "uid");
}

TEST(HeaderTest, Format) {
  EXPECT_EQ(headerUid("").failure(), "format");
  // A byte order mark makes the first line differ from the bare three hyphens, just as the
  // trailing space does on the next line.
  EXPECT_EQ(headerUid("\xEF\xBB\xBF" + entryText(kUidA)).failure(), "format");
  EXPECT_EQ(headerUid("--- \nnolvara: 1\nuid: \"" + kUidA + "\"\n---\n").failure(), "format");
  EXPECT_EQ(headerUid("---\nnolvara: 2\nuid: \"" + kUidA + "\"\n---\n").failure(), "format");
  // The closing line directly after the version line is a format error, whereas one empty line
  // between them gives "uid" in the test above.
  EXPECT_EQ(headerUid("---\nnolvara: 1\n---\n").failure(), "format");
  // The closing line needs its own line break, even when no body follows.
  EXPECT_EQ(headerUid("---\nnolvara: 1\nuid: \"" + kUidA + "\"\n---").failure(), "format");
  EXPECT_EQ(headerUid("---\nnolvara: 1\nuid: \"" + kUidA + "\"\n").failure(), "format");
  EXPECT_EQ(headerUid("---\nnolvara: 1").failure(), "format");
}

TEST(HeaderTest, Uid) {
  // The answer "uid" means that the frame of the header is sound but no usable uid line was found
  // in it.
  EXPECT_EQ(headerUid("---\nnolvara: 1\ntitle: \"x\"\n---\n").failure(), "uid");
  EXPECT_EQ(headerUid("---\nnolvara: 1\nuid: \"nope\"\n---\n").failure(), "uid");
  // The key must start the line and be in lower case, although the letters of the value may be in
  // either case.
  EXPECT_EQ(headerUid("---\nnolvara: 1\n uid: \"" + kUidA + "\"\n---\n").failure(), "uid");
  EXPECT_EQ(headerUid("---\nnolvara: 1\nUID: \"" + kUidA + "\"\n---\n").failure(), "uid");
  EXPECT_EQ(headerUid("---\nnolvara: 1\nuid: \"\"\n---\n").failure(), "uid");
  // A uid line in the body is not the header's.
  EXPECT_EQ(headerUid("---\nnolvara: 1\ntitle: \"x\"\n---\nuid: " + kUidA + "\n").failure(), "uid");
}

TEST(Sanitiser, ReplacesEachForbiddenCharacter) {
  EXPECT_EQ(sanitizeFileName("a:b\tc.png"), "a_b_c.png");
  // Nine characters give nine underscores: neighbours are not merged into one.
  EXPECT_EQ(sanitizeFileName("/\\:*?<>|\""), "_________");
  EXPECT_EQ(sanitizeFileName("Отчёт за год.v2.pdf"), "Отчёт за год.v2.pdf");
  // U+0085 takes two bytes in UTF-8 and becomes one underscore, so replacement goes by character
  // and not by byte.
  EXPECT_EQ(sanitizeFileName("x\xc2\x85y\x7f"), "x_y_");
  // A trailing dot and an empty name come back unchanged, though segmentAllowed refuses both. The
  // result still has to pass that check before it is used as a segment.
  EXPECT_EQ(sanitizeFileName("file."), "file.");
  EXPECT_EQ(sanitizeFileName(""), "");
}

TEST(ContentHash, IsLowerCaseSha256) {
  EXPECT_EQ(contentHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(contentHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Uuids, ParseForms) {
  auto a = platform::Uuid::parse(kUidA);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->hyphenated(), kUidA);
  EXPECT_EQ(a->hyphenated(true), upper(kUidA));
  EXPECT_EQ(a->simple(), "8c3f6b2e4d1a4e2b9f001a2b3c4d5e6f");
  EXPECT_EQ(*platform::Uuid::parse(upper(kUidA)), *a);
  // Text without hyphens is measured against the simple form of 32 digits, hence the wording even
  // for an empty string.
  EXPECT_EQ(platform::Uuid::parse("abc").failure(), "invalid length: expected length 32 for simple format, found 3");
  EXPECT_EQ(platform::Uuid::parse("").failure(), "invalid length: expected length 32 for simple format, found 0");
  EXPECT_EQ(platform::Uuid::parse("8c3f6b2e-4d1a-4e2b-9f00").failure(), "invalid group count: expected 5, found 4");
  // One digit has moved from the last group to the fourth, so the total length is still 36 and
  // only the group lengths show it. Groups are numbered from 0.
  EXPECT_EQ(platform::Uuid::parse("8c3f6b2e-4d1a-4e2b-9f001-a2b3c4d5e6f").failure(),
            "invalid group length in group 3: expected 4, found 5");
  // Unlike the groups, characters are counted from 1, so the first one is reported at 1.
  EXPECT_EQ(platform::Uuid::parse("zc3f6b2e-4d1a-4e2b-9f00-1a2b3c4d5e6f").failure(),
            "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `z` at 1");
}

TEST(Uuids, RandomVersion4AndTokens) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string token = platform::newToken();
    ASSERT_EQ(token.size(), 36u);
    // With hyphens at 8, 13, 18 and 23, index 14 opens the third group and holds the version.
    // Index 19 opens the fourth, whose top two bits are fixed at 10, leaving 8, 9, a or b.
    EXPECT_EQ(token[14], '4');
    EXPECT_TRUE(token[19] == '8' || token[19] == '9' || token[19] == 'a' || token[19] == 'b') << token;
    for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ(token[k], '-');
    for (char c : token) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Utf8, Validation) {
  using platform::isValidUtf8;
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_TRUE(isValidUtf8("plain ascii text that is longer than eight bytes"));
  EXPECT_TRUE(isValidUtf8("Привет, мир! \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isValidUtf8("\xE0\x80\xAF"));      // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(isValidUtf8("abc\xD0"));           // cut short
  // The first byte announces a two-byte sequence, but the second is not a continuation byte.
  EXPECT_FALSE(isValidUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"));  // "Привет" in Windows-1251
  EXPECT_FALSE(isValidUtf8("\x80"));
}

TEST(Utf8, LossyPathNames) {
  // The literal is split after \xFF because the b that follows is a hexadecimal digit and would be
  // read as part of the escape.
  EXPECT_EQ(platform::pathToUtf8Lossy(u8("a\xFF" "b.md")), "a\xEF\xBF\xBD" "b.md");
  // The strict conversion gives no value for the same bad byte that the lossy one replaces, so a
  // caller can tell that the name is not valid UTF-8.
  EXPECT_FALSE(platform::pathToUtf8(u8("a\xFF")).has_value());
  EXPECT_EQ(*platform::pathToUtf8(u8("Дни")), "Дни");
  EXPECT_EQ(platform::pathFromUtf8("Дни/ещё"), u8("Дни/ещё"));
}

}  // namespace
}  // namespace nolvara::vault::testing

namespace nolvara::vault::testing {
namespace {

// A one-code-point-at-a-time reference for the vectorised validator.
bool referenceValid(std::string_view s) {
  // The loop has no step of its own: decodeAt has to report a length of at least 1 whenever ok is
  // set, or the loop would not end.
  for (std::size_t i = 0; i < s.size();) {
    auto d = text::decodeAt(s, i);
    if (!d.ok) return false;
    i += d.length;
  }
  return true;
}

TEST(Utf8, AgreesWithTheReferenceOnMixedInput) {
  // The seed is fixed, so a failing string comes back when the same build runs again.
  std::mt19937 rng(7);
  const std::vector<std::string> pieces = {"a", " ", "\n", "Ж", "ё", "€", "😀", "\xC2\x80", "\xDF\xBF",
                                           "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                                           "\xF4\x8F\xBF\xBF", "0123456789abcdef"};
  const std::vector<std::string> bad = {"\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80",
                                        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xE2\x82",
                                        "\xF0\x9F\x98", "\xC3\x28", "\xE2\x28\xA1", "\xF0\x28\x8C\xBC"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    std::size_t n = rng() % 90;
    for (std::size_t k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
    // Odd rounds get one malformed piece at any byte offset, the very end included, so it may also
    // split a valid character. Even rounds stay valid unless the cut below breaks them.
    if (round % 2) s.insert(rng() % (s.size() + 1), bad[rng() % bad.size()]);
    // Cut anywhere, also inside a sequence.
    if (round % 7 == 0 && !s.empty()) s.resize(rng() % s.size());
    // The two verdicts are compared with each other, not with a fixed answer, because the cut may
    // remove the malformed piece or damage a good one.
    ASSERT_EQ(platform::isValidUtf8(s), referenceValid(s)) << ::testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace nolvara::vault::testing

// minisign signatures made by the real minisign tool, checked by our OpenSSL verifier.
#include "minisign.hpp"
#include "test_tools.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace nolvara::updater;
using namespace updater_test;

namespace {

// Keys and package are made once and shared by the suite's tests. A case that changes the package
// must work on a copy, or it would spoil the file for the tests after it.
class SignatureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = std::make_unique<TempDir>();
    trusted = makeKeyPair(dir->path(), "trusted");
    other = makeKeyPair(dir->path(), "other");
    package = dir->path() / "nolvara-1.9.1-linux-x86_64.tar.gz";
    std::string bytes;
    // A fixed pattern makes the package the same in every run: the first bytes are 0, 138 and 25,
    // as 7919 % 251 is 138 and 2 * 7919 % 251 is 25. The largest product, 299999 * 7919, is about
    // 2.4 billion and still fits 32 unsigned bits.
    for (unsigned i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 7919u) % 251u));
    writeFile(package, bytes);
  }
  static void TearDownTestSuite() { dir.reset(); }

  // A copy of the package with its own signature file, so cases do not disturb each other.
  static fs::path copyOfPackage(const std::string& name) {
    fs::path copy = dir->path() / name;
    fs::copy_file(package, copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  static inline std::unique_ptr<TempDir> dir;
  static inline MinisignKeys trusted, other;
  static inline fs::path package;
};

// Rewrites one line of the signature file and gives back the manifest's Base64 form.
std::string withLine(const std::string& signatureBase64, int line, const std::function<std::string(std::string)>& edit) {
  // Lines count from 0, so 1 is the signature line and 2 the trusted comment. The input must be
  // valid Base64 and hold the asked line, as neither is checked. Text after the last line break is
  // dropped.
  std::string text = *decodeBase64(signatureBase64);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(text.substr(start, at - start));
  lines[line] = edit(lines[line]);
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return base64(out);
}

TEST_F(SignatureTest, AcceptsOnlyTheTrustedKeyTheUntouchedPackageAndTheOfferedVersion) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& file)> signature;  // may change the file after signing
    const char* refusal;                                          // nullptr: accepted
  } cases[] = {
      {"prehashed", [](auto& f) { return sign(trusted, f, "version:1.9.1"); }, nullptr},
      {"legacy", [](auto& f) { return sign(trusted, f, "version:1.9.1", true); }, nullptr},
      {"version among other fields", [](auto& f) { return sign(trusted, f, "timestamp:1797594194\tversion:1.9.1\tfile:p"); },
       nullptr},
      {"another key", [](auto& f) { return sign(other, f, "version:1.9.1"); }, "key this program does not trust"},
      {"another key wearing the trusted key id",
       [](auto& f) {
         // In both files the second line decodes to two algorithm bytes and then the eight bytes
         // of the key id, so the same offset serves for reading the trusted id and for writing it
         // over the other one. The key id check then passes, and the Ed25519 check itself has to
         // refuse.
         std::string keyLine = readFile(trusted.publicKeyFile);
         std::string keyRaw = *decodeBase64(keyLine.substr(keyLine.find('\n') + 1));
         return withLine(sign(other, f, "version:1.9.1"), 1, [&](std::string l) {
           std::string raw = *decodeBase64(l);
           raw.replace(2, 8, keyRaw.substr(2, 8));
           return base64(raw);
         });
       },
       "does not match its signature"},
      {"tampered package",
       [](auto& f) {
         // Signed first, changed afterwards. One flipped bit in the middle leaves the size as it
         // was, so only the content can give the change away.
         std::string sig = sign(trusted, f, "version:1.9.1");
         std::string bytes = readFile(f);
         bytes[bytes.size() / 2] ^= 0x01;
         writeFile(f, bytes);
         return sig;
       },
       "does not match its signature"},
      {"tampered legacy package",
       [](auto& f) {
         // The legacy form signs the raw package instead of its hash and is verified differently,
         // so it needs a tampering case of its own.
         std::string sig = sign(trusted, f, "version:1.9.1", true);
         writeFile(f, readFile(f) + "x");
         return sig;
       },
       "does not match its signature"},
      {"trusted comment rewritten to the offered version",
       [](auto& f) {
         // Package, key and package signature all match here, and the comment states the offered
         // version. Only the global signature, which covers the trusted comment, shows that a
         // package signed as 1.9.2 is being passed off as 1.9.1.
         return withLine(sign(trusted, f, "version:1.9.2"), 2, [](std::string) { return "trusted comment: version:1.9.1"; });
       },
       "comment was altered"},
      {"no version in the trusted comment", [](auto& f) { return sign(trusted, f, ""); }, "does not state which version"},
      {"another version", [](auto& f) { return sign(trusted, f, "version:1.9.2"); }, "for version 1.9.2, not the offered 1.9.1"},
      {"two versions", [](auto& f) { return sign(trusted, f, "version:1.9.1 version:1.9.2"); }, "does not state which version"},
      {"not Base64", [](auto&) { return std::string("not a signature!"); }, "signature is unreadable"},
      {"unknown algorithm",
       [](auto& f) {
         // Changes the second algorithm letter, turning "ED" into "EX"; key id and signature bytes
         // stay as they were.
         return withLine(sign(trusted, f, "version:1.9.1"), 1, [](std::string l) {
           std::string raw = *decodeBase64(l);
           raw[1] = 'X';
           return base64(raw);
         });
       },
       "unknown algorithm"},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path file = copyOfPackage("case-" + std::to_string(n++) + ".tar.gz");
    // Must run before the check, because several cases alter the file after signing it.
    std::string signature = c.signature(file);
    auto refusal = checkSignedPackage(file, signature, trusted.publicKeyBase64(), "1.9.1");
    if (!c.refusal) {
      EXPECT_FALSE(refusal) << c.name << ": " << refusal.value_or("");
    } else {
      ASSERT_TRUE(refusal) << c.name << " was accepted";
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << c.name << " gave: " << *refusal;
    }
  }
}

TEST_F(SignatureTest, AnUnreadableKeySettingRefusesEverything) {
  std::string signature = sign(trusted, package, "version:1.9.1");
  // Text that is no key file, a key file with a key line far too short, and an empty setting. Four
  // Base64 characters with one '=' hold 2 bytes, while algorithm, key id and key need 2 + 8 + 32 =
  // 42.
  for (const std::string& key : {std::string("garbage"), base64("untrusted comment: x\nRWQ=\n"), std::string()}) {
    auto refusal = checkSignedPackage(package, signature, key, "1.9.1");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("key is unreadable"), std::string::npos) << *refusal;
  }
}

// The table shows that a tab separates fields as well as a space, that the same version stated
// twice still counts while two different ones cancel out, and that "version:" must begin its
// field, so "myversion:1.9.1" states nothing.
TEST(SignedVersion, IsOneSpaceSeparatedField) {
  struct Case {
    const char* comment;
    const char* version;  // nullptr: none
  } cases[] = {
      {"version:1.9.1", "1.9.1"},
      {"timestamp:1797594194\tfile:p.tar.gz\tversion:2.0.0-rc.1", "2.0.0-rc.1"},
      {"version:1.9.1 version:1.9.1", "1.9.1"},
      {"version:1.9.1 version:1.9.2", nullptr},
      {"myversion:1.9.1", nullptr},
      {"version:", nullptr},
      {"timestamp:1797594194\tfile:p\thashed", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto v = signedVersionOf(c.comment);
    if (c.version)
      EXPECT_EQ(v.value_or("<none>"), c.version) << c.comment;
    else
      EXPECT_FALSE(v) << c.comment << " gave " << *v;
  }
}

}  // namespace

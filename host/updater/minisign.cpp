/*
 * Checks that a package carries a valid minisign signature made with a given key and meant for the
 * offered version. checkSignedPackage chains the steps: it decodes and parses the key and
 * signature files, verifies the package, then reads the version from the trusted comment. The
 * order matters, because that comment counts only after verifyFileSignature has checked the
 * signature over it. OpenSSL does the Base64 and the cryptography, and the first step that fails
 * ends the chain with its text.
 */
#include "minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace nolvara::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines are views into text, which must outlive them. Both line endings are accepted and empty
// lines at the end dropped: "a\r\nb\n\n" gives "a" and "b". An empty line in between stays and
// makes the callers' line counts fail.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// This deleter and the two below let unique_ptr free the OpenSSL objects on every return path.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct MdFree {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};

// sig must point to 64 bytes. Both digest arguments below stay null because Ed25519 does its own
// hashing and takes the message in one call.
bool ed25519Verify(const MinisignPublicKey& key, const std::uint8_t* sig, const std::uint8_t* msg, size_t len) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Only 1 means valid; OpenSSL reports a mismatch as 0 and may report other errors as negative
  // numbers, which would count as true in a plain test.
  return EVP_DigestVerify(ctx.get(), sig, 64, msg, len) == 1;
}

// BLAKE2b-512 of the file, read in pieces so that a large package never sits in memory.
std::optional<std::array<std::uint8_t, 64>> blake2b512OfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "BLAKE2B-512", nullptr));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1) return std::nullopt;
  std::vector<char> buffer(1 << 20);
  // The last, short read sets the stream's fail state, but gcount still tells how much arrived. A
  // file of 2.5 MiB is hashed as 1, 1 and 0.5 MiB before the loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1)
      return std::nullopt;
  }
  // Tests bad and not fail, because reaching the end of the file sets the fail bit too.
  if (in.bad()) return std::nullopt;
  std::array<std::uint8_t, 64> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != digest.size()) return std::nullopt;
  return digest;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return std::nullopt;
  std::string data(static_cast<size_t>(size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  // A short count means the file shrank after its size was taken, and a further byte means it
  // grew. Neither is accepted as the whole file.
  if (static_cast<size_t>(in.gcount()) != size || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
  if (compact.size() % 4 != 0) return std::nullopt;
  std::unique_ptr<EVP_ENCODE_CTX, void (*)(EVP_ENCODE_CTX*)> ctx(EVP_ENCODE_CTX_new(), EVP_ENCODE_CTX_free);
  if (!ctx) return std::nullopt;
  // Four characters give at most three bytes, with three bytes to spare. A 64-byte signature takes
  // 88 characters, gets a buffer of 69 and is cut back to 64 at the end.
  std::string out(compact.size() / 4 * 3 + 3, '\0');
  int written = 0, last = 0;
  EVP_DecodeInit(ctx.get());
  // Only a negative result is an error here: 0 means the end of the data or its padding was
  // reached, 1 that more could follow.
  if (EVP_DecodeUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                       reinterpret_cast<const unsigned char*>(compact.data()), static_cast<int>(compact.size())) < 0)
    return std::nullopt;
  if (EVP_DecodeFinal(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
    return std::nullopt;
  out.resize(static_cast<size_t>(written + last));
  return out;
}

Outcome<MinisignPublicKey> parsePublicKeyFile(std::string_view fileText) {
  using Result = Outcome<MinisignPublicKey>;
  auto lines = linesOf(fileText);
  if (lines.size() != 2 || !startsWith(lines[0], kUntrusted)) return Result::failure("The update key is unreadable");
  auto raw = decodeBase64(lines[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which explains the
  // offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return Result::failure("The update key is unreadable");
  MinisignPublicKey key;
  std::memcpy(key.keyId.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return Result::success(key);
}

Outcome<MinisignSignature> parseSignatureFile(std::string_view fileText) {
  using Result = Outcome<MinisignSignature>;
  const char* unreadable = "The update's signature is unreadable";
  auto lines = linesOf(fileText);
  // The four lines are the untrusted comment, the package signature, the trusted comment and the
  // global signature.
  if (lines.size() != 4 || !startsWith(lines[0], kUntrusted) || !startsWith(lines[2], kTrusted))
    return Result::failure(unreadable);
  auto raw = decodeBase64(lines[1]);
  auto global = decodeBase64(lines[3]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature; the global
  // signature stands alone with 64.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) return Result::failure(unreadable);
  MinisignSignature sig;
  // The case of the second letter matters: ED signs the BLAKE2b-512 digest of the file, Ed the
  // file's bytes themselves.
  if (raw->compare(0, 2, "ED") == 0)
    sig.prehashed = true;
  else if (raw->compare(0, 2, "Ed") == 0)
    sig.prehashed = false;
  else
    return Result::failure("The update's signature uses an unknown algorithm");
  std::memcpy(sig.keyId.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  // Must stay untrimmed, since the global signature covers the comment's exact bytes.
  sig.trustedComment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(sig.globalSignature.data(), global->data(), 64);
  return Result::success(sig);
}

Outcome<std::string> verifyFileSignature(const std::filesystem::path& package, const MinisignSignature& sig,
                                         const MinisignPublicKey& key) {
  using Result = Outcome<std::string>;
  // A matching id proves nothing by itself, being just bytes in the signature file. It gives a
  // clearer message than the failed verification would.
  if (sig.keyId != key.keyId) return Result::failure("The update was signed with a key this program does not trust");
  bool valid = false;
  if (sig.prehashed) {
    auto digest = blake2b512OfFile(package);
    if (!digest) return Result::failure("The downloaded update could not be read");
    valid = ed25519Verify(key, sig.signature.data(), digest->data(), digest->size());
  } else {
    // Ed25519 needs the whole message at once, so in this form the package is held in memory.
    auto data = readWholeFile(package);
    if (!data) return Result::failure("The downloaded update could not be read");
    valid = ed25519Verify(key, sig.signature.data(), reinterpret_cast<const std::uint8_t*>(data->data()), data->size());
  }
  if (!valid) return Result::failure("The downloaded update does not match its signature");
  // The trusted comment is only trusted through the global signature.
  std::string signedPart(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  // The global signature covers the 64 signature bytes followed by the comment. That ties the two
  // together: a comment taken from another signature file does not verify.
  signedPart += sig.trustedComment;
  if (!ed25519Verify(key, sig.globalSignature.data(), reinterpret_cast<const std::uint8_t*>(signedPart.data()),
                     signedPart.size()))
    return Result::failure("The update's signature comment was altered");
  return Result::success(sig.trustedComment);
}

// For "file:a.tar.gz version:1.4.0" the result is 1.4.0. Fields end at spaces or tabs, so
// "version: 1.4.0" has an empty value and gives nullopt.
std::optional<std::string> signedVersionOf(std::string_view comment) {
  constexpr std::string_view kField = "version:";
  std::optional<std::string> found;
  size_t i = 0;
  while (i < comment.size()) {
    while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
    size_t end = i;
    while (end < comment.size() && comment[end] != ' ' && comment[end] != '\t') ++end;
    std::string_view field = comment.substr(i, end - i);
    if (startsWith(field, kField)) {
      std::string value(field.substr(kField.size()));
      // Repeating the same version is allowed, but two different ones leave no single answer.
      if (found && *found != value) return std::nullopt;
      found = value;
    }
    i = end;
  }
  if (found && found->empty()) return std::nullopt;
  return found;
}

std::optional<std::string> checkSignedPackage(const std::filesystem::path& package, std::string_view signatureBase64,
                                              std::string_view publicKeyBase64, std::string_view offeredVersion) {
  // The key and the signature each come as Base64 of a whole minisign file, whose own Base64 lines
  // are decoded again by the parsers.
  auto keyFile = decodeBase64(publicKeyBase64);
  if (!keyFile) return "The update key is unreadable";
  auto key = parsePublicKeyFile(*keyFile);
  if (!key.ok()) return key.error;
  auto sigFile = decodeBase64(signatureBase64);
  if (!sigFile) return "The update's signature is unreadable";
  auto sig = parseSignatureFile(*sigFile);
  if (!sig.ok()) return sig.error;
  auto comment = verifyFileSignature(package, *sig.value, *key.value);
  if (!comment.ok()) return comment.error;
  auto version = signedVersionOf(*comment.value);
  if (!version) return "The update's signature does not state which version it was made for";
  // Compared as text, so 1.4 and 1.4.0 differ. A correctly signed package of another version is
  // refused here.
  if (*version != offeredVersion)
    return "The update's signature is for version " + *version + ", not the offered " + std::string(offeredVersion);
  return std::nullopt;
}

}  // namespace nolvara::updater

#pragma once
// minisign public keys and signatures, checked with OpenSSL's Ed25519 and BLAKE2b-512.
//
// A public-key file is a comment line and a Base64 line of "Ed", the 8-byte key id and the
// 32-byte key. A signature file is a comment line, a Base64 line of the algorithm ("ED": the
// package prehashed with BLAKE2b-512; "Ed": the legacy form over the raw package), the key id
// and the 64-byte signature, then the trusted comment line and the Base64 global signature
// over the signature and the trusted comment.

#include "outcome.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nolvara::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// Strict Base64 (ASCII white space ignored); nullopt when the text is not Base64.
std::optional<std::string> decodeBase64(std::string_view text);

Outcome<MinisignPublicKey> parsePublicKeyFile(std::string_view fileText);
Outcome<MinisignSignature> parseSignatureFile(std::string_view fileText);

// Checks a package file against a signature: key id, package signature, global signature.
// Returns the trusted comment when all hold.
Outcome<std::string> verifyFileSignature(const std::filesystem::path& package, const MinisignSignature& signature,
                                         const MinisignPublicKey& key);

// The version a trusted comment states as "version:X.Y.Z" (one of its space-separated fields);
// nullopt when it states none, or several that disagree.
std::optional<std::string> signedVersionOf(std::string_view trustedComment);

// Everything an install requires of a downloaded package: the signature (Base64 of the .minisig
// file, as the manifest carries it) made by the trusted key (Base64 of the public-key file) over
// this file, stating exactly the offered version. nullopt when it holds, else the refusal.
std::optional<std::string> checkSignedPackage(const std::filesystem::path& package, std::string_view signatureBase64,
                                              std::string_view publicKeyBase64, std::string_view offeredVersion);

}  // namespace nolvara::updater

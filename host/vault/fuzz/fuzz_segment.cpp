// The segment rules and the file name sanitiser against their plain restatement.

#include "reference.hpp"
#include "vault/vault.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto cps = fuzzref::decode(input);
  if (!cps) return 0;  // segments come from JSON texts, always UTF-8
  bool fast = nolvara::vault::segmentAllowed(input);
  if (fast != fuzzref::segmentAllowed(*cps)) std::abort();

  // The sanitiser keeps the length in characters and leaves only what the rules allow,
  // so a stored name "prefix-" + cleaned is refused only for its last character.
  std::string cleaned = nolvara::vault::sanitizeFileName(input);
  auto cleanedCps = fuzzref::decode(cleaned);
  if (!cleanedCps || cleanedCps->size() != cps->size()) std::abort();
  std::string stored = "0123456789-" + cleaned;
  bool endsBadly = !cleaned.empty() && (cleaned.back() == ' ' || cleaned.back() == '.');
  if (nolvara::vault::segmentAllowed(stored) == endsBadly) std::abort();
  return 0;
}

// The vectorised UTF-8 check against the plain decoder, and the JSON writer's output.

#include "reference.hpp"
#include "vault/platform.hpp"
#include "vault/vault.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bool valid = nolvara::platform::isValidUtf8(input);
  if (valid != fuzzref::decode(input).has_value()) std::abort();
  if (!valid) {
    // Only refused bytes come this way: replacing what is malformed must leave text that the
    // checker accepts.
    std::string lossy = nolvara::platform::pathToUtf8Lossy(std::filesystem::path(std::string(input)));
    if (!nolvara::platform::isValidUtf8(lossy)) std::abort();
    return 0;
  }
  std::string json;
  nolvara::vault::appendRecordsJson(json, {{std::string(input), std::string(input), "h"}});
  auto parsed = nlohmann::json::parse(json, nullptr, false);
  // Parsing runs with exceptions off, so bad JSON shows as a discarded value, which must be tested
  // before indexing. The text must come back byte for byte, quotes and control characters
  // included.
  if (parsed.is_discarded() || parsed[0]["text"].get<std::string>() != input) std::abort();
  return 0;
}

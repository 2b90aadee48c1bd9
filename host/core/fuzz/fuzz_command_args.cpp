// Argument decoding against arbitrary JSON: it must never crash or throw, a refusal always
// names the command and the key, and a decoded index is never negative or fractional.

#include "command_args.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

template <class T>
void expectRefusalOr(const nolvara::vault::Result<T>& r, std::string_view key) {
  if (r) return;
  const std::string prefix = "invalid args `" + std::string(key) + "` for command `fuzz`: ";
  check(r.failure().rfind(prefix, 0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;
  const nolvara::CommandArgs in("fuzz", args);
  for (const char* key : {"token", "mode", "id", "note", "index", "paths", "files"}) {
    expectRefusalOr(in.text(key), key);
    expectRefusalOr(in.flag(key), key);
    expectRefusalOr(in.texts(key), key);
    expectRefusalOr(in.records(key), key);
    const auto index = in.index(key);
    expectRefusalOr(index, key);
    if (index) {
      const auto& value = args.at(key);
      check(value.is_number_integer() && !value.is_number_float());
      check(value.is_number_unsigned() || value.get<std::int64_t>() >= 0);
    }
  }
  return 0;
}

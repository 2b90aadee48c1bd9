// UUID parsing: every accepted form prints back to a text that parses to the same value.

#include "vault/platform.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto uuid = nolvara::platform::Uuid::parse(text);
  if (!uuid.ok()) {
    if (uuid.failure().empty()) std::abort();
    return 0;
  }
  if (text.size() != 32 && text.size() != 36 && text.size() != 38 && text.size() != 45) std::abort();
  for (bool upper : {false, true}) {
    auto back = nolvara::platform::Uuid::parse(uuid->hyphenated(upper));
    if (!back.ok() || !(*back == *uuid)) std::abort();
  }
  auto simple = nolvara::platform::Uuid::parse(uuid->simple());
  if (!simple.ok() || !(*simple == *uuid)) std::abort();
  return 0;
}

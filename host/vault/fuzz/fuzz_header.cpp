// The header test: no crash on any text, and an answer consistent with the text.

#include "vault/vault.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto uid = nolvara::vault::headerUid(text);
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  bool opening = lf.rfind("---\nnolvara: 1\n", 0) == 0;
  if (!uid.ok()) {
    if (uid.failure() != "format" && uid.failure() != "uid") std::abort();
    if (uid.failure() == "uid" && !opening) std::abort();
    return 0;
  }
  if (!opening || lf.find("\n---\n", 15) == std::string::npos) std::abort();
  // The uid written back in a canonical header reads as the same uid.
  std::string again = "---\nnolvara: 1\nuid: \"" + uid->hyphenated(true) + "\"\n---\n";
  auto reread = nolvara::vault::headerUid(again);
  if (!reread.ok() || !(*reread == *uid)) std::abort();
  return 0;
}

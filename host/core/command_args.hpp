#pragma once
// Decoding of command arguments. Every command decodes all of its arguments before any work;
// a missing or ill-typed argument is refused with a text naming the command and the key,
// e.g. "invalid args `token` for command `load`: missing key". Extra keys are ignored.

#include "result.hpp"
#include "vault.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nolvara {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const nlohmann::json& args)
      : command_(command), args_(args) {}

  vault::Result<std::string> text(std::string_view key) const;
  vault::Result<bool> flag(std::string_view key) const;
  // A whole number of 0 or more; a negative number or a fraction is refused.
  vault::Result<std::uint64_t> index(std::string_view key) const;
  vault::Result<std::vector<std::string>> texts(std::string_view key) const;
  // File records: `path` and `text` texts, `hash` a text, null or absent; other members
  // are ignored.
  vault::Result<std::vector<vault::WriteRecord>> records(std::string_view key) const;

 private:
  // The value under the key, or the refusal for a missing key / an argument list that is no
  // object.
  vault::Result<const nlohmann::json*> find(std::string_view key) const;
  vault::Failure refuse(std::string_view key, std::string_view what) const;

  std::string_view command_;
  const nlohmann::json& args_;
};

// "a text", "a number", ... for refusals.
std::string describeJsonType(const nlohmann::json& value);

}  // namespace nolvara

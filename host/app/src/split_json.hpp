#pragma once
// A wire form for large JSON answers that the page can read without parsing every text:
// every string value moves, unescaped, into one text of its own, and the rest of the answer
// (the skeleton) names each one by its place there. Paths and entry texts make up nearly all
// of a journal's answer, so the page parses a skeleton of a few MB and cuts the texts out of
// one decoded string instead of parsing 80 MB of JSON.
//
// The skeleton is the JSON text  [<length of the strings text>, <answer>]  where <answer> is
// the answer with every string value (object keys stay) replaced by the text "<start>,<end>":
// the range of that value in the strings text, counted in UTF-16 code units as the page counts.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nolvara {

struct SplitJson {
  std::string skeleton;
  std::string strings;  // UTF-8
};

// nullopt when the text is not well-formed JSON with valid UTF-8 strings (no unpaired
// surrogate escapes); the caller then sends the JSON text as it is.
std::optional<SplitJson> splitJson(std::string_view json);

// Told n whenever the first n bytes of the strings are final.
using SplitProgress = std::function<void(std::size_t)>;

// The same, writing the strings into `strings` while the page may already be reading them:
// its room is reserved for the whole text first, so its bytes never move; returns the skeleton.
std::optional<std::string> splitJsonInto(std::string_view json, std::string& strings, const SplitProgress& progress);

}  // namespace nolvara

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
#include <vector>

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

// Bodies that may come after everything else: in every object whose "path" lies in one of
// `folders` (its first segment) and whose "text" is an entry file with a header, the text is cut
// right after the header's closing line. The header stays in the strings; the rest of the text
// goes to the bodies, which are handed over in chunks of about `chunkBytes`, each as soon as it
// is complete; no body spans two chunks.
//
// This form writes every string value as one number, since values lie in the strings one after
// another: the end of its range (its start is the end of the value before). A cut text is
// written as minus one more than the end of its header; its body follows the body before it
// and ends at the next number of the list of body ends, counted in all chunks one after another.
// The skeleton is  [<length of the strings>, <answer>, [<length of each chunk>...],
// [<end of each body>...]].  An answer with a number in it is refused (answers of file records
// have none).
//
// A text is cut only where the page, reading the header alone, finds the same header as in the
// whole text: it begins "---\nnolvara: 1\n", the first "\n---\n" after that closes it, and there
// is no carriage return before that point (the page turns CR LF into LF before it looks).
struct LaterBodies {
  std::vector<std::string> folders;
  std::size_t chunkBytes = 4 * 1024 * 1024;
  std::function<void(std::size_t index, std::string chunk)> chunkDone;
};

// The same, writing the strings into `strings` while the page may already be reading them:
// its room is reserved for the whole text first, so its bytes never move; returns the skeleton.
std::optional<std::string> splitJsonInto(std::string_view json, std::string& strings, const SplitProgress& progress,
                                         const LaterBodies* later = nullptr);

// Where a header-first cut of an entry file's text falls: the length of its header part, or
// npos when the text is not cut.
std::size_t headerCut(std::string_view text);

}  // namespace nolvara

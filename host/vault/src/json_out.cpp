// A small JSON writer for file records: long texts are copied in runs between the few
// characters that need escaping.

#include "vault.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define NOLVARA_JSON_SSE2 1
#endif

namespace nolvara::vault {

namespace {

// 1 for the bytes that must be escaped in a JSON string.
struct EscapeTable {
  bool needs[256] = {};
  // Entries from 0x80 up stay false, so multi-byte UTF-8 sequences are copied unchanged.
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) needs[c] = true;
    needs[static_cast<unsigned char>('"')] = true;
    needs[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr EscapeTable kEscape{};

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  // Start of the bytes not yet copied to out; everything before it is already written.
  const char* run = p;
  while (p < end) {
#ifdef NOLVARA_JSON_SSE2
    // Skip 16 bytes at a time while none of them needs an escape.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // The unsigned maximum with 0x1F equals 0x1F just for bytes 0x00 to 0x1F. A signed compare
      // would also flag UTF-8 bytes from 0x80 up.
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                 _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
      int mask = _mm_movemask_epi8(hit);
      if (mask != 0) {
        // Bit i of the mask stands for byte i, so the lowest set bit is the first hit: mask 0x0028
        // moves p by 3.
        p += __builtin_ctz(static_cast<unsigned>(mask));
        break;
      }
      p += 16;
    }
    // Text whose last full block is clean ends exactly here, and reading *p would go past the end.
    if (p >= end) break;
#endif
    auto c = static_cast<unsigned char>(*p);
    if (!kEscape.needs[c]) {
      ++p;
      continue;
    }
    out.append(run, static_cast<std::size_t>(p - run));
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        static constexpr char kDigits[] = "0123456789abcdef";
        char escape[6] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 15]};
        out.append(escape, 6);
      }
    }
    run = ++p;
  }
  // Writes what follows the last escape, or the whole text if there was none.
  out.append(run, static_cast<std::size_t>(end - run));
  out += '"';
}

void appendRecordJson(std::string& out, const FileRecord& record) {
  out += "{\"path\":";
  appendJsonString(out, record.path);
  out += ",\"text\":";
  appendJsonString(out, record.text);
  out += ",\"hash\":";
  appendJsonString(out, record.hash);
  out += '}';
}

void appendRecordsJson(std::string& out, const std::vector<FileRecord>& records) {
  std::size_t size = 2;
  // Keys, quotes, braces and the comma take 32 bytes a record, so 40 leaves a little room.
  for (const auto& r : records) size += r.path.size() + r.text.size() + r.hash.size() + 40;
  // The extra sixteenth is for escapes, which lengthen the text; more of them just make the string
  // grow again.
  out.reserve(out.size() + size + size / 16);
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    appendRecordJson(out, records[i]);
  }
  out += ']';
}

void appendPairJson(std::string& out, const PickAnswer& pair) {
  out += '[';
  appendJsonString(out, pair.first);
  out += ',';
  appendJsonString(out, pair.second);
  out += ']';
}

}  // namespace nolvara::vault

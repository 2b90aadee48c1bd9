/*
 * Splits a JSON text, in one recursive pass, into a skeleton and one unescaped strings text.
 * value() dispatches on the next character; punctuation, keys and literals are copied to body_,
 * while stringValue() appends each text to strings_ and writes only its position. With LaterBodies
 * given, members() spots the records concerned and stringValue() moves what follows their header
 * into chunks. run() then puts the lengths, known only at the end, around body_. A failure travels
 * up as false to run(), which gives nullopt.
 */
#include "split_json.hpp"

#include "platform.hpp"

#include <charconv>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define NOLVARA_SPLIT_SSE2 1
#endif

namespace nolvara {

namespace {

// UTF-16 code units of valid UTF-8: one per character, two for those beyond U+FFFF, so the
// bytes less the continuation bytes, plus one for each lead byte of four.
std::size_t utf16Length(const char* p, std::size_t n) {
  // For example "é" has 2 bytes, one of them a continuation: 2 - 1 = 1. The bytes F0 9F 98 80 give
  // 4 - 3 + 1 = 2.
  std::size_t units = n, i = 0;
#ifdef NOLVARA_SPLIT_SSE2
  // Per-byte counters (each comparison gives -1 for a hit) summed before they can overflow.
  const __m128i continuation = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i beforeFourByte = _mm_set1_epi8(static_cast<char>(0xEF));
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i tails = zero, fours = zero;
    // 255 rounds add at most 255 to a byte counter, just what it can hold; the outer loop then
    // starts with fresh counters.
    for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // As signed bytes 0x80..0xBF are -128..-65 and 0xF0..0xFF are -16..-1.
      tails = _mm_sub_epi8(tails, _mm_cmplt_epi8(v, continuation));
      fours = _mm_sub_epi8(fours, _mm_and_si128(_mm_cmpgt_epi8(v, beforeFourByte), _mm_cmplt_epi8(v, zero)));
    }
    // Each half of the register gets the sum of its 8 counters, at most 8 * 255 = 2040, so the low
    // and the high half are added.
    const __m128i t = _mm_sad_epu8(tails, zero), f = _mm_sad_epu8(fours, zero);
    units -= static_cast<std::size_t>(_mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_srli_si128(t, 8)));
    units += static_cast<std::size_t>(_mm_cvtsi128_si32(f) + _mm_cvtsi128_si32(_mm_srli_si128(f, 8)));
  }
#endif
  // Counts the bytes left after the last full block of 16, or the whole text without SSE2.
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) == 0x80) --units;
    if (c >= 0xF0) ++units;
  }
  return units;
}

// Writes the code point as UTF-8 at out; returns the end.
char* putUtf8(char* out, std::uint32_t cp) {
  // Writes at most 4 bytes, the room escape() provides. U+00E9 takes two: 0xC0 | 3 = 0xC3 and 0x80
  // | 0x29 = 0xA9.
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Good for one run(), which does not reset the position and counts kept here. The input, strings,
// progress and later are held by pointer or reference and must outlive it.
class Splitter {
 public:
  Splitter(std::string_view json, std::string& strings, const SplitProgress& progress, const LaterBodies* later)
      : p_(json.data()), end_(json.data() + json.size()), strings_(strings), progress_(progress), later_(later) {
    body_.reserve(json.size() / 8 + 64);
    strings_.clear();
    strings_.reserve(json.size());
  }

  // On nullopt the strings may hold a partial result, and progress or chunks may already have been
  // reported.
  std::optional<std::string> run() {
    if (!value(0)) return std::nullopt;
    skipSpace();
    if (p_ != end_) return std::nullopt;
    std::string skeleton;
    skeleton.reserve(body_.size() + 24);
    skeleton += '[';
    appendNumber(skeleton, units_);
    skeleton += ',';
    skeleton += body_;
    if (later_) {
      // The last chunk may still be waiting below chunkBytes; it has to be finished before the
      // chunk lengths are listed.
      if (!chunk_.empty()) finishChunk();
      skeleton += ",[";
      for (std::size_t i = 0; i < chunkUnits_.size(); ++i) {
        if (i) skeleton += ',';
        appendNumber(skeleton, chunkUnits_[i]);
      }
      skeleton += "],[";
      for (std::size_t i = 0; i < bodyEnds_.size(); ++i) {
        if (i) skeleton += ',';
        appendNumber(skeleton, bodyEnds_[i]);
      }
      skeleton += ']';
    }
    skeleton += ']';
    // Reports the total, since the last stretch may be shorter than a step.
    if (progress_) progress_(strings_.size());
    return skeleton;
  }

 private:
  // Bounds the recursion, and so the stack, on deeply nested input. The outermost value has depth
  // 0, so depth 64 is still read and 65 refused.
  static constexpr int kMaxDepth = 64;
  static constexpr std::size_t kProgressStep = 256 * 1024;

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  static void appendNumber(std::string& out, std::size_t n) {
    // A 64-bit number has at most 20 digits, so to_chars cannot run out of room and ec needs no
    // check.
    char digits[24];
    auto [last, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, last);
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    body_ += word;
    p_ += word.size();
    return true;
  }

  bool number() {
    // In the form with later bodies every number of the skeleton is a range.
    if (later_) return false;
    const char* start = p_;
    while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
      ++p_;
    // Any character that starts no JSON value also ends up here and is refused.
    if (p_ == start) return false;
    body_.append(start, p_);  // the page's JSON reader checks its form
    return true;
  }

  // An object key goes into the skeleton as it is written; `name` is its raw text.
  bool key(std::string_view& name) {
    const char* start = p_++;
    while (p_ < end_ && *p_ != '"') {
      if (static_cast<unsigned char>(*p_) < 0x20) return false;
      // An escape is skipped as a pair, so an escaped quote does not end the key. A backslash as
      // the last byte takes p_ beyond end_, which the test after the loop catches.
      p_ += *p_ == '\\' ? 2 : 1;
    }
    if (p_ >= end_) return false;
    ++p_;
    body_.append(start, p_);
    // The name keeps its quotes, which is why members() compares with quoted names.
    name = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

  bool laterFolder(std::string_view path) const {
    // "a/b" gives "a"; a path without a slash is compared whole.
    const std::string_view folder = path.substr(0, path.find('/'));
    for (const std::string& f : later_->folders)
      if (folder == f) return true;
    return false;
  }

  // bodyUnits_ runs on across chunks. Bodies of 10 and 5 units, then one of 7 in the next chunk,
  // give body ends 10, 15, 22 and chunk lengths 15, 7.
  void finishChunk() {
    chunkUnits_.push_back(chunkUnitsSoFar_);
    chunkUnitsSoFar_ = 0;
    chunkStartUnits_ = bodyUnits_;
    if (later_->chunkDone) later_->chunkDone(chunkUnits_.size() - 1, std::move(chunk_));
    // A moved-from string has no specified content, and without chunkDone the text is still there,
    // so the next chunk starts from a new string.
    chunk_ = std::string();
  }

  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool escape() {
    if (p_ >= end_) return false;
    switch (*p_++) {
      case '"': strings_ += '"'; return true;
      case '\\': strings_ += '\\'; return true;
      case '/': strings_ += '/'; return true;
      case 'b': strings_ += '\b'; return true;
      case 'f': strings_ += '\f'; return true;
      case 'n': strings_ += '\n'; return true;
      case 'r': strings_ += '\r'; return true;
      case 't': strings_ += '\t'; return true;
      case 'u': {
        std::uint32_t cp;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t low;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        char encoded[4];
        strings_.append(encoded, putUtf8(encoded, cp));
        return true;
      }
      default: return false;
    }
  }

  // A string value: its text goes, unescaped, to the strings; its range to the skeleton.
  bool stringValue() {
    ++p_;
    const std::size_t from = strings_.size();
    for (;;) {
      const char* run = p_;
#ifdef NOLVARA_SPLIT_SSE2
      // The unsigned maximum of a byte and 0x1F equals 0x1F only for control characters, so bytes
      // from 0x80 up do not count as hits.
      const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
      // Only full blocks are loaded, so nothing is read beyond the input; the byte loop below
      // handles the rest.
      while (end_ - p_ >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) {
          // Bit i of the mask stands for byte i, so the count of trailing zeros is the offset of
          // the first hit.
          p_ += __builtin_ctz(static_cast<unsigned>(mask));
          break;
        }
        p_ += 16;
      }
#endif
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      strings_.append(run, p_);
      if (p_ >= end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') break;
      ++p_;
      if (!escape()) return false;
    }
    ++p_;
    const std::string_view text(strings_.data() + from, strings_.size() - from);
    // Raw bytes were copied unchecked until now. utf16Length() counts correctly only on valid
    // UTF-8, so this comes before any counting.
    if (!platform::isValidUtf8(text)) return false;
    const bool cutHere = cutNext_;
    // Cleared at once, so the permission to cut covers this one value only.
    cutNext_ = false;
    if (later_) {
      // Numbers only: the end of the value in the strings, negative (less one) for a cut text,
      // whose body then ends where the next number of the body list says.
      const std::size_t cut = cutHere ? headerCut(text) : std::string_view::npos;
      if (cut != std::string_view::npos) {
        // The body is copied before the resize below drops it from the strings.
        chunk_.append(text.substr(cut));
        bodyUnits_ += utf16Length(text.data() + cut, text.size() - cut);
        chunkUnitsSoFar_ = bodyUnits_ - chunkStartUnits_;
        bodyEnds_.push_back(bodyUnits_);
        strings_.resize(from + cut);
        units_ += utf16Length(strings_.data() + from, cut);
        // A first value with a header of 19 units is written as -20.
        body_ += '-';
        appendNumber(body_, units_ + 1);
        // Tested only after a whole body is added, so a body stays in one chunk and a chunk may
        // exceed chunkBytes.
        if (chunk_.size() >= later_->chunkBytes) finishChunk();
      } else {
        units_ += utf16Length(text.data(), text.size());
        appendNumber(body_, units_);
      }
      // Progress is reported only between values: while one is being read, its tail may still be
      // cut off again.
      if (progress_ && strings_.size() - published_ >= kProgressStep) progress_(published_ = strings_.size());
      return true;
    }
    body_ += '"';
    // {"a":"hi","b":"é"} becomes {"a":"0,2","b":"2,3"}, and run() puts the total 3 in front. With
    // later bodies it is {"a":2,"b":3}.
    appendNumber(body_, units_);
    body_ += ',';
    units_ += utf16Length(text.data(), text.size());
    appendNumber(body_, units_);
    body_ += '"';
    if (progress_ && strings_.size() - published_ >= kProgressStep) progress_(published_ = strings_.size());
    return true;
  }

  bool value(int depth) {
    if (depth > kMaxDepth) return false;
    skipSpace();
    if (p_ >= end_) return false;
    switch (*p_) {
      case '"': return stringValue();
      case '{': return members(depth);
      case '[': return elements(depth);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool members(int depth) {
    body_ += '{';
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      body_ += '}';
      ++p_;
      return true;
    }
    // Whether this object is a record whose text may be cut (its "path" seen, in a later folder).
    bool laterRecord = false;
    for (;;) {
      skipSpace();
      std::string_view name;
      if (p_ >= end_ || *p_ != '"' || !key(name)) return false;
      skipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      body_ += ':';
      ++p_;
      // Where the value will start in the strings, so that a path can be read back from there
      // unescaped.
      const std::size_t before = strings_.size();
      skipSpace();
      const bool stringNext = p_ < end_ && *p_ == '"';
      // Only a "text" that comes after its record's "path" can be cut; one that comes before it
      // stays whole.
      cutNext_ = later_ && laterRecord && stringNext && name == "\"text\"";
      if (!value(depth + 1)) return false;
      cutNext_ = false;
      if (later_ && stringNext && name == "\"path\"")
        laterRecord = laterFolder(std::string_view(strings_.data() + before, strings_.size() - before));
      skipSpace();
      if (p_ >= end_) return false;
      if (*p_ == '}') {
        body_ += '}';
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      body_ += ',';
      ++p_;
    }
  }

  bool elements(int depth) {
    body_ += '[';
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      body_ += ']';
      ++p_;
      return true;
    }
    // A comma must be followed by another value: in [true,] value() meets the bracket and number()
    // refuses it.
    for (;;) {
      if (!value(depth + 1)) return false;
      skipSpace();
      if (p_ >= end_) return false;
      if (*p_ == ']') {
        body_ += ']';
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      body_ += ',';
      ++p_;
    }
  }

  const char* p_;
  const char* end_;
  std::string body_;
  std::string& strings_;
  const SplitProgress& progress_;
  const LaterBodies* later_;
  std::size_t published_ = 0;
  // Length of the strings so far in UTF-16 units, while strings_.size() counts bytes; both must
  // leave out a cut body.
  std::size_t units_ = 0;
  bool cutNext_ = false;
  std::string chunk_;
  std::size_t chunkUnitsSoFar_ = 0;
  std::size_t chunkStartUnits_ = 0;
  std::size_t bodyUnits_ = 0;
  std::vector<std::size_t> chunkUnits_;
  std::vector<std::size_t> bodyEnds_;
};

}  // namespace

// "---\nnolvara: 1\n---\nText" is cut at 19: the closing line is found at 14, the line feed that
// ends the version line, and 5 characters are added.
std::size_t headerCut(std::string_view text) {
  constexpr std::string_view start = "---\nnolvara: 1\n";
  if (text.substr(0, start.size()) != start) return std::string_view::npos;
  // The page looks for the close from the version line's line feed on.
  const std::size_t close = text.find("\n---\n", start.size() - 1);
  if (close == std::string_view::npos) return std::string_view::npos;
  const std::size_t cut = close + 5;
  // With nothing after the header there is no cut, so a body is never empty.
  if (cut == text.size() || text.substr(0, cut).find('\r') != std::string_view::npos) return std::string_view::npos;
  return cut;
}

std::optional<std::string> splitJsonInto(std::string_view json, std::string& strings, const SplitProgress& progress,
                                         const LaterBodies* later) {
  return Splitter(json, strings, progress, later).run();
}

std::optional<SplitJson> splitJson(std::string_view json) {
  SplitJson split;
  // The empty progress function is a temporary that lives until the end of this statement, long
  // enough for the Splitter that refers to it.
  auto skeleton = splitJsonInto(json, split.strings, {});
  if (!skeleton) return std::nullopt;
  split.skeleton = std::move(*skeleton);
  return split;
}

}  // namespace nolvara

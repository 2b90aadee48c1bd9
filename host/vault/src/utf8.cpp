// UTF-8 validation: a vectorised check (Keiser and Lemire's lookup method, 16 bytes at a time
// with SSSE3) where the processor has it, a scalar one elsewhere. Journal texts are mostly
// Cyrillic, so the two-byte case has to be fast, not only pure ASCII.

#include "platform.hpp"
#include "text.hpp"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Decides whether a byte string is well-formed UTF-8, with two implementations that must agree on
// every input. The scalar one walks sequence by sequence and stops at the first fault. The vector
// one classifies each byte together with the three before it, gathers errors over the whole input
// and looks at them once at the end. Inputs under 16 bytes, and processors or compilers without
// the vector path, take the scalar one.
#define NOLVARA_UTF8_SSSE3 1
#endif

namespace nolvara::platform {

namespace {

bool validScalar(const unsigned char* p, std::size_t n) noexcept {
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // Eight bytes are tested at once: a byte outside ASCII has its top bit set, so a zero mask
      // clears the whole chunk. The memcpy allows any alignment.
      while (i + 8 <= n) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p + i, 8);
        if (chunk & 0x8080808080808080ull) break;
        i += 8;
      }
      while (i < n && p[i] < 0x80) ++i;
      // The ASCII run may have reached the end, so the bound is tested again before a lead byte is
      // read.
      continue;
    }
    unsigned char b0 = p[i];
    // C0 and C1 are left out because they could only encode values below 0x80, which need one
    // byte. "П" is D0 9F and passes here.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (i + 2 >= n) return false;
      unsigned char b1 = p[i + 1];
      // The second byte carries the range limits: E0 needs at least A0, or the value would fit in
      // two bytes, and ED at most 9F, which keeps out the surrogates D800 to DFFF.
      unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
      if (b1 < lo || b1 > hi || (p[i + 2] & 0xC0) != 0x80) return false;
      i += 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (i + 3 >= n) return false;
      unsigned char b1 = p[i + 1];
      // F0 needs at least 90, or three bytes would do; F4 allows at most 8F, as the last code
      // point is U+10FFFF.
      unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
      if (b1 < lo || b1 > hi || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80) return false;
      i += 4;
    } else {
      // What remains is a continuation byte with no lead, C0, C1, or F5 and above.
      return false;
    }
  }
  return true;
}

#ifdef NOLVARA_UTF8_SSSE3

// Error classes of a byte pair (previous byte, this byte).
constexpr std::uint8_t kTooShort = 1 << 0;    // lead byte followed by a lead byte or ASCII
constexpr std::uint8_t kTooLong = 1 << 1;     // ASCII followed by a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;   // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;    // F4 90.. and F5..FF
constexpr std::uint8_t kSurrogate = 1 << 4;   // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;   // C0, C1
// Shares its bit with kOverlong4. Both need a second byte of 80..8F, and the low half of the lead
// tells them apart: 0 for F0, 5 and up for F5..FF. Either way the pair is an error, so nothing is
// lost.
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;   // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;    // continuation after continuation (checked below)
// These classes do not depend on the low half of the previous byte, so every entry of kByte1Low
// must carry them or the AND of the three tables would drop them.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("ssse3"))) inline __m128i high4(__m128i v) {
  // The shift works on 16-bit lanes and pulls in bits of the neighbouring byte; the mask clears
  // them and leaves an index of 0 to 15.
  return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

alignas(16) constexpr std::uint8_t kByte1High[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
    kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
alignas(16) constexpr std::uint8_t kByte1Low[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
    kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};
alignas(16) constexpr std::uint8_t kByte2High[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};

__attribute__((target("ssse3"))) inline __m128i table(const std::uint8_t (&t)[16]) {
  // The aligned load relies on the alignas(16) of the tables.
  return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

__attribute__((target("ssse3"))) inline __m128i blockErrors(__m128i input, __m128i previous) {
  // The last byte of the previous block followed by the first 15 of this one, so each lane sees
  // the byte before it even across the border.
  const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
  const __m128i byte1High = _mm_shuffle_epi8(table(kByte1High), high4(prev1));
  const __m128i byte1Low = _mm_shuffle_epi8(table(kByte1Low), _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
  const __m128i byte2High = _mm_shuffle_epi8(table(kByte2High), high4(input));
  // A class survives only when all three lookups name it. For F4 90 that is kTooLarge; for F4 80
  // no bit is common to the three.
  const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
  // Third and fourth bytes of three- and four-byte sequences must be continuations, and only those.
  const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
  const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
  // The saturating subtraction leaves the top bit set only where the byte two back is E0 or more;
  // the next line does the same for F0 three back.
  const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
  // kTwoConts is the same 0x80 bit, so an expected continuation cancels out. In E2 82 AC, the byte
  // AC gets 0x80 from both sides and yields 0; with 41 in its place only must23 has the bit, and
  // an error remains.
  return _mm_xor_si128(must23, special);
}

// Non-zero where the block ends inside a sequence that the next block has to finish.
__attribute__((target("ssse3"))) inline __m128i incompleteAtEnd(__m128i input) {
  // The largest bytes that may stand in the last three places: EF, DF, BF. A D0 in the last place
  // leaves 11 hex, while one place earlier it leaves 0.
  const __m128i limit = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                      static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  return _mm_subs_epu8(input, limit);
}

__attribute__((target("ssse3"))) bool validSsse3(const unsigned char* p, std::size_t n) noexcept {
  __m128i error = _mm_setzero_si128();
  __m128i previous = _mm_setzero_si128();
  __m128i incomplete = _mm_setzero_si128();
  std::size_t i = 0;
  auto step = [&](__m128i input) {
    if (_mm_movemask_epi8(input) == 0) {
      error = _mm_or_si128(error, incomplete);  // ASCII cannot finish a sequence
      incomplete = _mm_setzero_si128();
    } else {
      error = _mm_or_si128(error, blockErrors(input, previous));
      // The old value is replaced without being added to the errors: blockErrors has already
      // checked the border through the previous block.
      incomplete = incompleteAtEnd(input);
    }
    previous = input;
  };
  for (; i + 64 <= n; i += 64) {
    // Four blocks at once when all of them are ASCII.
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
      error = _mm_or_si128(error, incomplete);
      incomplete = _mm_setzero_si128();
      // Only the last block matters to what follows, since the checks look back three bytes at
      // most.
      previous = d;
      continue;
    }
    step(a);
    step(b);
    step(c);
    step(d);
  }
  for (; i + 16 <= n; i += 16) step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  if (i < n) {
    // Copying avoids reading past the input. The zero padding counts as ASCII, so a sequence cut
    // off by the end shows up as too short.
    alignas(16) unsigned char tail[16] = {};
    std::memcpy(tail, p + i, n - i);
    step(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
  }
  // Catches input whose last full block ends inside a sequence, with no tail to reveal it.
  error = _mm_or_si128(error, incomplete);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

bool haveSsse3() noexcept {
  // The processor is asked once; later calls reuse the answer.
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}

#endif

}  // namespace

bool isValidUtf8(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#ifdef NOLVARA_UTF8_SSSE3
  // The processor test must come before the call, because validSsse3 is compiled for instructions
  // that it may lack.
  if (bytes.size() >= 16 && haveSsse3()) return validSsse3(p, bytes.size());
#endif
  return validScalar(p, bytes.size());
}

}  // namespace nolvara::platform

#include "viewer/Utf8Validity.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DARVENA_WIDE_UTF8_CHECK 1
#endif

namespace viewer {
namespace {

inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Cyrillic text is made of ASCII and two-byte sequences; eight bytes of such text
// are checked at once. In each word every continuation byte must follow a lead byte
// (the previous word's last byte counts for the first), no other byte may have its
// two top bits set, and no lead may be C0 or C1 (overlong forms). Any other word
// (three- and four-byte sequences, faults) is checked one sequence at a time from
// the sequence boundary before it.
bool IsMultiByteUtf8Plain(const unsigned char* P, const unsigned char* End) {
  std::uint64_t seen = 0;  // continuation bytes met in words checked at once
  bool multiByte = false;
  std::uint64_t carry = 0;  // 0x80 when the byte before P opened a two-byte sequence
  while (P < End) {
    if (End - P >= 8) {
      const std::uint64_t v = Load8(P);
      const std::uint64_t bit7 = v & kHighBits;
      const std::uint64_t bit6 = (v << 1) & kHighBits;
      const std::uint64_t bit5 = (v << 2) & kHighBits;
      const std::uint64_t cont = bit7 & ~bit6;
      const std::uint64_t lead = bit7 & bit6;
      const std::uint64_t low = v & (0x1E * kOnes);
      const std::uint64_t lowZero = ~(((low & (0x7F * kOnes)) + 0x7F * kOnes) | low) & kHighBits;
      if ((lead & (bit5 | lowZero)) == 0 && cont == ((lead << 8) | carry)) {
        seen |= cont;
        carry = lead >> 56;
        P += 8;
        continue;
      }
      // Back to the boundary of the sequence the previous word opened.
      if (carry != 0) --P;
      carry = 0;
    } else if (carry != 0) {
      --P;
      carry = 0;
    }
    if (*P < 0x80) {
      ++P;
      continue;
    }
    const int length = Utf8SequenceLength(P, End);
    if (length == 0) return false;
    multiByte = true;
    P += length;
  }
  // A lead byte at the very end was left open: UTF-8 it is not.
  if (carry != 0) return false;
  return multiByte || seen != 0;
}

#if defined(DARVENA_WIDE_UTF8_CHECK)

// Every fault of UTF-8 shows in a pair of neighbouring bytes, or in a continuation
// byte that a lead two or three bytes back asks for. A pair's faults are found by
// three lookups, by the first byte's high and low halves and the second byte's high
// half; each gives the faults that half allows, and a bit left in all three is a
// fault. The bits:
constexpr std::uint8_t kTooShort = 1 << 0;      // a lead, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0, then 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4, then 90..BF; F5..FF, then 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED, then A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0 or C1, then a continuation
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF, then 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0, then 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // a continuation after a continuation
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// Two continuations in a row are a fault unless a three- or four-byte lead asks for
// them, so kTwoConts is the top bit: it is cancelled by the lead's 0x80 below.
constexpr std::uint8_t kFirstHigh[16] = {kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTwoConts,
                                         kTwoConts,
                                         kTwoConts,
                                         kTwoConts,
                                         kTooShort | kOverlong2,
                                         kTooShort,
                                         kTooShort | kOverlong3 | kSurrogate,
                                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                        kCarry | kOverlong2,
                                        kCarry,
                                        kCarry,
                                        kCarry | kTooLarge,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

__attribute__((target("avx2"))) inline __m256i Table(const std::uint8_t (&Entries)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Entries)));
}

// The faults of the 32 bytes of Block, given the 32 bytes before it.
__attribute__((target("avx2"))) inline __m256i BlockFaults(__m256i Block, __m256i Before,
                                                           __m256i FirstHigh, __m256i FirstLow,
                                                           __m256i SecondHigh) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  // The bytes 1, 2 and 3 places back of each byte of Block.
  const __m256i joined = _mm256_permute2x128_si256(Before, Block, 0x21);
  const __m256i back1 = _mm256_alignr_epi8(Block, joined, 15);
  const __m256i back2 = _mm256_alignr_epi8(Block, joined, 14);
  const __m256i back3 = _mm256_alignr_epi8(Block, joined, 13);
  const __m256i pair = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(FirstHigh, _mm256_and_si256(_mm256_srli_epi16(back1, 4), nibble)),
          _mm256_shuffle_epi8(FirstLow, _mm256_and_si256(back1, nibble))),
      _mm256_shuffle_epi8(SecondHigh, _mm256_and_si256(_mm256_srli_epi16(Block, 4), nibble)));
  // 0x80 where a lead two places back is E0..FF or three places back is F0..FF: the
  // byte must be a continuation, and the second of two in a row.
  const __m256i wanted = _mm256_and_si256(
      _mm256_or_si256(_mm256_subs_epu8(back2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                      _mm256_subs_epu8(back3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
      _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(pair, wanted);
}

__attribute__((target("avx2"))) bool IsMultiByteUtf8Wide(const unsigned char* P,
                                                         const unsigned char* End) {
  const __m256i firstHigh = Table(kFirstHigh);
  const __m256i firstLow = Table(kFirstLow);
  const __m256i secondHigh = Table(kSecondHigh);
  __m256i before = _mm256_setzero_si256();
  __m256i faults = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();
  // Windows-1251 text fails within its first few letters; faults are looked at
  // every 2 KB so that such a document costs next to nothing.
  constexpr std::ptrdiff_t kStride = 2048;
  while (End - P >= 32) {
    const unsigned char* stop = P + ((End - P) / 32 > kStride / 32 ? kStride : (End - P) / 32 * 32);
    for (; P < stop; P += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
      faults = _mm256_or_si256(faults, BlockFaults(block, before, firstHigh, firstLow, secondHigh));
      high = _mm256_or_si256(high, block);
      before = block;
    }
    if (!_mm256_testz_si256(faults, faults)) return false;
  }
  // The tail, fewer than 32 bytes, and after it at least one zero: ASCII, so a
  // sequence cut by the end shows as a lead without its continuations.
  alignas(32) unsigned char last[32] = {};
  std::memcpy(last, P, static_cast<std::size_t>(End - P));
  const __m256i block = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
  faults = _mm256_or_si256(faults, BlockFaults(block, before, firstHigh, firstLow, secondHigh));
  high = _mm256_or_si256(high, block);
  // Well-formed text with any byte of 80..FF holds a multi-byte sequence.
  return _mm256_testz_si256(faults, faults) && _mm256_movemask_epi8(high) != 0;
}

#endif

}  // namespace

bool HasWideUtf8Check() {
#if defined(DARVENA_WIDE_UTF8_CHECK)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool IsMultiByteUtf8(std::string_view Bytes, TUtf8CheckPath Path) {
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
#if defined(DARVENA_WIDE_UTF8_CHECK)
  if (Path == TUtf8CheckPath::Wide && HasWideUtf8Check())
    return IsMultiByteUtf8Wide(p, p + Bytes.size());
#endif
  (void)Path;
  return IsMultiByteUtf8Plain(p, p + Bytes.size());
}

bool IsMultiByteUtf8(std::string_view Bytes) {
  return IsMultiByteUtf8(Bytes, TUtf8CheckPath::Wide);
}

}  // namespace viewer

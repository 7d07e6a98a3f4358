/*
 * Finds the first byte in Text[From, To) that equals A or B and returns its index, or To when
 * there is none. The wide path tests 16 bytes per step and hands the last few bytes to the plain
 * loop, so both paths give the same answer.
 */
#include "richedit/ByteScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace richedit {

namespace {

// An empty range (From >= To) returns To at once.
std::size_t FindPlain(const unsigned char* Text, std::size_t From, std::size_t To, unsigned char A,
                      unsigned char B) {
  for (std::size_t i = From; i < To; ++i)
    if (Text[i] == A || Text[i] == B) return i;
  return To;
}

#if defined(__SSE2__)
std::size_t FindWide(const unsigned char* Text, std::size_t From, std::size_t To, unsigned char A,
                     unsigned char B) {
  const __m128i a = _mm_set1_epi8(static_cast<char>(A));
  const __m128i b = _mm_set1_epi8(static_cast<char>(B));
  std::size_t i = From;
  // Runs only while a whole 16-byte block fits before To, so no load reads past To.
  for (; i + 16 <= To; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + i));
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
    // Bit j of the mask is byte i + j, so the lowest set bit is the earliest match.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return FindPlain(Text, i, To, A, B);
}
#elif defined(__ARM_NEON)
std::size_t FindWide(const unsigned char* Text, std::size_t From, std::size_t To, unsigned char A,
                     unsigned char B) {
  const uint8x16_t a = vdupq_n_u8(A);
  const uint8x16_t b = vdupq_n_u8(B);
  std::size_t i = From;
  for (; i + 16 <= To; i += 16) {
    const uint8x16_t v = vld1q_u8(Text + i);
    const uint8x16_t hits = vorrq_u8(vceqq_u8(v, a), vceqq_u8(v, b));
    // Narrowing each 16-bit lane by 4 bits leaves 4 bits per byte: 0xF for a hit.
    const uint64_t mask =
        vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hits), 4)), 0);
    // Each byte takes 4 bits of the mask, so a hit at byte 3 sets bits 12..15, ctz gives 12, and
    // 12 / 4 = 3.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctzll(mask) / 4);
  }
  return FindPlain(Text, i, To, A, B);
}
#endif

}  // namespace

std::size_t FindEitherByte(const unsigned char* Text, std::size_t From, std::size_t To,
                           unsigned char A, unsigned char B, TScanPath Path) {
#if defined(__SSE2__) || defined(__ARM_NEON)
  // Builds with neither SSE2 nor NEON ignore Path and always scan byte by byte.
  if (Path == TScanPath::Wide) return FindWide(Text, From, To, A, B);
#else
  (void)Path;
#endif
  return FindPlain(Text, From, To, A, B);
}

}  // namespace richedit

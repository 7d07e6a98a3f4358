// The search's wide scan: which of 16 bytes hold either of two values, in one step
// (SSE2 on x86-64, NEON on arm64). Where there is none, or where the build asks for
// it, the search takes its plain byte-by-byte path, which gives the same answers.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace richedit {

enum class TScanPath { Plain, Wide };

#if defined(__SSE2__) || defined(__ARM_NEON)
inline constexpr bool kHasWideScan = true;
#else
inline constexpr bool kHasWideScan = false;
#endif

// The path the search takes: the wide one where there is one, unless the build
// asks for the plain one (DARVENA_PLAIN_SEARCH).
#if defined(DARVENA_PLAIN_SEARCH)
inline constexpr TScanPath kSearchScanPath = TScanPath::Plain;
#else
inline constexpr TScanPath kSearchScanPath = kHasWideScan ? TScanPath::Wide : TScanPath::Plain;
#endif

// Bits of EitherByteMask per byte of the block: byte j is bit kMaskBitsPerByte * j.
#if defined(__SSE2__) || !defined(__ARM_NEON)
inline constexpr int kMaskBitsPerByte = 1;
#else
inline constexpr int kMaskBitsPerByte = 4;
#endif

#if defined(__SSE2__) || defined(__ARM_NEON)
// The bytes of Block[0..16) equal to A or B, one bit each (see kMaskBitsPerByte).
inline std::uint64_t EitherByteMask(const unsigned char* Block, unsigned char A, unsigned char B) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(A))),
                                    _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(B))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
#else
  const uint8x16_t v = vld1q_u8(Block);
  const uint8x16_t hits = vorrq_u8(vceqq_u8(v, vdupq_n_u8(A)), vceqq_u8(v, vdupq_n_u8(B)));
  // Narrowing each 16-bit lane by 4 bits leaves 4 bits per byte, 0xF for a hit;
  // one of the four is kept.
  const std::uint64_t nibbles =
      vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hits), 4)), 0);
  return nibbles & 0x1111111111111111ull;
#endif
}
#endif

}  // namespace richedit

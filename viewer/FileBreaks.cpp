#include "viewer/FileBreaks.h"

#include <algorithm>

#include "richedit/ByteScan.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace viewer {
namespace {

using richedit::kMaskBitsPerByte;

#if defined(__SSE2__) || defined(__ARM_NEON)
constexpr bool kWide = richedit::kSearchScanPath == richedit::TScanPath::Wide;

std::uint64_t BreakMask(const char* Block) {
  return richedit::EitherByteMask(reinterpret_cast<const unsigned char*>(Block), '\r', '\n');
}
#else
constexpr bool kWide = false;

std::uint64_t BreakMask(const char*) {
  return 0;
}
#endif

// Whether the run of breaks that holds the break bytes at At and At + 1 has two
// breaks or more: it does unless the two are one CR LF (a third byte settles it).
bool TwoBreaksAt(std::string_view Text, std::size_t At, std::size_t To) {
  if (!(Text[At] == '\r' && Text[At + 1] == '\n')) return true;
  return At + 2 < To && IsBreakByte(Text[At + 2]);
}

}  // namespace

std::size_t FindSeparatorRun(std::string_view Text, std::size_t From, std::size_t To) {
  const char* text = Text.data();
  std::size_t i = From;
#if defined(__SSE2__)
  if (kWide) {
    // Two break bytes in a row that are not one CR LF, or three in a row.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    auto load = [text](std::size_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    };
    for (; i + 18 <= To; i += 16) {
      const __m128i v0 = load(i), v1 = load(i + 1), v2 = load(i + 2);
      const __m128i cr0 = _mm_cmpeq_epi8(v0, cr);
      const __m128i lf1 = _mm_cmpeq_epi8(v1, lf);
      const __m128i b0 = _mm_or_si128(cr0, _mm_cmpeq_epi8(v0, lf));
      const __m128i b1 = _mm_or_si128(_mm_cmpeq_epi8(v1, cr), lf1);
      const __m128i b2 = _mm_or_si128(_mm_cmpeq_epi8(v2, cr), _mm_cmpeq_epi8(v2, lf));
      const __m128i pair = _mm_and_si128(b0, b1);
      const __m128i hits =
          _mm_or_si128(_mm_andnot_si128(_mm_and_si128(cr0, lf1), pair), _mm_and_si128(pair, b2));
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0)
        return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; i + 1 < To; ++i)
    if (IsBreakByte(text[i]) && IsBreakByte(text[i + 1]) && TwoBreaksAt(Text, i, To)) return i;
  return To;
}

namespace {

// The CR and LF bytes of a block of up to 64 bytes, one bit each.
struct TBreakMasks {
  std::uint64_t Cr = 0;
  std::uint64_t Lf = 0;
};

TBreakMasks PlainMasks(const char* Block, std::size_t Size) {
  TBreakMasks masks;
  for (std::size_t j = 0; j < Size; ++j) {
    masks.Cr |= static_cast<std::uint64_t>(Block[j] == '\r') << j;
    masks.Lf |= static_cast<std::uint64_t>(Block[j] == '\n') << j;
  }
  return masks;
}

#if defined(__SSE2__)
void Sse2Masks(const char* Blocks, std::size_t Count, TBreakMasks* Out) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t b = 0; b < Count; ++b) {
    TBreakMasks masks;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 64 * b + 16 * k));
      masks.Cr |= static_cast<std::uint64_t>(
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
                  << (16 * k);
      masks.Lf |= static_cast<std::uint64_t>(
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
                  << (16 * k);
    }
    Out[b] = masks;
  }
}

[[gnu::target("avx2")]] void Avx2Masks(const char* Blocks, std::size_t Count, TBreakMasks* Out) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  for (std::size_t b = 0; b < Count; ++b) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks + 64 * b));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks + 64 * b + 32));
    const auto crLo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, cr)));
    const auto crHi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, cr)));
    const auto lfLo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lf)));
    const auto lfHi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lf)));
    Out[b] = {crLo | (static_cast<std::uint64_t>(crHi) << 32),
              lfLo | (static_cast<std::uint64_t>(lfHi) << 32)};
  }
}

bool HasAvx2() {
  static const bool has =
      __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  return has;
}
#endif

// The count so far, block after block.
struct TMeasure {
  TTextShape Shape;
  std::int64_t Separators = 0;
  std::int64_t Continuing = 0;   // continuing breaks of the current run so far
  std::uint64_t CarryCr = 0;     // the byte in front of the block is a CR
  std::uint64_t CarryBreak = 0;  // ... is a CR or LF
};

// Takes in the masks of blocks of Size bytes (the last may be shorter). A break
// begins at every CR and at every LF that no CR comes just before; a run of breaks
// begins at a break byte that no break byte comes just before. Separators pair the
// breaks of a run from its first one on, so every second break after a run's
// first (its first, third... "continuing" break) closes one. Continuing breaks are
// rare (empty lines), and only blocks that hold one are looked at bit by bit.
[[gnu::always_inline]] inline void Take(TMeasure& M, const TBreakMasks* Masks, std::size_t Count,
                                        std::size_t LastSize) {
  for (std::size_t b = 0; b < Count; ++b) {
    const TBreakMasks& m = Masks[b];
    const std::size_t size = b + 1 == Count ? LastSize : 64;
    const std::uint64_t any = m.Cr | m.Lf;
    const std::uint64_t afterBreak = (any << 1) | M.CarryBreak;
    const std::uint64_t closesCrLf = m.Lf & ((m.Cr << 1) | M.CarryCr);
    const std::uint64_t starts = any & ~closesCrLf;
    const std::uint64_t runStarts = any & ~afterBreak;
    const std::uint64_t continues = starts & afterBreak;
    const int count = __builtin_popcountll(starts);
    M.Shape.Breaks += count;
    M.Shape.ShortBreaks += count - __builtin_popcountll(closesCrLf);
    if (continues == 0) {
      if (runStarts != 0) M.Continuing = 0;
    } else {
      for (std::uint64_t events = runStarts | continues; events != 0; events &= events - 1) {
        const std::uint64_t bit = events & (~events + 1);
        if ((runStarts & bit) != 0) {
          M.Continuing = 0;
        } else if (++M.Continuing % 2 == 1) {
          ++M.Separators;
        }
      }
    }
    M.CarryCr = (m.Cr >> (size - 1)) & 1;
    M.CarryBreak = (any >> (size - 1)) & 1;
  }
}

#if defined(__SSE2__)
[[gnu::target("popcnt")]] void TakeCounting(TMeasure& M, const TBreakMasks* Masks,
                                            std::size_t Count, std::size_t LastSize) {
  Take(M, Masks, Count, LastSize);
}
#endif

void TakePlain(TMeasure& M, const TBreakMasks* Masks, std::size_t Count, std::size_t LastSize) {
  Take(M, Masks, Count, LastSize);
}

}  // namespace

TTextShape MeasureText(std::string_view Bytes) {
  TMeasure measure;
  constexpr std::size_t kBlocks = 64;  // 4 KB at a time
  TBreakMasks masks[kBlocks];
  bool avx2 = false;
#if defined(__SSE2__)
  avx2 = kWide && HasAvx2();
#endif
  for (std::size_t at = 0; at < Bytes.size(); at += 64 * kBlocks) {
    const std::size_t size = std::min(Bytes.size() - at, 64 * kBlocks);
    const std::size_t whole = size / 64;
    const char* data = Bytes.data() + at;
#if defined(__SSE2__)
    if (avx2) {
      Avx2Masks(data, whole, masks);
    } else if (kWide) {
      Sse2Masks(data, whole, masks);
    } else
#endif
    {
      for (std::size_t b = 0; b < whole; ++b)
        masks[b] = PlainMasks(data + 64 * b, 64);
    }
    std::size_t count = whole;
    std::size_t lastSize = 64;
    if (size % 64 != 0) {
      masks[count++] = PlainMasks(data + 64 * whole, size % 64);
      lastSize = size % 64;
    }
#if defined(__SSE2__)
    if (avx2) {
      TakeCounting(measure, masks, count, lastSize);
      continue;
    }
#endif
    TakePlain(measure, masks, count, lastSize);
  }
  TTextShape shape = measure.Shape;
  shape.ParaCount = measure.Separators + 1;
  if (!Bytes.empty()) shape.Lines = shape.Breaks + (IsBreakByte(Bytes.back()) ? 0 : 1);
  return shape;
}

std::size_t FindBreakByte(std::string_view Text, std::size_t From, std::size_t To) {
  const char* text = Text.data();
  std::size_t i = From;
  if (kWide) {
    for (; i + 16 <= To; i += 16) {
      const std::uint64_t mask = BreakMask(text + i);
      if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctzll(mask)) / kMaskBitsPerByte;
    }
  }
  for (; i < To; ++i)
    if (IsBreakByte(text[i])) return i;
  return To;
}

std::size_t FindBreakByteBefore(std::string_view Text, std::size_t From, std::size_t To) {
  const char* text = Text.data();
  std::size_t i = To;
  if (kWide) {
    for (; i >= From + 16; i -= 16) {
      const std::uint64_t mask = BreakMask(text + i - 16);
      if (mask != 0) {
        return i - 16 + static_cast<std::size_t>(63 - __builtin_clzll(mask)) / kMaskBitsPerByte;
      }
    }
  }
  while (i > From) {
    --i;
    if (IsBreakByte(text[i])) return i;
  }
  return To;
}

}  // namespace viewer

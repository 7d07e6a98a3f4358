#include "viewer/FileBreaks.h"

#include "richedit/ByteScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Calls Visit(offset) for every CR and LF of [From, To) of Text, in order.
template <class TVisit>
void ForEachBreakByte(std::string_view Text, std::size_t From, std::size_t To, TVisit Visit) {
  const char* text = Text.data();
  std::size_t i = From;
  if (kWide) {
    for (; i + 16 <= To; i += 16) {
      std::uint64_t mask = BreakMask(text + i);
      while (mask != 0) {
        Visit(i + static_cast<std::size_t>(__builtin_ctzll(mask)) / kMaskBitsPerByte);
        mask &= mask - 1;
      }
    }
  }
  for (; i < To; ++i)
    if (IsBreakByte(text[i])) Visit(i);
}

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

TTextShape MeasureText(std::string_view Bytes) {
  TTextShape shape;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t breakEnd = kNone;  // behind the last break
  std::size_t crAt = kNone;      // the last CR, which began a break
  std::int64_t run = 0;          // breaks in the run that ends at breakEnd
  std::int64_t separators = 0;
  ForEachBreakByte(Bytes, 0, Bytes.size(), [&](std::size_t at) {
    if (Bytes[at] == '\n' && crAt != kNone && crAt + 1 == at) {
      breakEnd = at + 1;  // the LF of a CR LF
      --shape.ShortBreaks;
      return;
    }
    ++shape.Breaks;
    ++shape.ShortBreaks;
    // Separators pair the breaks of a run from its first one on, as the paragraph
    // index finds them in the loaded text.
    if (at == breakEnd) {
      ++run;
    } else {
      separators += run / 2;
      run = 1;
    }
    breakEnd = at + 1;
    if (Bytes[at] == '\r') crAt = at;
  });
  separators += run / 2;
  shape.ParaCount = separators + 1;
  if (!Bytes.empty()) shape.Lines = shape.Breaks + (breakEnd == Bytes.size() ? 0 : 1);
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

#include "viewer/FileBreaks.h"

#include "richedit/ByteScan.h"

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

}  // namespace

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

// Forward search of the model's text, case-insensitive by the Windows-1251 case
// table. The scan looks for the rarest character of the key (both of its cases at
// once, 16 characters per step where the processor allows) and compares the rest
// of the key only there.
#include "richedit/TextSearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/CodePageTables.h"
#include "richedit/LetterFrequency.h"
#include "richedit/TextModel.h"

namespace richedit {

namespace {

using platform::tables::kAnsiUpper;

bool IsWordChar(unsigned char c) {
  return platform::tables::kAnsiClass[c] != 0 || c == '_';
}

}  // namespace

int TTextModel::FindText(std::string_view what, int start, int length, bool wholeWord) const {
  return FindInText(Text(), what, start, length, wholeWord, kSearchScanPath);
}

int FindInText(std::string_view Text, std::string_view what, int start, int length, bool wholeWord,
               TScanPath Path) {
  const int size = static_cast<int>(Text.size());
  if (what.empty() || length < 0 || start < 0 || start > size) return -1;
  const std::size_t end =
      static_cast<std::size_t>(std::min<long long>(static_cast<long long>(start) + length, size));
  const std::size_t m = what.size();
  if (end - start < m) return -1;

  std::string key(m, '\0');
  for (std::size_t j = 0; j < m; ++j)
    key[j] = static_cast<char>(kAnsiUpper[static_cast<unsigned char>(what[j])]);

  // The character of the key to scan for, and the characters that fold to it.
  std::size_t pivot = 0;
  for (std::size_t j = 1; j < m; ++j)
    if (kLetterFrequency[static_cast<unsigned char>(key[j])] <
        kLetterFrequency[static_cast<unsigned char>(key[pivot])])
      pivot = j;
  const unsigned char folded = static_cast<unsigned char>(key[pivot]);
  unsigned char variants[256];
  int variantCount = 0;
  for (int c = 0; c < 256; ++c)
    if (kAnsiUpper[c] == folded) variants[variantCount++] = static_cast<unsigned char>(c);

  const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* ukey = reinterpret_cast<const unsigned char*>(key.data());

  // Whether the key occurs at s (its pivot character is already known to match).
  auto matchesAt = [&](std::size_t s) {
    for (std::size_t j = 0; j < m; ++j)
      if (kAnsiUpper[text[s + j]] != ukey[j]) return false;
    if (wholeWord) {
      if (s > 0 && IsWordChar(text[s - 1])) return false;
      if (s + m < static_cast<std::size_t>(size) && IsWordChar(text[s + m])) return false;
    }
    return true;
  };

  // Pivot positions to look at: [first, last].
  std::size_t i = start + pivot;
  const std::size_t last = end - m + pivot;

  if (variantCount == 1) {
    while (i <= last) {
      const void* hit = std::memchr(text + i, variants[0], last + 1 - i);
      if (hit == nullptr) return -1;
      i = static_cast<const unsigned char*>(hit) - text;
      if (matchesAt(i - pivot)) return static_cast<int>(i - pivot);
      ++i;
    }
    return -1;
  }

#if defined(__SSE2__) || defined(__ARM_NEON)
  if (variantCount == 2 && Path == TScanPath::Wide) {
    while (i + 16 <= last + 1) {
      std::uint64_t mask = EitherByteMask(text + i, variants[0], variants[1]);
      while (mask != 0) {
        const std::size_t at =
            i + static_cast<std::size_t>(__builtin_ctzll(mask)) / kMaskBitsPerByte;
        if (matchesAt(at - pivot)) return static_cast<int>(at - pivot);
        mask &= mask - 1;
      }
      i += 16;
    }
  }
#else
  (void)Path;
#endif

  for (; i <= last; ++i)
    if (kAnsiUpper[text[i]] == folded && matchesAt(i - pivot)) return static_cast<int>(i - pivot);
  return -1;
}

}  // namespace richedit

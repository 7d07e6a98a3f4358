/*
 * Searches text for a key without regard to case, optionally as a whole word. The constructor
 * folds the key with kAnsiUpper and picks two probe positions in it. For each probe it records up
 * to four byte values that fold to the probe's character. Find then scans plainly, with SSE2 (16
 * starts a step) or with AVX2 (32). The wide scans test both probe bytes at every start and
 * confirm each candidate with MatchesAt, so the first full match wins on every path.
 */
#include "richedit/KeyScan.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/CodePageTables.h"
#include "richedit/LetterFrequency.h"

namespace richedit {
namespace {

using platform::tables::kAnsiUpper;

// A byte counts as part of a word when kAnsiClass is nonzero for it, or when it is an underscore.
bool IsWordChar(unsigned char c) {
  return platform::tables::kAnsiClass[c] != 0 || c == '_';
}

// The CPU check runs once and is cached in the static. Builds for other CPUs never use AVX2.
bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
#else
  return false;
#endif
}

}  // namespace

TKeyScan::TKeyScan(std::string_view What, bool WholeWord, TScanPath Path)
    : key_(What.size(), '\0'), wholeWord_(WholeWord) {
  const std::size_t m = What.size();
  for (std::size_t j = 0; j < m; ++j)
    key_[j] = static_cast<char>(kAnsiUpper[static_cast<unsigned char>(What[j])]);
  // An empty key sets no probes. Find returns -1 for it before any probe is read.
  if (m == 0) return;
  auto rarity = [this](std::size_t j) {
    return kLetterFrequency[static_cast<unsigned char>(key_[j])];
  };
  std::size_t a = 0;
  // The first probe is the position with the lowest kLetterFrequency value. On a tie, the earliest
  // position is kept.
  for (std::size_t j = 1; j < m; ++j)
    if (rarity(j) < rarity(a)) a = j;
  // The second probe: the rarest other character of the key, one that differs from
  // the first where the key has one.
  std::size_t b = a;
  // Pass 0 skips positions that hold the same folded character as a. If there are none, as in
  // "AAA", pass 1 takes any other position. For a one-character key, b stays equal to a.
  for (int pass = 0; pass < 2 && b == a; ++pass) {
    for (std::size_t j = 0; j < m; ++j) {
      if (j == a || (pass == 0 && key_[j] == key_[a])) continue;
      if (b == a || rarity(j) < rarity(b)) b = j;
    }
  }
  bool fits = true;
  for (auto [probe, at] : {std::pair{&first_, a}, std::pair{&second_, b}}) {
    probe->At = at;
    const unsigned char folded = static_cast<unsigned char>(key_[at]);
    for (int c = 0; c < 256; ++c) {
      if (kAnsiUpper[c] != folded) continue;
      // CaseCount counts every matching byte, even past the four slots. The stored bytes always
      // include the key's own byte, so CaseCount is at least 1.
      if (probe->CaseCount < 4) probe->Cases[probe->CaseCount] = static_cast<unsigned char>(c);
      ++probe->CaseCount;
    }
    // The wide scans compare against only four values, so a probe with more cases turns them off.
    if (probe->CaseCount > 4) fits = false;
    // Unused slots repeat the last case, so the extra compares find nothing new.
    for (int k = probe->CaseCount; k < 4; ++k)
      probe->Cases[k] = probe->Cases[probe->CaseCount - 1];
  }
  wide_ = fits && Path == TScanPath::Wide;
  avx2_ = wide_ && HasAvx2();
}

bool TKeyScan::MatchesAt(const unsigned char* Text, std::size_t Size, std::size_t At) const {
  const auto* key = reinterpret_cast<const unsigned char*>(key_.data());
  const std::size_t m = key_.size();
  for (std::size_t j = 0; j < m; ++j)
    if (kAnsiUpper[Text[At + j]] != key[j]) return false;
  if (wholeWord_) {
    // The start and end of the text count as word boundaries.
    if (At > 0 && IsWordChar(Text[At - 1])) return false;
    if (At + m < Size && IsWordChar(Text[At + m])) return false;
  }
  return true;
}

std::ptrdiff_t TKeyScan::FindPlain(const unsigned char* Text, std::size_t Size, std::size_t From,
                                   std::size_t Last) const {
  const unsigned char folded = static_cast<unsigned char>(key_[first_.At]);
  // Last is inclusive. The callers guarantee that Last + key length <= Size, so MatchesAt stays in
  // bounds.
  for (std::size_t s = From; s <= Last; ++s)
    if (kAnsiUpper[Text[s + first_.At]] == folded && MatchesAt(Text, Size, s))
      return static_cast<std::ptrdiff_t>(s);
  return -1;
}

#if defined(__SSE2__)
std::ptrdiff_t TKeyScan::FindSse2(const unsigned char* Text, std::size_t Size, std::size_t From,
                                  std::size_t Last) const {
  auto casesOf = [](const TProbe& p, int k) {
    return _mm_set1_epi8(static_cast<char>(p.Cases[k]));
  };
  const __m128i a0 = casesOf(first_, 0), a1 = casesOf(first_, 1), a2 = casesOf(first_, 2),
                a3 = casesOf(first_, 3);
  const __m128i b0 = casesOf(second_, 0), b1 = casesOf(second_, 1), b2 = casesOf(second_, 2),
                b3 = casesOf(second_, 3);
  // With at most two cases per probe, slots 2 and 3 only repeat slot 1, so those compares are
  // skipped.
  const bool four = first_.CaseCount > 2 || second_.CaseCount > 2;
  std::size_t s = From;
  // Each step tries the 16 starts s .. s + 15, all of them at or before Last.
  while (s + 16 <= Last + 1) {
    // Lane j tests start s + j. The highest byte read is s + 15 + At, which is at most Last + At
    // and so below To.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + s + first_.At));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + s + second_.At));
    __m128i hx = _mm_or_si128(_mm_cmpeq_epi8(x, a0), _mm_cmpeq_epi8(x, a1));
    __m128i hy = _mm_or_si128(_mm_cmpeq_epi8(y, b0), _mm_cmpeq_epi8(y, b1));
    if (four) {
      hx = _mm_or_si128(hx, _mm_or_si128(_mm_cmpeq_epi8(x, a2), _mm_cmpeq_epi8(x, a3)));
      hy = _mm_or_si128(hy, _mm_or_si128(_mm_cmpeq_epi8(y, b2), _mm_cmpeq_epi8(y, b3)));
    }
    // A start is a candidate only when both probe bytes match there.
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(hx, hy)));
    while (mask != 0) {
      const std::size_t at = s + static_cast<std::size_t>(__builtin_ctz(mask));
      if (MatchesAt(Text, Size, at)) return static_cast<std::ptrdiff_t>(at);
      // This clears the lowest bit, so candidates are confirmed in ascending order and the first
      // full match is returned.
      mask &= mask - 1;
    }
    s += 16;
  }
  return s <= Last ? FindPlain(Text, Size, s, Last) : -1;
}

__attribute__((target("avx2"))) std::ptrdiff_t TKeyScan::FindAvx2(const unsigned char* Text,
                                                                  std::size_t Size,
                                                                  std::size_t From,
                                                                  std::size_t Last) const {
  const __m256i a0 = _mm256_set1_epi8(static_cast<char>(first_.Cases[0]));
  const __m256i a1 = _mm256_set1_epi8(static_cast<char>(first_.Cases[1]));
  const __m256i a2 = _mm256_set1_epi8(static_cast<char>(first_.Cases[2]));
  const __m256i a3 = _mm256_set1_epi8(static_cast<char>(first_.Cases[3]));
  const __m256i b0 = _mm256_set1_epi8(static_cast<char>(second_.Cases[0]));
  const __m256i b1 = _mm256_set1_epi8(static_cast<char>(second_.Cases[1]));
  const __m256i b2 = _mm256_set1_epi8(static_cast<char>(second_.Cases[2]));
  const __m256i b3 = _mm256_set1_epi8(static_cast<char>(second_.Cases[3]));
  const bool four = first_.CaseCount > 2 || second_.CaseCount > 2;
  std::size_t s = From;
  // For example, with From 0 and Last 40, this tries starts 0..31 and leaves 32..40 to FindSse2.
  // That block is too short for FindSse2's loop, so it ends in FindPlain.
  while (s + 32 <= Last + 1) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + s + first_.At));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + s + second_.At));
    __m256i hx = _mm256_or_si256(_mm256_cmpeq_epi8(x, a0), _mm256_cmpeq_epi8(x, a1));
    __m256i hy = _mm256_or_si256(_mm256_cmpeq_epi8(y, b0), _mm256_cmpeq_epi8(y, b1));
    if (four) {
      hx = _mm256_or_si256(hx, _mm256_or_si256(_mm256_cmpeq_epi8(x, a2), _mm256_cmpeq_epi8(x, a3)));
      hy = _mm256_or_si256(hy, _mm256_or_si256(_mm256_cmpeq_epi8(y, b2), _mm256_cmpeq_epi8(y, b3)));
    }
    auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(hx, hy)));
    while (mask != 0) {
      const std::size_t at = s + static_cast<std::size_t>(__builtin_ctz(mask));
      if (MatchesAt(Text, Size, at)) return static_cast<std::ptrdiff_t>(at);
      mask &= mask - 1;
    }
    s += 32;
  }
  return s <= Last ? FindSse2(Text, Size, s, Last) : -1;
}
#endif

std::ptrdiff_t TKeyScan::Find(std::string_view Text, std::size_t From, std::size_t To) const {
  const std::size_t m = key_.size();
  if (To > Text.size()) To = Text.size();
  // To is first cut to the text's end. The result is -1 when the range is shorter than the key.
  if (m == 0 || From > To || To - From < m) return -1;
  const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
  // For example, To 10 and a key of 3 give last 7, so a match ends no later than 10.
  const std::size_t last = To - m;  // the last start to try
#if defined(__SSE2__)
  if (avx2_) return FindAvx2(text, Text.size(), From, last);
  if (wide_) return FindSse2(text, Text.size(), From, last);
#endif
  return FindPlain(text, Text.size(), From, last);
}

}  // namespace richedit

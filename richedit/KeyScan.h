// A key prepared once for many searches over a large Windows-1251 text: the same
// answers as FindInText, without building the key's tables again on every call.
// The scan looks for two of the key's rarest characters at once (every case of
// each), 32 bytes per step with AVX2 where the processor has it, 16 with SSE2, and
// compares the whole key through the case table only where both are in place.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "richedit/ByteScan.h"

namespace richedit {

class TKeyScan {
 public:
  // What: the key, compared case-insensitively by the Windows-1251 case table; with
  // WholeWord an occurrence counts only between word boundaries. Path Plain takes the
  // byte-by-byte scan whatever the processor offers.
  explicit TKeyScan(std::string_view What, bool WholeWord, TScanPath Path = kSearchScanPath);

  // The offset of the first occurrence of the key lying wholly within [From, To) of
  // Text, or -1. Word boundaries look at Text's own characters around the
  // occurrence, also outside [From, To). An empty key occurs nowhere.
  [[nodiscard]] std::ptrdiff_t Find(std::string_view Text, std::size_t From, std::size_t To) const;

  [[nodiscard]] std::size_t Size() const { return key_.size(); }

 private:
  struct TProbe {
    std::size_t At = 0;  // the character's place in the key
    // Every byte that folds to the key's character there, the last repeated to fill.
    std::array<unsigned char, 4> Cases{};
    int CaseCount = 0;
  };

  [[nodiscard]] bool MatchesAt(const unsigned char* Text, std::size_t Size, std::size_t At) const;
  [[nodiscard]] std::ptrdiff_t FindPlain(const unsigned char* Text, std::size_t Size,
                                         std::size_t From, std::size_t Last) const;
#if defined(__SSE2__)
  [[nodiscard]] std::ptrdiff_t FindSse2(const unsigned char* Text, std::size_t Size,
                                        std::size_t From, std::size_t Last) const;
  [[nodiscard]] std::ptrdiff_t FindAvx2(const unsigned char* Text, std::size_t Size,
                                        std::size_t From, std::size_t Last) const;
#endif

  std::string key_;  // in upper case
  TProbe first_;     // the rarest character
  TProbe second_;    // the next rarest (the same one for a key of one character)
  bool wholeWord_ = false;
  bool wide_ = false;  // the probes fit the wide scan
  bool avx2_ = false;
};

}  // namespace richedit

// The search's inner scan: where the next of two byte values lies in a text. The
// wide path compares 16 bytes at a step (SSE2 on x86-64, NEON on arm64); the plain
// path, byte by byte, runs everywhere and gives the same answers.
#pragma once

#include <cstddef>

namespace richedit {

enum class TScanPath { Plain, Wide };

// Whether this build has a wide path for its processor.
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

// The first position in [From, To) of Text holding A or B; To when there is none.
// Wide on a build without a wide path scans plainly.
[[nodiscard]] std::size_t FindEitherByte(const unsigned char* Text, std::size_t From,
                                         std::size_t To, unsigned char A, unsigned char B,
                                         TScanPath Path);

}  // namespace richedit

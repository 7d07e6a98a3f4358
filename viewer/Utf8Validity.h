// Whether a document's bytes are UTF-8: well-formed throughout and holding at least
// one multi-byte sequence. Runs over every byte of a document that is UTF-8, so it is
// written for memory speed. No Qt.
#pragma once

#include <string_view>

namespace viewer {

// The check's two ways, which give the same answers: sixteen-by-sixteen table
// lookups over 32 bytes at a time (AVX2, on processors that have it), or the plain
// way, eight bytes at a time where the text is ASCII and Cyrillic.
enum class TUtf8CheckPath { Plain, Wide };

// Whether this processor has the wide way.
[[nodiscard]] bool HasWideUtf8Check();

// Bytes are well-formed UTF-8 (no overlong forms, surrogates, code points beyond
// U+10FFFF or cut sequences) and hold at least one multi-byte sequence. Takes the
// wide way where the processor has it.
[[nodiscard]] bool IsMultiByteUtf8(std::string_view Bytes);
[[nodiscard]] bool IsMultiByteUtf8(std::string_view Bytes, TUtf8CheckPath Path);

// The length of the well-formed UTF-8 sequence at P (before End) whose first byte is
// not ASCII, or 0 when it is malformed. The ranges of the second byte exclude
// overlong forms, surrogates and code points beyond U+10FFFF.
inline int Utf8SequenceLength(const unsigned char* P, const unsigned char* End) {
  const unsigned char b0 = P[0];
  int length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (End - P < length) return 0;
  if (P[1] < low || P[1] > high) return 0;
  for (int k = 2; k < length; ++k)
    if ((P[k] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace viewer

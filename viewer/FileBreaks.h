// Line breaks of a plain-text document's bytes as they stand in its file, read by
// the loader's rule (CR LF, a lone LF and a lone CR are each one break) without
// making the CR LF copy the loader makes: so that a file can be measured and
// filtered where it lies, in a mapping or a block. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace viewer {

// What loading the bytes would give: the model's line count (an empty text has
// none, and an empty last line does not count) and the paragraph count of
// IndexParagraphs over the loaded text.
struct TTextShape {
  std::int64_t Lines = 0;
  std::int64_t ParaCount = 1;
  std::int64_t Breaks = 0;
  // Breaks of one byte, which loading makes two.
  std::int64_t ShortBreaks = 0;
};

// Measures Bytes in one pass at memory speed.
[[nodiscard]] TTextShape MeasureText(std::string_view Bytes);

[[nodiscard]] inline bool IsBreakByte(char c) {
  return c == '\r' || c == '\n';
}

// The first CR or LF in [From, To) of Text, or To.
[[nodiscard]] std::size_t FindBreakByte(std::string_view Text, std::size_t From, std::size_t To);

// The last CR or LF in [From, To) of Text, or To when there is none.
[[nodiscard]] std::size_t FindBreakByteBefore(std::string_view Text, std::size_t From,
                                              std::size_t To);

// A byte of the first run of two breaks or more (a paragraph separator of the
// loaded text) that lies in [From, To) of Text, or To. The run may begin in front
// of the byte, but not in front of From.
[[nodiscard]] std::size_t FindSeparatorRun(std::string_view Text, std::size_t From, std::size_t To);

// The offset behind the break that begins at At (a CR or LF of Text).
[[nodiscard]] inline std::size_t BreakEnd(std::string_view Text, std::size_t At) {
  return Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n' ? At + 2 : At + 1;
}

}  // namespace viewer

// The forward search behind TTextModel::FindText, over any text and by a chosen
// scan path, so that every path can be checked to give the same answers.
#pragma once

#include <string_view>

#include "richedit/ByteScan.h"

namespace richedit {

// The first position in [start, start + length) of Text where what occurs,
// compared case-insensitively by the Windows-1251 case table (and as a whole word
// when wholeWord); -1 when it does not occur.
[[nodiscard]] int FindInText(std::string_view Text, std::string_view what, int start, int length,
                             bool wholeWord, TScanPath Path);

}  // namespace richedit

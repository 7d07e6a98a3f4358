// The view state of TRichEdit: the index of logical lines, the scroll position and
// the selection's active end. Internal to the widget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "richedit/RichEdit.h"

namespace richedit {

struct TRichEdit::TView {
  // The model's line index (TTextModel::LineIndex) as of IndexRevision.
  std::shared_ptr<const TLineIndex> Index = std::make_shared<const TLineIndex>();
  std::uint64_t IndexRevision = ~std::uint64_t{0};
  // Starts of the logical lines; after a final CR LF the empty line there has one too.
  [[nodiscard]] const std::vector<int>& LineStarts() const { return Index->Starts; }
  // Characters of the longest logical line.
  [[nodiscard]] int LongestLine() const { return Index->Longest; }
  // The top of the view: a logical line and a display line within it.
  int TopLine = 0;
  int TopSub = 0;
  int HOffset = 0;  // pixels scrolled to the right, without word wrap
  int Anchor = 0;   // the fixed end of the selection
  int Caret = 0;    // the moving end
  int PreferredX = -1;
  bool Dragging = false;
  bool SyncingBars = false;
  int WidestPainted = 0;
  std::vector<TDisplayLine> Scratch;
  // The lowest top (LowestTop), kept while the text and the view's size stay.
  struct TLowestKey {
    std::uint64_t Revision = 0;
    int Width = 0;
    int Height = 0;
    bool WordWrap = false;
    bool operator==(const TLowestKey&) const = default;
  };
  bool Lowest = false;
  TLowestKey LowestKey;
  int LowestLine = 0;
  int LowestSub = 0;
};

// The margin between the frame and the text, in pixels.
inline constexpr int kTextMargin = 2;

}  // namespace richedit

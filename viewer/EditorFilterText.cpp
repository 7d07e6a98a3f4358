#include "viewer/EditorFilterText.h"

namespace viewer {
namespace {

std::vector<richedit::TRange> ToRanges(const std::vector<TTextSpan>& spans) {
  std::vector<richedit::TRange> ranges;
  ranges.reserve(spans.size());
  for (const auto& span : spans)
    ranges.push_back({span.Start, span.Length});
  return ranges;
}

}  // namespace

bool TEditorFilterText::DeleteSpans(const std::vector<TTextSpan>& Spans) {
  return editor_.DeleteRanges(ToRanges(Spans), goOn_);
}

bool TEditorFilterText::ColourSpansRed(const std::vector<TTextSpan>& Spans) {
  return editor_.ColourRanges(ToRanges(Spans), richedit::kRed, goOn_);
}

}  // namespace viewer

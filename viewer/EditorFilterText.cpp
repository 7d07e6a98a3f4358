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
  // Asked before too: the search that collected the spans has just ended, and the
  // spans are copied before the change asks anything.
  if (goOn_ && !goOn_()) return false;
  return Asked(editor_.DeleteRanges(ToRanges(Spans), goOn_));
}

bool TEditorFilterText::ColourSpansRed(const std::vector<TTextSpan>& Spans) {
  if (goOn_ && !goOn_()) return false;
  return Asked(editor_.ColourRanges(ToRanges(Spans), richedit::kRed, goOn_));
}

bool TEditorFilterText::Asked(bool done) const {
  // The last stretch of a change (its memory given back, the new text put in place)
  // comes after its last question: one more, so that the run's next step does not
  // add its own length to that wait. A "no" now is for the run to hear next; the
  // change is made.
  if (done && goOn_) (void)goOn_();
  return done;
}

}  // namespace viewer

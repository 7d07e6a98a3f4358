#include "viewer/EditorFilterText.h"

namespace viewer {

bool TEditorFilterText::DeleteSpans(const std::vector<TTextSpan>& Spans) {
  return Asked(editor_.DeleteRanges(Spans, goOn_));
}

bool TEditorFilterText::ColourSpansRed(const std::vector<TTextSpan>& Spans) {
  return Asked(editor_.ColourRanges(Spans, richedit::kRed, goOn_));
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

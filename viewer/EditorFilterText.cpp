#include "viewer/EditorFilterText.h"

#include <optional>

namespace viewer {
namespace {

// How many spans are copied between two questions: the copy of a few million spans
// touches tens of megabytes of fresh memory, which can take a while.
constexpr std::size_t kSpansPerQuestion = 16384;

// The spans as the control's ranges, asking goOn between pieces of the copy;
// nothing once it has said no.
std::optional<std::vector<richedit::TRange>> ToRanges(const std::vector<TTextSpan>& spans,
                                                      const richedit::TTextModel::TGoOn& goOn) {
  std::vector<richedit::TRange> ranges;
  ranges.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (goOn && i % kSpansPerQuestion == 0 && !goOn()) return std::nullopt;
    ranges.push_back({spans[i].Start, spans[i].Length});
  }
  return ranges;
}

}  // namespace

bool TEditorFilterText::DeleteSpans(const std::vector<TTextSpan>& Spans) {
  const auto ranges = ToRanges(Spans, goOn_);
  return ranges && Asked(editor_.DeleteRanges(*ranges, goOn_));
}

bool TEditorFilterText::ColourSpansRed(const std::vector<TTextSpan>& Spans) {
  const auto ranges = ToRanges(Spans, goOn_);
  return ranges && Asked(editor_.ColourRanges(*ranges, richedit::kRed, goOn_));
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

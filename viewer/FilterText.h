// What the filter engine needs of the text it narrows: the editor's model, or any
// other holder of a CR LF text with character colours (the command-line filter).
#pragma once

#include <string_view>
#include <vector>

#include "richedit/CharFormat.h"

namespace viewer {

// A run of characters of the text: Start and Length count characters. The rich-edit
// model's own range, so that the millions of spans of a large run reach it without
// a copy.
using TTextSpan = richedit::TRange;

// The text a filter run works on, changed in place.
class TFilterText {
 public:
  virtual ~TFilterText() = default;

  // The whole text, line breaks as CR LF; valid until the next change.
  [[nodiscard]] virtual std::string_view Text() const = 0;

  // The offset of the first occurrence of What that lies wholly within the range
  // from Start over Length characters, or -1. Letter case is ignored; with
  // WholeWord an occurrence counts only between word boundaries.
  [[nodiscard]] virtual int FindText(std::string_view What, int Start, int Length,
                                     bool WholeWord) const = 0;

  // Removes the spans (ascending, disjoint, none empty) in one change; the rest keeps
  // its formatting. False: the change was abandoned on the run's cancel, and the
  // text is as it was.
  virtual bool DeleteSpans(const std::vector<TTextSpan>& Spans) = 0;

  // Gives the spans (ascending, none empty; they may repeat) the text colour red.
  // False as for DeleteSpans.
  virtual bool ColourSpansRed(const std::vector<TTextSpan>& Spans) = 0;
};

}  // namespace viewer

// The editor's text as the filter engine works on it: every change goes through
// the control, so its view follows.
#pragma once

#include <utility>

#include "richedit/RichEdit.h"
#include "viewer/FilterText.h"

namespace viewer {

class TEditorFilterText final : public TFilterText {
 public:
  // GoOn, when given, is asked now and then during the long changes of a run; false
  // abandons the change at hand.
  explicit TEditorFilterText(richedit::TRichEdit& editor, richedit::TTextModel::TGoOn GoOn = {})
      : editor_(editor), goOn_(std::move(GoOn)) {}

  [[nodiscard]] std::string_view Text() const override { return editor_.Text(); }
  [[nodiscard]] int FindText(std::string_view What, int Start, int Length,
                             bool WholeWord) const override {
    return editor_.FindText(What, Start, Length, WholeWord);
  }
  bool DeleteSpans(const std::vector<TTextSpan>& Spans) override;
  bool ColourSpansRed(const std::vector<TTextSpan>& Spans) override;

 private:
  // Asks goOn once more after a change that was done; returns done.
  bool Asked(bool done) const;

  richedit::TRichEdit& editor_;
  richedit::TTextModel::TGoOn goOn_;
};

}  // namespace viewer

// The rich-edit model's text as the filter engine works on it, for filtering
// without a window (the command-line filter, benchmarks). The window filters
// through TEditorFilterText, so that its view follows.
#pragma once

#include <vector>

#include "richedit/TextModel.h"
#include "viewer/FilterText.h"

namespace viewer {

class TModelFilterText final : public TFilterText {
 public:
  explicit TModelFilterText(richedit::TTextModel& model) : model_(model) {}

  [[nodiscard]] std::string_view Text() const override { return model_.Text(); }
  [[nodiscard]] int FindText(std::string_view What, int Start, int Length,
                             bool WholeWord) const override {
    return model_.FindText(What, Start, Length, WholeWord);
  }
  bool DeleteSpans(const std::vector<TTextSpan>& Spans) override {
    return model_.DeleteRanges(Spans);
  }
  bool ColourSpansRed(const std::vector<TTextSpan>& Spans) override {
    return model_.ColourRanges(Spans, richedit::kRed);
  }

 private:
  richedit::TTextModel& model_;
};

}  // namespace viewer

#include "viewer/Paragraphs.h"

namespace viewer {

namespace {

// How many characters are scanned between two questions: well under a millisecond.
constexpr std::size_t kQuestionStride = 1 << 20;

}  // namespace

TParagraphIndex IndexParagraphs(std::string_view Text) {
  return *IndexParagraphs(Text, {});
}

std::optional<TParagraphIndex> IndexParagraphs(std::string_view Text,
                                               const std::function<bool()>& GoOn) {
  constexpr std::string_view kSeparator = "\r\n\r\n";
  const auto textLen = static_cast<std::int32_t>(Text.size());
  TParagraphIndex index;
  index.BoundsCapacity = kBoundsStep;
  index.Bounds.assign(kBoundsStep, 0);
  std::size_t pos = 0;
  std::size_t nextQuestion = GoOn ? kQuestionStride : Text.size();
  while (pos < Text.size()) {
    if (pos >= nextQuestion) {
      if (!GoOn()) return std::nullopt;
      nextQuestion = pos + kQuestionStride;
    }
    // Separators that start before the next question; the search window reaches
    // three characters further so that one across its edge is found whole.
    const std::string_view window = Text.substr(0, nextQuestion + kSeparator.size() - 1);
    const std::size_t found = window.find(kSeparator, pos);
    if (found == std::string_view::npos) {
      if (window.size() == Text.size()) break;
      pos = nextQuestion;
      continue;
    }
    ++index.ParaCount;
    index.Bounds[index.ParaCount] = static_cast<std::int32_t>(found);
    if (index.ParaCount > index.BoundsCapacity - 4) {
      // The table's length grows by fixed steps; the vector below it grows
      // geometrically, so indexing stays linear however many paragraphs there are.
      index.BoundsCapacity += kBoundsStep;
      index.Bounds.resize(index.BoundsCapacity, 0);
    }
    pos = found + kSeparator.size();
  }
  ++index.ParaCount;
  index.Bounds[index.ParaCount] = textLen;
  return index;
}

}  // namespace viewer

// What the model works out from its content and keeps with it: the line index
// and the line count and the display-line counts of layouts. Copies of a model share these
// until one of them changes, so that a content saved and shown again is not scanned
// again.
#include <algorithm>
#include <cstring>
#include <optional>

#include "richedit/LineBreaks.h"
#include "richedit/TextModel.h"

namespace richedit {

namespace {

// Display-line counts kept per content: the few widths a window is shown at.
constexpr std::size_t kDisplayCounts = 4;

}  // namespace

struct TTextModel::TContentFacts {
  std::optional<int> LineCount;
  std::shared_ptr<const TLineIndex> Index;
  // The most recently remembered last.
  std::vector<std::pair<TDisplayCountKey, int>> DisplayCounts;
};

void TTextModel::Touch() {
  ++revision_;
  facts_ = std::make_shared<TContentFacts>();
}

int TTextModel::LineCount() const {
  return *LineCount({});
}

std::optional<int> TTextModel::LineCount(const TGoOn& goOn) const {
  TContentFacts& facts = *facts_;
  if (!facts.LineCount) {
    // A view of the text needs the index anyway: counting by it costs one pass for
    // both.
    const std::shared_ptr<const TLineIndex> index = LineIndex(goOn);
    if (!index) return std::nullopt;
    const int starts = static_cast<int>(index->Starts.size());
    facts.LineCount = TextLength() == 0 ? 0 : EndsWithLineBreak(Text()) ? starts - 1 : starts;
  }
  return *facts.LineCount;
}

std::shared_ptr<const TLineIndex> TTextModel::LineIndex() const {
  return LineIndex({});
}

std::shared_ptr<const TLineIndex> TTextModel::LineIndex(const TGoOn& goOn) const {
  // How many characters are scanned between two questions: well under a millisecond.
  constexpr std::ptrdiff_t kQuestionStride = 1 << 20;
  TContentFacts& facts = *facts_;
  if (facts.Index) return facts.Index;
  auto index = std::make_shared<TLineIndex>();
  auto& starts = index->Starts;
  int longest = 0;
  const char* bytes = Text().data();
  const char* end = bytes + Text().size();
  const char* p = bytes;
  const char* question = goOn && end - bytes > kQuestionStride ? bytes + kQuestionStride : end;
  for (;;) {
    if (p >= question && question != end) {
      if (!goOn()) return nullptr;
      question = end - p > kQuestionStride ? p + kQuestionStride : end;
    }
    const char* found = static_cast<const char*>(std::memchr(p, '\n', question - p));
    if (found == nullptr) {
      if (question == end) break;
      p = question;
      continue;
    }
    p = found + 1;
    if (p - bytes >= 2 && p[-2] == '\r') {
      const int start = static_cast<int>(p - bytes);
      longest = std::max(longest, start - 2 - starts.back());
      starts.push_back(start);
    }
  }
  index->Longest = std::max(longest, TextLength() - starts.back());
  facts.Index = std::move(index);
  return facts.Index;
}

std::optional<int> TTextModel::DisplayCount(const TDisplayCountKey& key) const {
  for (const auto& [k, count] : facts_->DisplayCounts)
    if (k == key) return count;
  return std::nullopt;
}

void TTextModel::RememberDisplayCount(const TDisplayCountKey& key, int count) const {
  auto& counts = facts_->DisplayCounts;
  std::erase_if(counts, [&key](const auto& entry) { return entry.first == key; });
  if (counts.size() >= kDisplayCounts) counts.erase(counts.begin());
  counts.emplace_back(key, count);
}

}  // namespace richedit

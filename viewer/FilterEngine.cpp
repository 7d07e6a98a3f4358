#include "viewer/FilterEngine.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace viewer {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
// A span list longer than this grows in pieces of this many spans, with a question
// between two pieces: copying millions of spans at once into fresh memory would hold
// the run up for tens of milliseconds.
constexpr std::size_t kSpanPiece = 1 << 18;
// How much of the text one search covers at most: a word that occurs rarely in a
// large text is looked for a stretch at a time, with a question before each.
constexpr int kSearchStretch = 1 << 21;

// One pass: keeps, of the current text, the units that contain Word. Matches are
// searched in the text as the pass found it; since everything a pass deletes lies
// before the match it has just found, the offsets of later matches, and the word
// boundaries around them, are those the text had when the pass began. The deletions
// and colours are therefore collected and applied in one step each at the end.
class TPass {
 public:
  TPass(TFilterText& text, const TFilterRequest& request, TFilterProgress* progress,
        std::int32_t& found)
      : text_(text), request_(request), progress_(progress), found_(found) {}

  // Runs the pass over the text indexed by Bounds (used in paragraph filtering).
  // False when it was cancelled; the text may then hold this pass's colours.
  bool Run(std::string_view word, const TEmpties& bounds, std::int32_t n) {
    const std::string_view text = text_.Text();
    const int tlen = static_cast<int>(text.size());
    const int len = static_cast<int>(word.size());
    std::vector<TTextSpan> red;
    std::vector<TTextSpan> gone;
    int c = 0;
    int last = 0;          // the last kept paragraph, or the offset behind the last kept line
    bool stopped = false;  // told to stop while a span list grew
    auto drop = [&](int from, int to) {
      if (to > from && !Append(gone, {from, to - from})) stopped = true;
    };
    for (;;) {
      if (progress_ != nullptr && progress_->CancelRequested()) return false;
      if (len > 0 && tlen - c > kSearchStretch + len) {
        // A long rest is searched a stretch at a time: an occurrence that starts in
        // the stretch lies wholly in it and the word's length behind it.
        const int found = text_.FindText(word, c, kSearchStretch + len - 1, request_.WholeWord);
        if (found < 0) {
          c += kSearchStretch;
          continue;
        }
        c = found;
      } else {
        c = len == 0 ? -1 : text_.FindText(word, c, tlen - c, request_.WholeWord);
      }
      if (c < 0) {
        if (last == 0) found_ = 0;  // this word occurs nowhere, so nothing qualifies
        break;
      }
      ++found_;
      if (!Append(red, {c, len})) return false;
      if (progress_ != nullptr && (found_ < 16 || found_ % 16 == 0)) {
        progress_->FoundChanged(found_);
      }
      if (request_.BlockFilter) {
        int i = last;
        while (i < n && c >= bounds[i])
          ++i;
        if (i - last >= 2) drop(bounds[last], bounds[i - 1]);
        last = i;
      } else if (c >= last) {
        // A match on a line not kept yet: everything from the last kept line up to
        // this line's logical start goes.
        const std::string_view before = text.substr(last, c - last);
        const std::size_t br = before.rfind(kLineBreak);
        if (br != std::string_view::npos) drop(last, last + static_cast<int>(br) + 2);
        const std::size_t e = text.find(kLineBreak, c);
        last = e == std::string_view::npos ? tlen : static_cast<int>(e) + 2;
      }
      if (stopped) return false;
      c += len;
    }
    if (request_.BlockFilter) {
      drop(last == 0 ? 0 : bounds[last], tlen);
    } else {
      drop(last, tlen);
    }
    if (stopped) return false;
    kept_ = last > 0;
    if (!red.empty() && !text_.ColourSpansRed(red)) return false;
    if (!gone.empty() && !text_.DeleteSpans(gone)) return false;
    return true;
  }

  // Whether the last pass kept anything.
  [[nodiscard]] bool Kept() const { return kept_; }

 private:
  // Appends Span to Spans. False: the run was told to stop while the list grew.
  bool Append(std::vector<TTextSpan>& spans, TTextSpan span) {
    if (spans.size() == spans.capacity() && spans.size() >= kSpanPiece && progress_ != nullptr) {
      std::vector<TTextSpan> bigger;
      bigger.reserve(2 * spans.size());
      for (std::size_t from = 0; from < spans.size(); from += kSpanPiece) {
        if (progress_->CancelRequested()) return false;
        const std::size_t to = std::min(spans.size(), from + kSpanPiece);
        bigger.insert(bigger.end(), spans.begin() + static_cast<std::ptrdiff_t>(from),
                      spans.begin() + static_cast<std::ptrdiff_t>(to));
      }
      spans.swap(bigger);
    }
    spans.push_back(span);
    return true;
  }

  TFilterText& text_;
  const TFilterRequest& request_;
  TFilterProgress* progress_;
  std::int32_t& found_;
  bool kept_ = false;
};

}  // namespace

std::vector<std::string> PassWords(const TFilterRequest& Request) {
  if (Request.WholeWord) {
    return {Request.Key.empty() ? std::string() : Request.Key.substr(0, Request.Key.size() - 1)};
  }
  std::vector<std::string> words;
  std::string key = Request.Key;  // the words still to be taken
  std::string word;
  for (;;) {
    key.erase(0, std::min(key.find_first_not_of(' '), key.size()));
    const std::size_t space = key.find(' ');
    const std::size_t P = space == std::string::npos ? 0 : space + 1;  // 1-based; 0 = none
    const std::size_t L = key.size();
    // A key without any word (spaces only, or a single word the cut left without
    // its space) adds none.
    if (P == 0 || key == word + ' ') break;
    word = key.substr(0, P - 1);
    words.push_back(word);
    if (P == L) break;
    key.erase(0, P);
  }
  return words;
}

TFilterOutcome RunFilter(TFilterText& Text, const TEmpties& Bounds, std::int32_t ParaCount,
                         const TFilterRequest& Request, TFilterProgress* Progress) {
  TFilterOutcome outcome;
  const std::vector<std::string> words = PassWords(Request);
  if (words.empty()) {
    // Nothing qualifies.
    const int size = static_cast<int>(Text.Text().size());
    if (size > 0 && !Text.DeleteSpans({{0, size}})) outcome.Cancelled = true;
    return outcome;
  }
  TEmpties bounds = Bounds;  // narrowed with the text, pass by pass
  std::int32_t n = ParaCount;
  TPass pass(Text, Request, Progress, outcome.Found);
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (Progress != nullptr) Progress->PassStarted(words[k]);
    if (!pass.Run(words[k], bounds, n)) {
      outcome.Cancelled = true;
      return outcome;
    }
    if (!pass.Kept() || k + 1 == words.size()) break;
    if (Request.BlockFilter) {
      std::optional<TParagraphIndex> rest = IndexParagraphs(
          Text.Text(), [Progress] { return Progress == nullptr || !Progress->CancelRequested(); });
      if (!rest) {
        outcome.Cancelled = true;
        return outcome;
      }
      bounds = std::move(rest->Bounds);
      n = rest->ParaCount;
    }
  }
  return outcome;
}

}  // namespace viewer

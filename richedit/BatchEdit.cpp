// Edits over many ranges at once, each one pass over the text and the run table.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/BigBuffer.h"
#include "richedit/LineBreaks.h"
#include "richedit/TextModel.h"

namespace richedit {

namespace {

// How many steps (a range, a run, or 64 characters copied) a batch edit takes
// between two questions to its caller: well under a millisecond of work, so that a
// caller that lets window messages through when asked can keep them waiting no
// longer than it means to; and a question costs next to nothing beside it.
constexpr int kStride = 1024;
// Characters copied that count as one step.
constexpr int kCharsPerStep = 64;

// Asks goOn once every kStride steps; false once it has said no.
class TStride {
 public:
  explicit TStride(const TTextModel::TGoOn& goOn) : goOn_(goOn) {}
  bool operator()(int steps = 1) {
    if (!goOn_) return true;
    steps_ += steps;
    if (steps_ < kStride) return true;
    steps_ = 0;
    return goOn_();
  }

 private:
  const TTextModel::TGoOn& goOn_;
  int steps_ = 0;
};

// A kept stretch of the old text [From, To) and where it starts in the new one.
struct TKept {
  int From;
  int To;
  int NewStart;
};

// The ranges clamped to [0, size), empty ones dropped, sorted, overlaps merged.
// False when stride was told to stop.
bool Disjoint(std::span<const TRange> ranges, int size, TStride& stride, std::vector<TRange>& out) {
  out.reserve(ranges.size());
  bool sorted = true;
  for (const TRange& r : ranges) {
    if (!stride()) return false;
    const long long s = std::clamp<long long>(r.Start, 0, size);
    const long long e = std::clamp<long long>(static_cast<long long>(r.Start) + r.Length, s, size);
    if (e <= s) continue;
    if (!out.empty() && s < out.back().Start) sorted = false;
    out.push_back({static_cast<int>(s), static_cast<int>(e - s)});
  }
  if (!sorted)
    std::sort(out.begin(), out.end(),
              [](const TRange& a, const TRange& b) { return a.Start < b.Start; });
  std::size_t n = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!stride()) return false;
    if (n > 0 && out[i].Start <= out[n - 1].Start + out[n - 1].Length) {
      const int end = std::max(out[n - 1].Start + out[n - 1].Length, out[i].Start + out[i].Length);
      out[n - 1].Length = end - out[n - 1].Start;
    } else {
      out[n++] = out[i];
    }
  }
  out.resize(n);
  return true;
}

}  // namespace

bool TTextModel::DeleteRanges(std::span<const TRange> ranges, const TGoOn& goOn) {
  const int oldSize = TextLength();
  TStride stride(goOn);
  std::vector<TRange> cut;
  if (!Disjoint(ranges, oldSize, stride, cut)) return false;
  if (cut.empty()) {
    SetSelStart(0);
    return true;
  }

  std::vector<TKept> kept;
  kept.reserve(cut.size() + 1);
  int from = 0;
  int newPos = 0;
  for (const TRange& r : cut) {
    if (!stride()) return false;
    if (r.Start > from) {
      kept.push_back({from, r.Start, newPos});
      newPos += r.Start - from;
    }
    from = r.Start + r.Length;
  }
  if (from < oldSize) {
    kept.push_back({from, oldSize, newPos});
    newPos += oldSize - from;
  }
  const int newSize = newPos;

  // Runs of the kept stretches, moved to their new places.
  std::vector<TRun> runs;
  runs.reserve(runs_->size() + kept.size());
  const std::vector<TRun>& oldRuns = *runs_;
  std::size_t ri = 0;
  for (const TKept& k : kept) {
    if (!stride()) return false;
    while (ri + 1 < oldRuns.size() && oldRuns[ri + 1].Start <= k.From)
      ++ri;
    runs.push_back({k.NewStart, oldRuns[ri].FormatIndex});
    std::size_t j = ri + 1;
    for (; j < oldRuns.size() && oldRuns[j].Start < k.To; ++j)
      runs.push_back({k.NewStart + oldRuns[j].Start - k.From, oldRuns[j].FormatIndex});
    ri = j - 1;
  }
  // Put in order against the new text, read through the kept stretches of the old
  // one: only where two stretches meet can a run come to start inside a CR LF.
  const std::string& oldText = Text();
  std::size_t at = 0;  // the kept stretch the last position asked about lies in
  const auto splitsBreak = [&](int pos) {
    while (at + 1 < kept.size() && kept[at + 1].NewStart <= pos)
      ++at;
    const TKept& k = kept[at];
    if (oldText[k.From + (pos - k.NewStart)] != '\n') return false;
    const TKept& b = pos - 1 >= k.NewStart ? k : kept[at - 1];
    return oldText[b.From + (pos - 1 - b.NewStart)] == '\r';
  };
  if (!NormalizeRunList(runs, newSize, splitsBreak, stride)) return false;

  if (text_.use_count() > 1) {
    // The buffer is shared with a saved copy: the kept stretches go into a new one,
    // which can still be abandoned half-way.
    std::string next;
    platform::ReserveLarge(next, newSize);
    constexpr int kChunk = kStride * kCharsPerStep;
    for (const TKept& k : kept) {
      for (int piece = k.From; piece < k.To; piece += kChunk) {
        const int length = std::min(kChunk, k.To - piece);
        if (!stride(length / kCharsPerStep + 1)) return false;
        next.append(oldText, piece, length);
      }
    }
    text_ = std::make_shared<std::string>(std::move(next));
  } else {
    // From here on the model changes: the text, compacted in place.
    std::string& text = *text_;
    char* data = text.data();
    for (const TKept& k : kept)
      if (k.NewStart != k.From) std::memmove(data + k.NewStart, data + k.From, k.To - k.From);
    text.resize(newSize);
    if (text.size() < text.capacity() / 2) text.shrink_to_fit();
  }

  // Paragraph format: every paragraph of the new text takes the format of the old
  // paragraph whose break (or end of text) ends it. A last paragraph whose old end
  // was cut away keeps the format of the paragraph its last character came from.
  if (alignments_.size() > 1) {
    const std::vector<TAlignmentSpan> old = std::move(alignments_);
    alignments_.clear();
    std::size_t ki = 0;
    std::size_t ai = 0;
    int paraStart = 0;
    while (true) {
      const int mark = richedit::LineEnd(Text(), paraStart);
      int oldMark = oldSize;
      if (mark < newSize) {
        while (ki + 1 < kept.size() && kept[ki + 1].NewStart <= mark)
          ++ki;
        oldMark = kept[ki].From + (mark - kept[ki].NewStart);
      } else if (mark > paraStart && kept.back().To < oldSize) {
        oldMark = kept.back().To - 1;
      }
      while (ai + 1 < old.size() && old[ai + 1].Start <= oldMark)
        ++ai;
      if (alignments_.empty() || !alignments_.back().SameFormat(old[ai]))
        alignments_.push_back({paraStart, old[ai].Alignment, old[ai].Bullets});
      if (mark >= newSize) break;
      paraStart = mark + 2;
    }
  }

  runs_.Reset(std::move(runs));
  NormalizeAlignments();
  selStart_ = 0;
  selLength_ = 0;
  ResetInsertion();
  Touch();
  return true;
}

bool TTextModel::ColourRanges(std::span<const TRange> ranges, TRgb color, const TGoOn& goOn) {
  return TransformRanges(
      ranges, [color](TCharFormat& f) { f.Color = color; }, goOn);
}

bool TTextModel::TransformRanges(std::span<const TRange> ranges,
                                 const std::function<void(TCharFormat&)>& change,
                                 const TGoOn& goOn) {
  const int size = TextLength();
  TStride stride(goOn);
  std::vector<TRange> marked;
  if (!Disjoint(ranges, size, stride, marked)) return false;
  if (marked.empty()) return true;

  std::unordered_map<int, int> changed;  // old format index -> changed one
  auto changedIndex = [&](int index) {
    auto it = changed.find(index);
    if (it != changed.end()) return it->second;
    TCharFormat f = formats_[index];
    change(f);
    const int result = InternFormat(f);
    changed.emplace(index, result);
    return result;
  };

  std::vector<TRun> runs;
  const std::vector<TRun>& oldRuns = *runs_;
  runs.reserve(oldRuns.size() + 2 * marked.size());
  std::size_t ri = 0;
  std::size_t k = 0;
  int pos = 0;
  while (pos < size) {
    // Abandoning leaves at most a few unused formats behind, which change nothing.
    if (!stride()) return false;
    while (ri + 1 < oldRuns.size() && oldRuns[ri + 1].Start <= pos)
      ++ri;
    const int runEnd = ri + 1 < oldRuns.size() ? oldRuns[ri + 1].Start : size;
    while (k < marked.size() && marked[k].Start + marked[k].Length <= pos)
      ++k;
    const bool inside = k < marked.size() && marked[k].Start <= pos;
    const int edge = k >= marked.size() ? size
                     : inside           ? marked[k].Start + marked[k].Length
                                        : marked[k].Start;
    const int index = inside ? changedIndex(oldRuns[ri].FormatIndex) : oldRuns[ri].FormatIndex;
    runs.push_back({pos, index});
    pos = std::min(runEnd, edge);
  }
  const std::string& text = Text();
  const auto splitsBreak = [&text](int start) {
    return text[start] == '\n' && text[start - 1] == '\r';
  };
  if (!NormalizeRunList(runs, size, splitsBreak, stride)) return false;
  runs_.Reset(std::move(runs));
  Touch();
  return true;
}

}  // namespace richedit

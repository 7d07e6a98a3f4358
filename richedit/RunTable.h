// The format runs of a text model and their rules; internal to the control.
#pragma once

#include <memory>
#include <vector>

namespace richedit {

// A run of one format: from Start up to the next run's start or the end of the text.
struct TRun {
  int Start;
  int FormatIndex;
};

// A model's runs, sorted by Start, the first at 0, never two equal neighbours,
// never one starting between the CR and the LF of a break. Copies share one list
// until one of them changes it, so that saving a content with millions of runs (a
// filter result with every match coloured) and showing it again cost no copy.
class TRunTable {
 public:
  TRunTable() : runs_(std::make_shared<std::vector<TRun>>(1, TRun{0, 0})) {}
  [[nodiscard]] const std::vector<TRun>& operator*() const { return *runs_; }
  [[nodiscard]] const std::vector<TRun>* operator->() const { return runs_.get(); }
  // The list, for changing it: a list of its own first when it is shared.
  [[nodiscard]] std::vector<TRun>& Mutable() {
    if (runs_.use_count() > 1) runs_ = std::make_shared<std::vector<TRun>>(*runs_);
    return *runs_;
  }
  void Reset(std::vector<TRun> runs) {
    runs_ = std::make_shared<std::vector<TRun>>(std::move(runs));
  }

 private:
  std::shared_ptr<std::vector<TRun>> runs_;
};

// Brings runs, sorted by Start, into the table's order for a text of size characters:
// a run that would start on the LF of a CR LF (splitsBreak(start) says so) starts
// after it, runs at or past the end go, equal neighbours merge, the first starts at
// 0. step() is asked after every run; false abandons the work, leaving runs half
// done, and returns false.
template <class TSplitsBreak, class TStep>
bool NormalizeRunList(std::vector<TRun>& runs, int size, TSplitsBreak&& splitsBreak, TStep&& step) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!step()) return false;
    TRun r = runs[i];
    // A line break is one unit: a run never starts on the LF of a CR LF.
    if (r.Start > 0 && r.Start < size && splitsBreak(r.Start)) {
      ++r.Start;
      if (i + 1 < runs.size() && runs[i + 1].Start <= r.Start) continue;
    }
    if (out > 0 && (r.Start >= size || r.FormatIndex == runs[out - 1].FormatIndex)) continue;
    if (out > 0 && r.Start == runs[out - 1].Start) {
      runs[out - 1] = r;
      if (out > 1 && runs[out - 2].FormatIndex == r.FormatIndex) --out;
      continue;
    }
    runs[out++] = r;
  }
  runs.resize(out);
  if (runs.empty()) runs.push_back({0, 0});
  runs[0].Start = 0;
  return true;
}

}  // namespace richedit

#include "viewer/StreamFilter.h"

#include <algorithm>

#include "viewer/FileBreaks.h"

namespace viewer {
namespace {

// The run of breaks that begins at Start (a CR or LF with none in front of it) and
// goes on no further than To.
struct TBreakRun {
  std::size_t End = 0;
  std::int64_t Breaks = 0;
  // Where the run's last separator (two breaks, paired from the run's first one on)
  // begins; valid when Breaks >= 2.
  std::size_t LastSeparator = 0;
};

TBreakRun ReadBreakRun(std::string_view Text, std::size_t Start, std::size_t To) {
  TBreakRun run;
  std::size_t p = Start;
  std::size_t pairStart = Start;
  while (p < To && IsBreakByte(Text[p])) {
    ++run.Breaks;
    if (run.Breaks % 2 == 1) {
      pairStart = p;
    } else {
      run.LastSeparator = pairStart;
    }
    p = std::min(BreakEnd(Text, p), To);
  }
  run.End = p;
  return run;
}

// Where the paragraph that holds From ends: at the first separator behind From,
// or at To. From follows a byte that is no break, or is where the search begins.
std::size_t ParagraphEnd(std::string_view Text, std::size_t From, std::size_t To) {
  const std::size_t at = FindSeparatorRun(Text, From, To);
  if (at == To) return To;
  // Back to the start of the run the separator lies in.
  std::size_t start = at;
  while (start > From && IsBreakByte(Text[start - 1]))
    --start;
  return start;
}

// Where the paragraph that holds Match begins: at the last separator in front of
// it, or at Floor, a paragraph's start.
std::size_t ParagraphStart(std::string_view Text, std::size_t Floor, std::size_t Match) {
  std::size_t y = Match;
  for (;;) {
    const std::size_t q = FindBreakByteBefore(Text, Floor, y);
    if (q == y) return Floor;
    std::size_t start = q;
    while (start > Floor && IsBreakByte(Text[start - 1]))
      --start;
    const TBreakRun run = ReadBreakRun(Text, start, y);
    if (run.Breaks >= 2) return run.LastSeparator;
    y = start;
  }
}

// Sorts Red and joins spans that overlap or touch.
void JoinSpans(std::vector<TByteSpan>& Red) {
  std::sort(Red.begin(), Red.end(),
            [](const TByteSpan& a, const TByteSpan& b) { return a.Start < b.Start; });
  std::size_t out = 0;
  for (const TByteSpan& span : Red) {
    if (out > 0 && span.Start <= Red[out - 1].Start + Red[out - 1].Length) {
      TByteSpan& last = Red[out - 1];
      last.Length = std::max(last.Start + last.Length, span.Start + span.Length) - last.Start;
    } else {
      Red[out++] = span;
    }
  }
  Red.resize(out);
}

}  // namespace

void TStreamTally::Append(const TStreamTally& Next) {
  Matches += Next.Matches;
  KeptBreaks += Next.KeptBreaks;
  if (Next.KeptUnits > 0) EndsWithBreak = Next.EndsWithBreak;
  KeptUnits += Next.KeptUnits;
}

TStreamFilter::TStreamFilter(const TFilterRequest& Request, bool Counted)
    : block_(Request.BlockFilter), counted_(Counted) {
  const std::vector<std::string> words = PassWords(Request);
  nothing_ = words.empty();
  for (const std::string& word : words) {
    if (word.empty()) nothing_ = true;
    words_.emplace_back(word, Request.WholeWord);
  }
}

bool TStreamFilter::CanStream(const TFilterRequest& Request) {
  return Request.Key.find_first_of("\r\n") == std::string::npos;
}

TByteSpan TStreamFilter::UnitAround(std::string_view Text, std::size_t Floor, std::size_t Match,
                                    std::size_t MatchEnd, std::size_t To) const {
  std::size_t start;
  std::size_t end;
  if (block_) {
    start = ParagraphStart(Text, Floor, Match);
    end = ParagraphEnd(Text, MatchEnd, To);
  } else {
    const std::size_t q = FindBreakByteBefore(Text, Floor, Match);
    start = q == Match ? Floor : q + 1;
    const std::size_t p = FindBreakByte(Text, MatchEnd, To);
    end = p == To ? To : std::min(BreakEnd(Text, p), To);
  }
  return {start, end - start};
}

TStreamTally TStreamFilter::Run(std::string_view Text, std::size_t From, std::size_t To,
                                TKeptUnits& Kept) const {
  TStreamTally tally;
  if (nothing_) return tally;
  const richedit::TKeyScan& first = words_.front();
  std::vector<TByteSpan> red;
  std::size_t pos = From;
  while (pos < To) {
    const std::ptrdiff_t found = first.Find(Text, pos, To);
    if (found < 0) break;
    const auto match = static_cast<std::size_t>(found);
    const TByteSpan unit = UnitAround(Text, pos, match, match + first.Size(), To);
    const std::size_t end = unit.Start + unit.Length;
    red.clear();
    // The first word's matches from this one on; then every other word's in the
    // whole unit, as long as each has some.
    bool kept = true;
    for (std::size_t k = 0; k < words_.size() && kept; ++k) {
      const richedit::TKeyScan& word = words_[k];
      std::ptrdiff_t at = k == 0 ? found : word.Find(Text, unit.Start, end);
      kept = at >= 0;
      if (!counted_) {
        tally.Matches += kept ? 1 : 0;
        continue;
      }
      while (at >= 0) {
        ++tally.Matches;
        red.push_back({static_cast<std::size_t>(at) - unit.Start, word.Size()});
        at = word.Find(Text, static_cast<std::size_t>(at) + word.Size(), end);
      }
    }
    if (kept) {
      JoinSpans(red);
      const std::string_view bytes = Text.substr(unit.Start, unit.Length);
      Kept.Keep(bytes, red);
      ++tally.KeptUnits;
      tally.EndsWithBreak = !bytes.empty() && IsBreakByte(bytes.back());
      if (counted_) {
        tally.KeptBreaks += block_ ? MeasureText(bytes).Breaks : (tally.EndsWithBreak ? 1 : 0);
      }
    }
    pos = end;
  }
  return tally;
}

std::size_t TStreamFilter::CutAt(std::string_view Text, std::size_t From, std::size_t At) const {
  const std::size_t size = Text.size();
  std::size_t x = std::max(At, From);
  for (;;) {
    const std::size_t p = FindBreakByte(Text, x, size);
    if (p == size) return size;
    if (!block_) {
      // Behind the break that holds p (the LF of a CR LF belongs to its CR).
      return Text[p] == '\n' && p > From && Text[p - 1] == '\r' ? p + 1 : BreakEnd(Text, p);
    }
    if (p > From && IsBreakByte(Text[p - 1])) {
      // Inside a run that began in front of x: on behind it.
      x = ReadBreakRun(Text, p, size).End;
      continue;
    }
    return ParagraphEnd(Text, p, size);
  }
}

}  // namespace viewer

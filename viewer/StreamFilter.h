// The filter run over a plain-text document's bytes where they lie (a mapped file),
// unit by unit: each line or paragraph is decided as soon as it is complete and
// handed on if kept, so that nothing but the unit in hand is held. The result is
// RunFilter's on the loaded document, byte for byte once line breaks are written as
// CR LF: the same kept units, the same red ranges, the same count of matches.
//
// RunFilter's passes narrow the whole text word by word; here every unit goes
// through all the words at once. The two agree because a unit's matches, and the
// word boundaries around them, never depend on its neighbours: every key word is
// free of line breaks (the run refuses keys with CR or LF; they take the loaded
// path), and a unit is bounded by breaks, which are no word characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "richedit/KeyScan.h"
#include "viewer/FilterEngine.h"

namespace viewer {

// A run of bytes of the document: [Start, Start + Length).
struct TByteSpan {
  std::size_t Start = 0;
  std::size_t Length = 0;
  friend bool operator==(const TByteSpan&, const TByteSpan&) = default;
};

// Where kept units go, in the document's order.
class TKeptUnits {
 public:
  virtual ~TKeptUnits() = default;
  // Unit: the unit's bytes as in the file (line breaks as they stand). Red: its
  // matches, offsets into Unit, ascending, disjoint and never touching (touching
  // ones are joined, as the model joins equal formats).
  virtual void Keep(std::string_view Unit, const std::vector<TByteSpan>& Red) = 0;
};

// What a stretch of the document gave.
struct TStreamTally {
  // Matches counted as RunFilter counts them, before the rule that a run keeping
  // nothing has found nothing (see Found()).
  std::int64_t Matches = 0;
  std::int64_t KeptUnits = 0;
  // Line breaks in the kept units (when the filter counts).
  std::int64_t KeptBreaks = 0;
  // Whether the last kept unit ends with a line break.
  bool EndsWithBreak = false;

  // Adds the tally of the stretch that follows.
  void Append(const TStreamTally& Next);
  // The run's count of matches.
  [[nodiscard]] std::int64_t Found() const { return KeptUnits > 0 ? Matches : 0; }
  // The line count of the kept text, as the model counts it.
  [[nodiscard]] std::int64_t Lines() const {
    return KeptUnits == 0 ? 0 : KeptBreaks + (EndsWithBreak ? 0 : 1);
  }
};

// A request prepared for streaming.
class TStreamFilter {
 public:
  // Counted: every match is counted and coloured. Without it each unit is only
  // decided (the first match of each word is enough), Red stays empty and the
  // tally's matches only tell whether anything was found.
  explicit TStreamFilter(const TFilterRequest& Request, bool Counted = true);

  // Whether the request can be streamed: no word of its key holds a line break.
  [[nodiscard]] static bool CanStream(const TFilterRequest& Request);

  // Filters [From, To) of Text, the whole document (From and To are unit
  // boundaries: 0, Text.size() or what CutAt gives), passing kept units to Kept.
  TStreamTally Run(std::string_view Text, std::size_t From, std::size_t To, TKeptUnits& Kept) const;

  // The first unit boundary at or behind At (and behind From, itself a unit
  // boundary), or Text.size(): where a stretch may end and the next begin.
  [[nodiscard]] std::size_t CutAt(std::string_view Text, std::size_t From, std::size_t At) const;

 private:
  // The unit holding the match at Match, no earlier than Floor (a unit boundary).
  [[nodiscard]] TByteSpan UnitAround(std::string_view Text, std::size_t Floor, std::size_t Match,
                                     std::size_t MatchEnd, std::size_t To) const;

  std::vector<richedit::TKeyScan> words_;
  bool block_ = false;
  bool counted_ = true;
  bool nothing_ = false;  // no word, or an empty one: nothing qualifies
};

}  // namespace viewer

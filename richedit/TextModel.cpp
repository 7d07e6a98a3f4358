// The text model: content, lines, selection and the edits on them. Search lives in
// TextSearch.cpp, the batch edits in BatchEdit.cpp, rich text in RtfReader.cpp and
// RtfWriter.cpp.
#include "richedit/TextModel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/BigBuffer.h"
#include "richedit/LineBreaks.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

namespace richedit {

namespace {

// Offsets and lengths are int throughout, so no text may be longer than the largest int; every
// loader and ReplaceSelection checks against this.
constexpr std::size_t kMaxText = static_cast<std::size_t>(std::numeric_limits<int>::max());

// Bytes with every break made CR LF: Size characters, their NormalizedLength.
std::string WithCrLfBreaks(std::string_view bytes, std::size_t size) {
  std::string text;
  platform::ReserveLarge(text, size);
  // NormalizeLineBreaks writes through a raw pointer, so size must be exactly
  // NormalizedLength(bytes); the resize makes that room real before the write.
  text.resize(size);
  NormalizeLineBreaks(bytes, text.data());
  return text;
}

}  // namespace

TTextModel::TTextModel() : TTextModel(TCharFormat{}) {}

TTextModel::TTextModel(const TCharFormat& defaultFormat) : defaultFormat_(defaultFormat) {
  // Clear sets up the invariants every other method relies on: one format at index 0, one run at
  // 0, one alignment stretch at 0.
  Clear();
}

void TTextModel::SetDefaultFormat(const TCharFormat& format) {
  // Only later loads and clears use it; text already in the model keeps its formats.
  defaultFormat_ = format;
}

void TTextModel::ResetContent(std::string text) {
  // A new buffer, not an assignment into the old one: that would keep the old
  // text's room, which for a large document is most of the process's memory.
  text_ = std::make_shared<std::string>(std::move(text));
  // Format index 0 is always the default format, which the single run below and ClearSelection's
  // index rely on.
  formats_.assign(1, defaultFormat_);
  formatIndex_.clear();
  formatIndex_.emplace(FormatKey(defaultFormat_), 0);
  runs_.Reset({TRun{0, 0}});
  alignments_.assign(1, TAlignmentSpan{0, TAlignment::Left, false});
  selStart_ = 0;
  selLength_ = 0;
  insertion_ = defaultFormat_;
  Touch();
}

void TTextModel::AssignContent(const TTextModel& other) {
  if (&other == this) return;
  // The text buffer and run list are shared, not copied: ReplaceRange sees use_count above 1 and
  // builds a fresh buffer, and runs_.Mutable copies the list before changing it.
  text_ = other.text_;
  formats_ = other.formats_;
  formatIndex_ = other.formatIndex_;
  runs_ = other.runs_;
  alignments_ = other.alignments_;
  facts_ = other.facts_;
  selStart_ = 0;
  selLength_ = 0;
  ResetInsertion();
  // Caches built from either model must see a revision they never saw.
  revision_ = std::max(revision_, other.revision_) + 1;
}

void TTextModel::Clear() {
  ResetContent({});
}

bool TTextModel::LoadPlainText(std::string_view bytes) {
  const std::size_t size = NormalizedLength(bytes);
  // Too long a text is refused before anything changes; the old content stays.
  if (size > kMaxText) return false;
  ResetContent(WithCrLfBreaks(bytes, size));
  return true;
}

bool TTextModel::AdoptPlainText(std::string&& bytes, bool breaksAreCrLf) {
  // With breaksAreCrLf true the bytes are taken as they are, so the caller must already hold every
  // break as CR LF.
  if (!breaksAreCrLf && !MakeBreaksCrLf(bytes)) return false;
  if (bytes.size() > kMaxText) return false;
  ResetContent(std::move(bytes));
  return true;
}

bool TTextModel::MakeBreaksCrLf(std::string& bytes) {
  // Every break is two characters once normalized, so an unchanged length means
  // there is nothing to normalize.
  const std::size_t size = NormalizedLength(bytes);
  if (size > kMaxText) return false;
  // For example "a\nb" normalizes to 4 characters against 3, so it is rewritten; "a\r\nb" stays 4
  // and is kept untouched.
  if (size != bytes.size()) bytes = WithCrLfBreaks(bytes, size);
  return true;
}

bool TTextModel::IsRichText(std::string_view bytes) {
  return bytes.starts_with("{\\rtf");
}

bool TTextModel::LoadRichText(std::string_view bytes) {
  // True whenever the RTF prefix is there, even if the content could not be taken and the model
  // was cleared; so LoadRichTextOrPlain falls back to plain text only when the prefix is missing.
  if (!IsRichText(bytes)) return false;
  TRtfContent content = ReadRtf(bytes, defaultFormat_);
  if (!Assign(std::move(content.Text), std::move(content.Formats), std::move(content.Runs),
              std::move(content.Alignments)))
    Clear();
  return true;
}

void TTextModel::LoadRichTextOrPlain(std::string_view bytes) {
  if (!LoadRichText(bytes)) LoadPlainText(bytes);
}

std::string TTextModel::SaveRichText() const {
  return WriteRtf(*this);
}

std::string TTextModel::TextRange(int start, int length) const {
  const int size = TextLength();
  start = std::clamp(start, 0, size);
  if (length <= 0) return {};
  // The sum is taken in long long so that a huge length cannot overflow: start 10 with length
  // INT_MAX still ends at size.
  const int end =
      static_cast<int>(std::min<long long>(static_cast<long long>(start) + length, size));
  return Text().substr(start, end - start);
}

// ---- Formats ----

std::string TTextModel::FormatKey(const TCharFormat& f) {
  std::string key = f.FontName;
  // The NUL ends the font name, so a name cannot run into the bytes of the numbers after it.
  key.push_back('\0');
  const int values[] = {f.SizeHalfPoints, f.Charset,     f.Color.R,       f.Color.G,
                        f.Color.B,        f.Styles.Bold, f.Styles.Italic, f.Styles.Underline};
  // The eight ints go in as raw bytes; the key is only for the map of this process, never stored.
  key.append(reinterpret_cast<const char*>(values), sizeof values);
  return key;
}

int TTextModel::InternFormat(const TCharFormat& format) {
  // The new index is offered as formats_.size(); when the key is already there the old index comes
  // back and nothing is added, so formats_ and formatIndex_ stay in step.
  auto [it, added] = formatIndex_.emplace(FormatKey(format), static_cast<int>(formats_.size()));
  if (added) formats_.push_back(format);
  return it->second;
}

int TTextModel::RunIndexAt(int offset) const {
  // The last run whose start is not after offset.
  auto it = std::upper_bound(runs_->begin(), runs_->end(), offset,
                             [](int o, const TRun& r) { return o < r.Start; });
  // begin is reached only for a negative offset, since the first run starts at 0; that case maps
  // to run 0.
  return it == runs_->begin() ? 0 : static_cast<int>(it - runs_->begin()) - 1;
}

int TTextModel::FormatIndexAt(int offset) const {
  const int size = TextLength();
  // Offsets past the end take the last character's format; on an empty text size - 1 is -1 and the
  // next line brings it to 0.
  if (offset >= size) offset = size - 1;
  if (offset < 0) offset = 0;
  return (*runs_)[RunIndexAt(offset)].FormatIndex;
}

int TTextModel::FormatRunEnd(int offset) const {
  const std::size_t i = RunIndexAt(std::max(offset, 0));
  return i + 1 < runs_->size() ? (*runs_)[i + 1].Start : TextLength();
}

std::vector<TFormatSpan> TTextModel::Spans(int start, int length) const {
  std::vector<TFormatSpan> spans;
  const int size = TextLength();
  start = std::clamp(start, 0, size);
  const int end =
      static_cast<int>(std::clamp<long long>(static_cast<long long>(start) + length, start, size));
  if (start >= end) return spans;
  // Each run is clipped to the range: runs at 0 and 5 with Spans(3, 4) give {3, 2} in the first
  // format and {5, 2} in the second.
  for (std::size_t i = RunIndexAt(start); i < runs_->size() && (*runs_)[i].Start < end; ++i) {
    const int s = std::max((*runs_)[i].Start, start);
    const int e = i + 1 < runs_->size() ? std::min((*runs_)[i + 1].Start, end) : end;
    spans.push_back({s, e - s, (*runs_)[i].FormatIndex});
  }
  return spans;
}

void TTextModel::NormalizeRuns() {
  const std::string& text = Text();
  NormalizeRunList(
      runs_.Mutable(), TextLength(),
      [&text](int start) { return text[start] == '\n' && text[start - 1] == '\r'; },
      [] { return true; });
}

void TTextModel::NormalizeAlignments() {
  const int size = TextLength();
  std::size_t out = 0;
  for (std::size_t i = 0; i < alignments_.size(); ++i) {
    const TAlignmentSpan a = alignments_[i];
    // A stretch starts at a paragraph start only; an edit that cut a break in two
    // joined its paragraphs, and the stretch inside goes.
    const bool paragraphStart = a.Start <= size && a.Start >= 2 && Text()[a.Start - 2] == '\r' &&
                                Text()[a.Start - 1] == '\n';
    // The first stretch is kept whatever its start and is set to 0 below; later ones survive only
    // at a paragraph start and only when they differ from the previous stretch.
    if (out > 0 && (!paragraphStart || a.SameFormat(alignments_[out - 1]))) continue;
    if (out > 0 && a.Start == alignments_[out - 1].Start) {
      alignments_[out - 1] = a;
      if (out > 1 && alignments_[out - 2].SameFormat(a)) --out;
      continue;
    }
    alignments_[out++] = a;
  }
  alignments_.resize(out);
  if (alignments_.empty()) alignments_.push_back({0, TAlignment::Left, false});
  alignments_[0].Start = 0;
}

bool TTextModel::Assign(std::string text, std::vector<TCharFormat> formats,
                        std::vector<TFormatSpan> runs, std::vector<TAlignmentSpan> alignments) {
  if (text.size() > kMaxText) return false;
  ResetContent(std::move(text));
  std::vector<int> map(formats.size());
  for (std::size_t i = 0; i < formats.size(); ++i)
    map[i] = InternFormat(formats[i]);
  std::vector<TRun> table;
  for (const TFormatSpan& s : runs)
    if (s.FormatIndex >= 0 && static_cast<std::size_t>(s.FormatIndex) < map.size())
      table.push_back({s.Start, map[s.FormatIndex]});
  // A stable sort keeps the content's order for equal starts, and NormalizeRunList then lets the
  // later of two runs at one start win.
  std::stable_sort(table.begin(), table.end(),
                   [](const TRun& a, const TRun& b) { return a.Start < b.Start; });
  runs_.Reset(std::move(table));
  NormalizeRuns();
  alignments_ = std::move(alignments);
  std::stable_sort(
      alignments_.begin(), alignments_.end(),
      [](const TAlignmentSpan& a, const TAlignmentSpan& b) { return a.Start < b.Start; });
  NormalizeAlignments();
  // The insertion format follows the first character, as ResetInsertion would with the caret at 0.
  insertion_ = FormatAt(0);
  return true;
}

// ---- Lines ----

int TTextModel::LineStart(int offset) const {
  return richedit::LineStart(Text(), std::clamp(offset, 0, TextLength()));
}

int TTextModel::LineEnd(int offset) const {
  return richedit::LineEnd(Text(), LineStart(offset));
}

// ---- Selection ----

void TTextModel::ResetInsertion() {
  if (Text().empty()) {
    insertion_ = formats_[(*runs_)[0].FormatIndex];
  } else {
    // With no selection the caret takes the format of the character before it, so typing continues
    // that text; at offset 0 or with a selection it takes the first selected character's.
    insertion_ = FormatAt(selLength_ > 0 || selStart_ == 0 ? selStart_ : selStart_ - 1);
  }
}

void TTextModel::SetSelStart(int start) {
  selStart_ = std::clamp(start, 0, TextLength());
  selLength_ = 0;
  ResetInsertion();
}

void TTextModel::SetSelLength(int length) {
  selLength_ = std::clamp(length, 0, TextLength() - selStart_);
  ResetInsertion();
}

void TTextModel::Select(int start, int length) {
  // SetSelStart zeroes the length first, so SetSelLength clamps against the new start.
  SetSelStart(start);
  SetSelLength(length);
}

void TTextModel::SelectAll() {
  Select(0, TextLength());
}

std::string TTextModel::SelText() const {
  return Text().substr(selStart_, selLength_);
}

// Expects 0 <= start, start + length <= TextLength, ins already in CR LF form and formatIndex an
// index into formats_.
void TTextModel::ReplaceRange(int start, int length, std::string_view ins, int formatIndex) {
  const int end = start + length;
  const int insLen = static_cast<int>(ins.size());
  const int delta = insLen - length;
  const int oldSize = TextLength();

  // Paragraph format: the paragraph that holds start and the one that holds end
  // become one, with the format of the later one (its break is the one kept).
  // When the range reaches the end of the text no break is kept, and what is left of
  // the first paragraph keeps its own format. Breaks inserted inside a paragraph
  // split it into paragraphs of its format.
  if (length > 0 && alignments_.size() > 1) {
    const int head = LineStart(start);
    TAlignmentSpan kept =
        end >= oldSize && start > head ? ParagraphFormat(start) : ParagraphFormat(end);
    kept.Start = head;
    std::vector<TAlignmentSpan> next;
    next.reserve(alignments_.size() + 1);
    for (const TAlignmentSpan& a : alignments_)
      if (a.Start < head) next.push_back(a);
    next.push_back(kept);
    for (TAlignmentSpan a : alignments_)
      if (a.Start > end) {
        a.Start += delta;
        next.push_back(a);
      }
    alignments_ = std::move(next);
  } else if (delta != 0) {
    // Inserted breaks add no stretch, so the new paragraphs fall inside the stretch they were
    // typed into and take its format.
    for (TAlignmentSpan& a : alignments_)
      if (a.Start > start) a.Start += delta;
  }

  // Format runs: what lies before start stays, the inserted text takes formatIndex,
  // what followed the removed range keeps its format.
  std::vector<TRun> next;
  next.reserve(runs_->size() + 2);
  for (const TRun& r : *runs_)
    if (r.Start < start) next.push_back(r);
  if (insLen > 0) next.push_back({start, formatIndex});
  if (end < oldSize) {
    // Read from the old table before the Reset below: runs {0,f0},{10,f1} with [8,12) replaced by
    // "xy" in f2 give {0,f0},{8,f2},{10,f1}, later runs moved back by 2.
    next.push_back({start + insLen, (*runs_)[RunIndexAt(end)].FormatIndex});
    for (const TRun& r : *runs_)
      if (r.Start > end) next.push_back({r.Start + delta, r.FormatIndex});
  }
  runs_.Reset(std::move(next));

  if (text_.use_count() > 1) {
    // The buffer is shared: the new text is put together once, not copied and then
    // edited.
    const std::string& old = Text();
    std::string joined;
    platform::ReserveLarge(joined, old.size() - length + ins.size());
    joined.append(old, 0, start).append(ins).append(old, end, std::string::npos);
    text_ = std::make_shared<std::string>(std::move(joined));
  } else {
    text_->replace(start, length, ins);
  }
  // Only after the text changes: both normalizations read the new text for its size and CR LF
  // positions.
  NormalizeRuns();
  NormalizeAlignments();
  Touch();
}

void TTextModel::ClearSelection() {
  if (selLength_ == 0) return;
  const TCharFormat keep = insertion_;
  // Nothing is inserted, so format index 0 never becomes a run; selStart_ already marks where the
  // removed text was.
  ReplaceRange(selStart_, selLength_, {}, 0);
  selLength_ = 0;
  // Typing after the deletion continues in the format the removed text began with.
  insertion_ = keep;
}

bool TTextModel::ReplaceSelection(std::string_view text) {
  const std::size_t insLen = NormalizedLength(text);
  // Checked in size_t before anything is built, so a refused insert leaves the model untouched.
  if (Text().size() - selLength_ + insLen > kMaxText) return false;
  std::string ins(insLen, '\0');
  NormalizeLineBreaks(text, ins.data());
  const TCharFormat format = insertion_;
  ReplaceRange(selStart_, selLength_, ins, InternFormat(format));
  // The caret moves past the inserted text, which is already in CR LF form and so has length
  // insLen.
  selStart_ += static_cast<int>(insLen);
  selLength_ = 0;
  insertion_ = format;
  return true;
}

void TTextModel::SetSelColor(TRgb color) {
  TransformSelection([color](TCharFormat& f) { f.Color = color; });
}

void TTextModel::SetSelBold(bool bold) {
  TransformSelection([bold](TCharFormat& f) { f.Styles.Bold = bold; });
}

void TTextModel::SetSelStyles(TFontStyles styles) {
  TransformSelection([styles](TCharFormat& f) { f.Styles = styles; });
}

void TTextModel::SetSelFormat(const TCharFormat& format) {
  TransformSelection([&format](TCharFormat& f) { f = format; });
}

void TTextModel::TransformSelection(const std::function<void(TCharFormat&)>& change) {
  // The insertion format changes even with nothing selected, so the next typed text takes the
  // change.
  change(insertion_);
  if (selLength_ == 0) return;
  const TRange range{selStart_, selLength_};
  TransformRanges(std::span(&range, 1), change, {});
}

// ---- Paragraphs ----

TAlignmentSpan TTextModel::ParagraphFormat(int offset) const {
  const int start = LineStart(offset);
  auto it = std::upper_bound(alignments_.begin(), alignments_.end(), start,
                             [](int o, const TAlignmentSpan& a) { return o < a.Start; });
  // The stretch at or before the paragraph's start; begin is reached only if no stretch starts
  // that early, giving a default span.
  return it == alignments_.begin() ? TAlignmentSpan{} : *std::prev(it);
}

TAlignment TTextModel::ParagraphAlignment(int offset) const {
  return ParagraphFormat(offset).Alignment;
}

bool TTextModel::ParagraphBullets(int offset) const {
  return ParagraphFormat(offset).Bullets;
}

void TTextModel::SetParagraphAlignment(TAlignment alignment) {
  TransformParagraphs([alignment](TAlignmentSpan& a) { a.Alignment = alignment; });
}

void TTextModel::SetParagraphBullets(bool bullets) {
  TransformParagraphs([bullets](TAlignmentSpan& a) { a.Bullets = bullets; });
}

void TTextModel::TransformParagraphs(const std::function<void(TAlignmentSpan&)>& change) {
  const int size = TextLength();
  const int first = LineStart(selStart_);
  // Minus one so that a selection ending just after a break leaves the next paragraph alone.
  const int lastChar = selLength_ > 0 ? selStart_ + selLength_ - 1 : selStart_;
  const int lastEnd = LineEnd(lastChar);
  const int after =
      lastEnd + 2 <= size && Text().compare(lastEnd, 2, "\r\n") == 0 ? lastEnd + 2 : -1;
  // The stretches inside [first, after) keep their other properties; the one the
  // first paragraph lies in is cut at first, and the one after resumes at after.
  std::vector<TAlignmentSpan> next;
  next.reserve(alignments_.size() + 2);
  for (const TAlignmentSpan& a : alignments_)
    if (a.Start < first) next.push_back(a);
  TAlignmentSpan head = ParagraphFormat(first);
  head.Start = first;
  change(head);
  next.push_back(head);
  for (TAlignmentSpan a : alignments_)
    if (a.Start > first && (after < 0 || a.Start < after)) {
      change(a);
      next.push_back(a);
    }
  if (after >= 0) {
    // Read from the old table, so the paragraph after the selection keeps its own format.
    TAlignmentSpan resume = ParagraphFormat(after);
    resume.Start = after;
    next.push_back(resume);
    for (const TAlignmentSpan& a : alignments_)
      if (a.Start > after) next.push_back(a);
  }
  alignments_ = std::move(next);
  // Merges the equal neighbours that cutting at first and after may leave.
  NormalizeAlignments();
  Touch();
}

}  // namespace richedit

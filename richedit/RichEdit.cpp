// TRichEdit: the control's programming interface, its caches and its scrolling.
// Painting and hit testing are in RichEditPaint.cpp, keys and mouse in
// RichEditInput.cpp.
#include "richedit/RichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"
#include "richedit/LineBreaks.h"
#include "richedit/QtMetrics.h"
#include "richedit/RichEditView.h"

namespace richedit {

// layout_ keeps references to model_ and *metrics_, which are declared above it and so are built
// first. Moving either of them below layout_ would hand it objects not yet constructed.
TRichEdit::TRichEdit(QWidget* parent)
    : QAbstractScrollArea(parent),
      metrics_(std::make_unique<TQtMetrics>()),
      layout_(std::make_unique<TTextLayout>(model_, *metrics_)),
      view_(std::make_unique<TView>()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The vertical bar's value is a logical line index (see SyncScrollBars), so one step is one
  // logical line.
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(16);
  setContextMenuPolicy(Qt::NoContextMenu);
  // Needs metrics_ and layout_, both set up by the initializer list.
  SyncBulletIndent();
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::SetDefaultFormat(const TCharFormat& format) {
  model_.SetDefaultFormat(format);
  SyncBulletIndent();
  // Only an empty text is emptied again, so that it takes on the new default format; text that is
  // already there keeps the formats it has.
  if (model_.TextLength() == 0) model_.Clear();
  ContentChanged();
}

// ---- Streams ----

void TRichEdit::LoadFromStream(std::string_view bytes) {
  if (plainText_) {
    LoadPlainText(bytes);
  } else {
    LoadRichText(bytes);
  }
}

void TRichEdit::AdoptStream(std::string&& bytes, bool breaksAreCrLf) {
  if (plainText_) {
    AdoptPlainText(std::move(bytes), breaksAreCrLf);
  } else {
    // In rich-text mode the bytes are only read, not taken over.
    LoadRichText(bytes);
  }
}

std::string TRichEdit::SaveToStream() const {
  return plainText_ ? model_.Text() : model_.SaveRichText();
}

bool TRichEdit::LoadPlainText(std::string_view bytes) {
  // Each replacement of the content saves the selection first, so that ContentReplaced can tell
  // whether SelectionChange is due.
  const int oldStart = SelStart(), oldLength = SelLength();
  const bool ok = model_.LoadPlainText(bytes);
  ContentReplaced(oldStart, oldLength);
  return ok;
}

bool TRichEdit::AdoptPlainText(std::string&& bytes, bool breaksAreCrLf) {
  const int oldStart = SelStart(), oldLength = SelLength();
  const bool ok = model_.AdoptPlainText(std::move(bytes), breaksAreCrLf);
  ContentReplaced(oldStart, oldLength);
  return ok;
}

void TRichEdit::LoadRichText(std::string_view bytes) {
  const int oldStart = SelStart(), oldLength = SelLength();
  model_.LoadRichTextOrPlain(bytes);
  ContentReplaced(oldStart, oldLength);
}

void TRichEdit::SaveToStream(TRichStream& stream) const {
  stream = plainText_ ? TRichStream(model_.Text()) : SaveRichStream();
}

void TRichEdit::LoadRichText(const TRichStream& stream) {
  const TTextModel* saved = stream.SavedContent();
  // A stream holding no saved content is read as rich-text bytes, with the plain-text fall-back.
  if (!saved) {
    LoadRichText(std::string_view(stream.RawBytes()));
    return;
  }
  const int oldStart = SelStart(), oldLength = SelLength();
  model_.AssignContent(*saved);
  ContentReplaced(oldStart, oldLength);
}

void TRichEdit::Clear() {
  const int oldStart = SelStart(), oldLength = SelLength();
  model_.Clear();
  ContentReplaced(oldStart, oldLength);
}

// ---- Lines ----

int TRichEdit::TextWidthPixels() const {
  return std::max(1, viewport()->width() - 2 * kTextMargin);
}

void TRichEdit::SyncBulletIndent() {
  // The bullet (0x95 in Windows-1251) and a gap as wide as two spaces.
  const TFontMeasure& m = metrics_->Measure(model_.DefaultFormat());
  // Advances are in 64ths of a pixel. A bullet of 384 and a space of 256 give (384 + 512) / 64 =
  // 14 pixels.
  layout_->SetBulletIndent((m.Advance[0x95] + 2 * m.Advance[' ']) / 64);
}

int TRichEdit::LineCount() {
  // With an empty goOn the count is taken to run to the end, so the optional is dereferenced
  // unchecked.
  return *LineCount({});
}

std::optional<int> TRichEdit::LineCount(const TTextModel::TGoOn& goOn) {
  if (!wordWrap_) return model_.LineCount(goOn);
  // The wrap width is set again before each layout query, because the viewport may have been
  // resized since the last one.
  layout_->SetWrapWidth(TextWidthPixels());
  return layout_->DisplayLineCount(goOn);
}

int TRichEdit::LineStart(int offset) {
  if (!wordWrap_) return model_.LineStart(offset);
  layout_->SetWrapWidth(TextWidthPixels());
  // Only the wrapped path clamps offset to [0, TextLength()]; the logical path hands it to the
  // model as it is.
  return layout_->DisplayLineStart(std::clamp(offset, 0, TextLength()));
}

// ---- Selection and editing ----

void TRichEdit::NotifySelection(int oldStart, int oldLength) {
  // Comparing against the saved pair means a call that leaves the selection as it was neither
  // repaints nor signals.
  if (SelStart() != oldStart || SelLength() != oldLength) {
    viewport()->update();
    emit SelectionChange();
  }
}

void TRichEdit::SetAnchorAndCaret(int anchor, int caret) {
  const int size = TextLength();
  anchor = std::clamp(anchor, 0, size);
  caret = std::clamp(caret, 0, size);
  // Anchor and caret keep the direction that the model's (start, length) loses. Anchor 10 and
  // caret 4 select start 4, length 6, with the caret still at 4.
  const int oldStart = SelStart(), oldLength = SelLength();
  view_->Anchor = anchor;
  view_->Caret = caret;
  model_.Select(std::min(anchor, caret), std::abs(caret - anchor));
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::SetSelStart(int start) {
  const int oldStart = SelStart(), oldLength = SelLength();
  model_.SetSelStart(start);
  view_->Anchor = view_->Caret = model_.SelStart();
  view_->PreferredX = -1;
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::SetSelLength(int length) {
  const int oldStart = SelStart(), oldLength = SelLength();
  model_.SetSelLength(length);
  // A selection set from code always has its caret at the end and its anchor at the start.
  view_->Anchor = model_.SelStart();
  view_->Caret = model_.SelStart() + model_.SelLength();
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::Select(int start, int length) {
  const int oldStart = SelStart(), oldLength = SelLength();
  model_.Select(start, length);
  view_->Anchor = model_.SelStart();
  view_->Caret = model_.SelStart() + model_.SelLength();
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::SelectAll() {
  Select(0, TextLength());
}

void TRichEdit::ClearSelection() {
  const int oldStart = SelStart(), oldLength = SelLength();
  // With nothing selected there is nothing to delete, so the call returns before any repaint or
  // signal.
  if (oldLength == 0) return;
  model_.ClearSelection();
  view_->Anchor = view_->Caret = model_.SelStart();
  ContentChanged();
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::ReplaceSelection(std::string_view text) {
  const int oldStart = SelStart(), oldLength = SelLength();
  // A false from the model leaves the view, the caches and the selection notice alone.
  if (!model_.ReplaceSelection(text)) return;
  view_->Anchor = view_->Caret = model_.SelStart();
  ContentChanged();
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::SetSelColor(TRgb color) {
  // Format changes here do not move the selection, so only the caches and the view are refreshed.
  model_.SetSelColor(color);
  ContentChanged();
}

void TRichEdit::SetSelBold(bool bold) {
  model_.SetSelBold(bold);
  ContentChanged();
}

void TRichEdit::SetSelStyles(TFontStyles styles) {
  model_.SetSelStyles(styles);
  ContentChanged();
}

void TRichEdit::SetParagraphAlignment(TAlignment alignment) {
  model_.SetParagraphAlignment(alignment);
  ContentChanged();
}

void TRichEdit::SetParagraphBullets(bool bullets) {
  model_.SetParagraphBullets(bullets);
  ContentChanged();
}

bool TRichEdit::DeleteRanges(std::span<const TRange> ranges, const TTextModel::TGoOn& goOn) {
  const int oldStart = SelStart(), oldLength = SelLength();
  // False means goOn said no and the text is unchanged, so there is nothing to refresh.
  if (!model_.DeleteRanges(ranges, goOn)) return false;
  view_->Anchor = view_->Caret = model_.SelStart();
  ContentChanged();
  NotifySelection(oldStart, oldLength);
  return true;
}

bool TRichEdit::ColourRanges(std::span<const TRange> ranges, TRgb color,
                             const TTextModel::TGoOn& goOn) {
  if (!model_.ColourRanges(ranges, color, goOn)) return false;
  ContentChanged();
  return true;
}

// ---- Behaviour ----

void TRichEdit::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  // The first visible character is taken before the mode changes and located again afterwards, so
  // the view stays on the same text even though the display lines under it change.
  const int first = FirstVisibleOffset();
  wordWrap_ = wrap;
  view_->HOffset = 0;
  // The horizontal bar is offered only when the control neither wraps nor shows just the vertical
  // bar; SetScrollBars and SyncScrollBars keep the same rule.
  setHorizontalScrollBarPolicy(wrap || scrollBars_ == TScrollBars::Vertical
                                   ? Qt::ScrollBarAlwaysOff
                                   : Qt::ScrollBarAsNeeded);
  Locate(first, view_->TopLine, view_->TopSub);
  ContentChanged();
}

void TRichEdit::SetScrollBars(TScrollBars bars) {
  scrollBars_ = bars;
  setHorizontalScrollBarPolicy(wordWrap_ || bars == TScrollBars::Vertical ? Qt::ScrollBarAlwaysOff
                                                                          : Qt::ScrollBarAsNeeded);
  if (bars == TScrollBars::Vertical) view_->HOffset = 0;
  ContentChanged();
}

void TRichEdit::SetColor(const QColor& color) {
  color_ = color;
  viewport()->update();
}

void TRichEdit::CopyToClipboard() const {
  if (SelLength() == 0) return;
  // setMimeData takes ownership of this object.
  auto* mime = new QMimeData;
  mime->setText(QString::fromStdString(platform::AnsiToUtf8(SelText())));
  // The selection as rich text too, with its formats and paragraph formats.
  TTextModel part(model_.DefaultFormat());
  std::vector<TCharFormat> formats;
  // Each span gets its own copy of its format and is shifted to start at 0; formats are not
  // merged. A span at 120 using format 7, with the selection starting at 100, becomes a span at 20
  // using the part's format 0 when it comes first.
  std::vector<TFormatSpan> spans = model_.Spans(SelStart(), SelLength());
  for (TFormatSpan& s : spans) {
    formats.push_back(model_.Format(s.FormatIndex));
    s.FormatIndex = static_cast<int>(formats.size()) - 1;
    s.Start -= SelStart();
  }
  // The paragraph format in force at the selection start opens the part at 0. Only paragraph
  // starts strictly inside the selection follow, shifted by SelStart(), since one at SelStart()
  // itself is already covered by first.
  TAlignmentSpan first = model_.ParagraphFormat(SelStart());
  first.Start = 0;
  std::vector<TAlignmentSpan> aligns{first};
  for (TAlignmentSpan a : model_.AlignmentSpans())
    if (a.Start > SelStart() && a.Start < SelStart() + SelLength()) {
      a.Start -= SelStart();
      aligns.push_back(a);
    }
  // If Assign fails, the clipboard holds the plain text only.
  if (part.Assign(SelText(), std::move(formats), std::move(spans), std::move(aligns))) {
    const std::string rtf = part.SaveRichText();
    mime->setData("text/rtf", QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
  }
  QGuiApplication::clipboard()->setMimeData(mime);
}

// ---- Caches and scrolling ----

void TRichEdit::ContentReplaced(int oldStart, int oldLength) {
  view_->TopLine = view_->TopSub = view_->HOffset = 0;
  view_->Anchor = view_->Caret = 0;
  ContentChanged();
  NotifySelection(oldStart, oldLength);
}

void TRichEdit::ContentChanged() {
  view_->WidestPainted = 0;
  // Clearing Lowest drops LowestTop's cache, and clearing WidestPainted lets the horizontal range
  // be worked out again from what is painted next.
  view_->Lowest = false;
  // A hidden or suspended control does no work for its view; the next paint
  // brings the scroll bars up to date.
  if (updatesEnabled() && isVisible()) {
    SyncScrollBars();
    viewport()->update();
  }
}

void TRichEdit::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) viewport()->update();
}

void TRichEdit::EnsureIndex() {
  // The index is rebuilt only when the model's revision has moved. A shorter text may end above
  // the old top, so TopLine is then pulled back to the last line.
  if (view_->IndexRevision == model_.Revision()) return;
  view_->Index = model_.LineIndex();
  view_->IndexRevision = model_.Revision();
  const auto& starts = view_->LineStarts();
  const int last = static_cast<int>(starts.size()) - 1;
  if (view_->TopLine > last) {
    view_->TopLine = last;
    view_->TopSub = 0;
  }
}

int TRichEdit::LineIndexOf(int offset) {
  EnsureIndex();
  const auto& starts = view_->LineStarts();
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<int>(it - starts.begin()) - 1;
}

void TRichEdit::DisplayLinesOf(int line, std::vector<TDisplayLine>& out, std::size_t maxLines) {
  EnsureIndex();
  out.clear();
  const int start = view_->LineStarts()[line];
  const int end = model_.LineEnd(start);
  // Without wrap a logical line is one display line, running to the line's CR LF.
  if (!wordWrap_) {
    out.push_back({start, end});
    return;
  }
  layout_->SetWrapWidth(TextWidthPixels());
  std::vector<int> starts;
  layout_->BreakLineUntil(start, end, end, starts, maxLines);
  // Each display line ends where the next one starts, and the last one ends at the logical line's
  // end.
  for (std::size_t i = 0; i < starts.size(); ++i)
    out.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : end});
  // A cut-short breaking leaves the last line open; it ends where the next would start.
  if (starts.size() >= maxLines && maxLines != SIZE_MAX) {
    std::vector<int> more;
    layout_->BreakLineUntil(starts.back(), end, end, more, 2);
    out.back().End = more.size() > 1 ? more[1] : end;
  }
}

void TRichEdit::Locate(int offset, int& line, int& sub) {
  offset = std::clamp(offset, 0, TextLength());
  line = LineIndexOf(offset);
  sub = 0;
  if (!wordWrap_) return;
  layout_->SetWrapWidth(TextWidthPixels());
  const int start = view_->LineStarts()[line];
  std::vector<int> starts;
  // Breaking goes only as far as offset. sub is the last display line starting at or before it:
  // with starts {0, 40, 80}, offset 55 gives sub 1, and offset 40 also gives 1.
  layout_->BreakLineUntil(start, model_.LineEnd(start), offset, starts);
  sub =
      static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

int TRichEdit::FirstVisibleOffset() {
  EnsureIndex();
  const int start = view_->LineStarts()[view_->TopLine];
  if (view_->TopSub == 0 || !wordWrap_) return start;
  // Only TopSub + 1 display lines are needed. The min guards against a line that now breaks into
  // fewer display lines than TopSub.
  DisplayLinesOf(view_->TopLine, view_->Scratch, view_->TopSub + 1);
  const auto& lines = view_->Scratch;
  return lines[std::min<std::size_t>(view_->TopSub, lines.size() - 1)].Start;
}

bool TRichEdit::DisplayLineAbove(int& line, int& sub, std::vector<TDisplayLine>& lines) {
  // When only sub moves, lines is left untouched, so callers must already hold the current logical
  // line's display lines there.
  if (sub > 0) {
    --sub;
    return true;
  }
  if (line == 0) return false;
  --line;
  DisplayLinesOf(line, lines);
  sub = static_cast<int>(lines.size()) - 1;
  return true;
}

void TRichEdit::LowestTop(int& line, int& sub) {
  EnsureIndex();
  TView& v = *view_;
  const TView::TLowestKey key{model_.Revision(), viewport()->width(), viewport()->height(),
                              wordWrap_};
  // The cached top holds while the revision, the viewport's size and the wrap mode are unchanged,
  // and while ContentChanged has not cleared Lowest.
  if (v.Lowest && v.LowestKey == key) {
    line = v.LowestLine;
    sub = v.LowestSub;
    return;
  }
  auto& lines = v.Scratch;
  line = static_cast<int>(v.LineStarts().size()) - 1;
  DisplayLinesOf(line, lines);
  sub = static_cast<int>(lines.size()) - 1;
  // Walk up from the last display line while the lines from there on fit the view.
  int height = viewport()->height() - LineHeight(lines[sub]);
  for (;;) {
    int l = line, s = sub;
    if (!DisplayLineAbove(l, s, lines)) break;
    const int h = LineHeight(lines[s]);
    if (h > height) break;
    height -= h;
    line = l;
    sub = s;
  }
  v.Lowest = true;
  v.LowestKey = key;
  v.LowestLine = line;
  v.LowestSub = sub;
}

void TRichEdit::SyncScrollBars() {
  // setRange and setValue below make the bars call scrollContentsBy. The flag makes that call, and
  // any nested SyncScrollBars, return at once.
  if (view_->SyncingBars) return;
  view_->SyncingBars = true;
  EnsureIndex();
  barsRevision_ = model_.Revision();
  // The view goes no further down than where the last line rests on its bottom; a
  // text that fits has nowhere to scroll to.
  int lowestLine = 0, lowestSub = 0;
  LowestTop(lowestLine, lowestSub);
  if (view_->TopLine > lowestLine || (view_->TopLine == lowestLine && view_->TopSub > lowestSub)) {
    view_->TopLine = lowestLine;
    view_->TopSub = lowestSub;
  }
  QScrollBar* v = verticalScrollBar();
  // The page is the viewport's height in default-format lines, at least 1: 300 pixels at 15 per
  // line give 20.
  const int page = std::max(
      1, viewport()->height() / std::max(1, metrics_->Measure(model_.DefaultFormat()).LineHeight));
  // The range stops at lowestLine, so dragging the bar cannot put the top below the lowest top.
  v->setRange(0, lowestLine);
  v->setPageStep(page);
  v->setValue(view_->TopLine);
  QScrollBar* h = horizontalScrollBar();
  if (wordWrap_ || scrollBars_ == TScrollBars::Vertical) {
    h->setRange(0, 0);
  } else {
    const TFontMeasure& m = metrics_->Measure(model_.DefaultFormat());
    const int average = std::max(1, m.Advance['x'] / 64);
    // The content width estimate is the longest line times the advance of 'x', or the widest line
    // painted if that is larger, plus both margins. 200 characters at 7 pixels with margins of 4
    // give 1408.
    const int content =
        std::max(view_->LongestLine() * average, view_->WidestPainted) + 2 * kTextMargin;
    h->setRange(0, std::max(0, content - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setValue(view_->HOffset);
  }
  view_->SyncingBars = false;
}

void TRichEdit::scrollContentsBy(int, int) {
  if (view_->SyncingBars) return;
  const int line = verticalScrollBar()->value();
  if (line != view_->TopLine) {
    view_->TopLine = line;
    view_->TopSub = 0;
    // The bar's end is the view's lowest position, which may lie within a wrapped line.
    if (line == verticalScrollBar()->maximum()) {
      int lowestLine = 0;
      // TopLine already equals the bar's maximum, so only the display line within it is taken from
      // LowestTop.
      LowestTop(lowestLine, view_->TopSub);
    }
  }
  view_->HOffset = horizontalScrollBar()->value();
  viewport()->update();
}

void TRichEdit::ScrollLines(int delta) {
  EnsureIndex();
  const int last = static_cast<int>(view_->LineStarts().size()) - 1;
  auto& lines = view_->Scratch;
  while (delta > 0) {
    // Asking for TopSub + 2 display lines is enough to tell whether another display line follows
    // the top one within the same logical line.
    DisplayLinesOf(view_->TopLine, lines, view_->TopSub + 2);
    if (view_->TopSub + 1 < static_cast<int>(lines.size())) {
      ++view_->TopSub;
    } else if (view_->TopLine < last) {
      ++view_->TopLine;
      view_->TopSub = 0;
    } else {
      break;
    }
    --delta;
  }
  while (delta < 0) {
    if (!DisplayLineAbove(view_->TopLine, view_->TopSub, lines)) break;
    ++delta;
  }
  SyncScrollBars();
  viewport()->update();
}

void TRichEdit::WheelScroll(int angleDelta) {
  // One notch forward (+120) gives -3 and scrolls up. Integer division drops small deltas: 30
  // gives -90 / 120 = 0, and nothing scrolls.
  const int lines = -angleDelta * 3 / 120;
  if (lines != 0) ScrollLines(lines);
}

void TRichEdit::EnsureCaretVisible() {
  int line = 0, sub = 0;
  Locate(view_->Caret, line, sub);
  // A caret above the top makes its own display line the new top.
  if (line < view_->TopLine || (line == view_->TopLine && sub < view_->TopSub)) {
    view_->TopLine = line;
    view_->TopSub = sub;
  } else {
    // Walk up from the caret's line until the view is full; the top goes there at most.
    int height = viewport()->height();
    int l = line, s = sub;
    auto& lines = view_->Scratch;
    DisplayLinesOf(l, lines);
    while (true) {
      height -= LineHeight(lines[std::min<std::size_t>(s, lines.size() - 1)]);
      // The walk stops at the current top, since from there on the caret is already in view, or
      // when the height runs out.
      if (height < 0 || (l == view_->TopLine && s == view_->TopSub)) break;
      if (!DisplayLineAbove(l, s, lines)) break;
    }
    if (height < 0) {
      // The line at (l, s) no longer fits: the top is the one below it.
      DisplayLinesOf(l, lines);
      if (s + 1 < static_cast<int>(lines.size())) {
        ++s;
      } else {
        ++l;
        s = 0;
      }
      // Here the top only ever moves down.
      if (l > view_->TopLine || (l == view_->TopLine && s > view_->TopSub)) {
        view_->TopLine = l;
        view_->TopSub = s;
      }
    }
  }
  if (!wordWrap_) {
    DisplayLinesOf(line, view_->Scratch);
    // Once the caret comes within kTextMargin of either edge, the view shifts to put it a third of
    // the width in from that edge. For width 600 and x 1000 past the right edge, HOffset becomes
    // 600, and x - HOffset is 400.
    const int x = XOfOffset(view_->Scratch[0], view_->Caret) + view_->HOffset;
    const int width = viewport()->width();
    if (x - view_->HOffset < kTextMargin) view_->HOffset = std::max(0, x - width / 3);
    if (x - view_->HOffset > width - kTextMargin) view_->HOffset = x - width + width / 3;
  }
  SyncScrollBars();
  viewport()->update();
}

void TRichEdit::resizeEvent(QResizeEvent* event) {
  // The first visible offset is taken before the resize so that, when wrapping, the view can find
  // the same character once the lines are re-broken at the new width.
  const int first = FirstVisibleOffset();
  QAbstractScrollArea::resizeEvent(event);
  if (wordWrap_) Locate(first, view_->TopLine, view_->TopSub);
  SyncScrollBars();
}

}  // namespace richedit

// TRichEdit: the keyboard and the mouse.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "platform/CodePage.h"
#include "richedit/RichEdit.h"
#include "richedit/RichEditView.h"

namespace richedit {

namespace {

bool IsWord(unsigned char c) {
  return platform::IsAnsiWordChar(c);
}

}  // namespace

// Walks back while the byte before offset is a word character, so the result is the start of the
// word that ends at offset. For "ab cd", offset 4 gives 3; an offset just after a space comes back
// unchanged.
int TRichEdit::WordStart(int offset) const {
  const std::string& text = model_.Text();
  while (offset > 0 && IsWord(text[offset - 1]))
    --offset;
  return offset;
}

// Walks forward while the byte at offset is a word character. For "ab cd", offset 3 gives 5; an
// offset on a space comes back unchanged.
int TRichEdit::WordEnd(int offset) const {
  const std::string& text = model_.Text();
  const int size = TextLength();
  while (offset < size && IsWord(text[offset]))
    ++offset;
  return offset;
}

// Steps the caret one display line at a time, crossing into the next or previous logical line when
// its wrapped lines run out. At the first or last display line of the text, the steps still left
// are dropped.
void TRichEdit::MoveCaretVertically(int lines, bool extend) {
  int line = 0, sub = 0;
  Locate(view_->Caret, line, sub);
  auto& scratch = view_->Scratch;
  DisplayLinesOf(line, scratch);
  // A PreferredX below zero means the last move was not vertical, so the column is taken from the
  // caret now. Later Up and Down presses then keep that column, even through shorter lines.
  if (view_->PreferredX < 0)
    view_->PreferredX =
        XOfOffset(scratch[std::min<std::size_t>(sub, scratch.size() - 1)], view_->Caret);
  const int last = static_cast<int>(view_->LineStarts().size()) - 1;
  while (lines > 0) {
    if (sub + 1 < static_cast<int>(scratch.size())) {
      ++sub;
    } else if (line < last) {
      DisplayLinesOf(++line, scratch);
      sub = 0;
    } else {
      break;
    }
    --lines;
  }
  // Moving up into the previous logical line lands on its last display line.
  while (lines < 0) {
    if (sub > 0) {
      --sub;
    } else if (line > 0) {
      DisplayLinesOf(--line, scratch);
      sub = static_cast<int>(scratch.size()) - 1;
    } else {
      break;
    }
    ++lines;
  }
  const int preferred = view_->PreferredX;
  const int offset = OffsetAtX(scratch[std::min<std::size_t>(sub, scratch.size() - 1)], preferred);
  SetAnchorAndCaret(extend ? view_->Anchor : offset, offset);
  // The column is written back after SetAnchorAndCaret, so a run of vertical moves keeps aiming at
  // the first column.
  view_->PreferredX = preferred;
  EnsureCaretVisible();
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const std::string& text = model_.Text();
  const int size = TextLength();
  int caret = view_->Caret;
  // Each horizontal move forgets the vertical column. With Shift the anchor stays where it is and
  // the selection grows; without Shift the anchor follows the caret.
  auto moveTo = [&](int to) {
    view_->PreferredX = -1;
    SetAnchorAndCaret(extend ? view_->Anchor : to, to);
    EnsureCaretVisible();
  };
  // True when a CR LF pair starts at `at`, so the caret steps over the pair as one character. In
  // "a\r\nb", Left from offset 3 goes to 1.
  auto isBreakAt = [&](int at) {
    return at >= 0 && at + 1 < size && text[at] == '\r' && text[at + 1] == '\n';
  };

  if (event->matches(QKeySequence::Copy) || (ctrl && event->key() == Qt::Key_Insert)) {
    CopyToClipboard();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  // One page is the number of lines of the caret's height that fit in the viewport, less one, and
  // never less than 1. A 300 px viewport with 15 px lines gives 19.
  const int page = std::max(1, viewport()->height() / std::max(1, LineHeight({caret, caret})) - 1);
  switch (event->key()) {
    case Qt::Key_Left:
      // With a selection and no Shift, Left only collapses the selection to its start.
      if (!extend && SelLength() > 0) return moveTo(SelStart());
      if (ctrl) {
        // Ctrl+Left first skips the separators before the caret, then goes to the start of that
        // word.
        while (caret > 0 && !IsWord(text[caret - 1]))
          --caret;
        return moveTo(WordStart(caret));
      }
      return moveTo(isBreakAt(caret - 2) ? caret - 2 : std::max(0, caret - 1));
    case Qt::Key_Right:
      if (!extend && SelLength() > 0) return moveTo(SelStart() + SelLength());
      if (ctrl) {
        // Ctrl+Right goes to the end of the current word, then past the separators to the next
        // word's start.
        caret = WordEnd(caret);
        while (caret < size && !IsWord(text[caret]))
          ++caret;
        return moveTo(caret);
      }
      return moveTo(isBreakAt(caret) ? caret + 2 : std::min(size, caret + 1));
    case Qt::Key_Up:
      return MoveCaretVertically(-1, extend);
    case Qt::Key_Down:
      return MoveCaretVertically(1, extend);
    case Qt::Key_PageUp:
      return MoveCaretVertically(-page, extend);
    case Qt::Key_PageDown:
      return MoveCaretVertically(page, extend);
    case Qt::Key_Home:
      return moveTo(ctrl ? 0 : LineStart(caret));
    case Qt::Key_End: {
      if (ctrl) return moveTo(size);
      int line = 0, sub = 0;
      Locate(caret, line, sub);
      DisplayLinesOf(line, view_->Scratch);
      const TDisplayLine& d = view_->Scratch[std::min<std::size_t>(sub, view_->Scratch.size() - 1)];
      const bool wrapped = sub + 1 < static_cast<int>(view_->Scratch.size());
      // On a wrapped display line, End stops before its last character. Offset d.End is also the
      // next display line's start, so the caret would otherwise show there.
      return moveTo(wrapped && d.End > d.Start ? d.End - 1 : d.End);
    }
    default:
      break;
  }
  if (readOnly_) {
    // Keys that would edit do nothing (Tab moves the focus on, see below).
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Backspace:
      if (SelLength() == 0 && caret > 0)
        Select(isBreakAt(caret - 2) ? caret - 2 : caret - 1, isBreakAt(caret - 2) ? 2 : 1);
      ClearSelection();
      EnsureCaretVisible();
      return;
    case Qt::Key_Delete:
      // Delete works the same way, on the character or CR LF pair after the caret.
      if (SelLength() == 0 && caret < size) Select(caret, isBreakAt(caret) ? 2 : 1);
      ClearSelection();
      EnsureCaretVisible();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Line breaks go into the text as CR LF, the form isBreakAt and the arrow keys expect.
      ReplaceSelection("\r\n");
      EnsureCaretVisible();
      return;
    case Qt::Key_Tab:
      ReplaceSelection("\t");
      EnsureCaretVisible();
      return;
    default:
      break;
  }
  const QString typed = event->text();
  // Only printable text typed without Ctrl is inserted. It is converted from UTF-8 to the
  // single-byte ANSI text the model holds.
  if (!typed.isEmpty() && !ctrl && typed.at(0).isPrint()) {
    ReplaceSelection(platform::Utf8ToAnsi(typed.toStdString()));
    EnsureCaretVisible();
    return;
  }
  event->ignore();
}

// Tab types a tab where the text can be edited; in a read-only text it moves the
// focus to the next control, and Shift+Tab to the previous one.
bool TRichEdit::focusNextPrevChild(bool next) {
  return readOnly_ && QAbstractScrollArea::focusNextPrevChild(next);
}

void TRichEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  const int offset = OffsetAt(event->position().toPoint());
  view_->PreferredX = -1;
  // A Shift+click keeps the anchor and extends the selection. Dragging then lets mouseMoveEvent
  // move the caret until the button is released.
  SetAnchorAndCaret(event->modifiers() & Qt::ShiftModifier ? view_->Anchor : offset, offset);
  view_->Dragging = true;
  viewport()->update();
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!view_->Dragging) return;
  SetAnchorAndCaret(view_->Anchor, OffsetAt(event->position().toPoint()));
  EnsureCaretVisible();
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_->Dragging = false;
  // MouseUp is sent for every button, with the point mapped from viewport to widget coordinates.
  emit MouseUp(event->button(), event->modifiers(),
               viewport()->mapTo(this, event->position().toPoint()));
}

void TRichEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int offset = OffsetAt(event->position().toPoint());
  // WordStart looks at the byte before offset and WordEnd at the byte at it. A double-click on a
  // separator gives start == end, and the selection is left alone.
  const int start = WordStart(offset);
  const int end = WordEnd(offset);
  if (end > start) SetAnchorAndCaret(start, end);
  // Cleared so that moving the mouse before the release does not redo the selection.
  view_->Dragging = false;
}

void TRichEdit::wheelEvent(QWheelEvent* event) {
  WheelScroll(event->angleDelta().y());
  event->accept();
}

}  // namespace richedit

/*
 * Keeps each tab's caption, hint and rectangle in a vector, along with the selected index and the
 * row count. Relayout places the tabs left to right and wraps them by the current width, after
 * every change to the tabs, a caption or the size, and fixes the control's height to those rows.
 * Painting, tooltips and mouse hits all use the stored rectangles. Only the user's clicks and keys
 * emit Change; the program's own calls change the selection silently.
 */
#include "viewer/TabControl.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOption>
#include <QStylePainter>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>

namespace viewer {

TTabControl::TTabControl(QWidget* parent) : QWidget(parent) {
  setObjectName("TabControl");
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Reached by Tab and by a click; the arrow keys then select the tabs.
  setFocusPolicy(Qt::StrongFocus);
  Relayout();
}

int TTabControl::AddTab(const QString& caption) {
  tabs_.push_back({caption, {}, {}});
  // The first tab added to an empty control becomes selected; later tabs leave the selection as it
  // is.
  if (index_ < 0) index_ = 0;
  Relayout();
  return Count() - 1;
}

void TTabControl::DeleteTab(int index) {
  if (index < 0 || index >= Count()) return;
  tabs_.remove(index);
  // Deleting the selected last tab moves the selection to the new last one, and deleting the only
  // tab leaves -1; no Change is emitted.
  if (index_ >= Count()) index_ = Count() - 1;
  Relayout();
}

void TTabControl::SetCaption(int index, const QString& caption) {
  if (index < 0 || index >= Count()) return;
  tabs_[index].Caption = caption;
  Relayout();
}

void TTabControl::SetHint(int index, const QString& hint) {
  if (index < 0 || index >= Count()) return;
  tabs_[index].Hint = hint;
}

bool TTabControl::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  for (const TTab& tab : tabs_) {
    if (tab.Rect.contains(help->pos()) && !tab.Hint.isEmpty()) {
      // Passing the tab's rectangle hides the tip once the pointer leaves that tab.
      QToolTip::showText(help->globalPos(), tab.Hint, this, tab.Rect);
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

void TTabControl::SetTabIndex(int index) {
  // -1 clears the selection; an index out of range, or the current one, changes nothing.
  if (index < -1 || index >= Count() || index == index_) return;
  index_ = index;
  update();
}

int TTabControl::TabHeight() const {
  return fontMetrics().height() + 10;
}

QSize TTabControl::sizeHint() const {
  return {200, rows_ * TabHeight() + 2};
}

QSize TTabControl::minimumSizeHint() const {
  return {0, rows_ * TabHeight() + 2};
}

void TTabControl::Relayout() {
  const int height = TabHeight();
  const int width = std::max(1, this->width() - 4);
  int x = 2;
  int row = 0;
  const QFontMetrics metrics = fontMetrics();
  for (auto& tab : tabs_) {
    // A tab is its caption's width plus 24, capped at the usable width so that an overlong tab
    // still fits alone in a row. Example: a control 300 wide gives 296; tabs 120 wide start at x 2
    // and 122, and a third would end at 362, past 298, so it wraps to row 1.
    const int tabWidth = std::min(width, metrics.horizontalAdvance(tab.Caption) + 24);
    if (x > 2 && x + tabWidth > width + 2) {
      x = 2;
      ++row;
    }
    tab.Rect = QRect(x, 2 + row * height, tabWidth, height);
    x += tabWidth;
  }
  const int rows = row + 1;
  // Only a change in the row count tells the layout to ask for sizeHint again; with no tabs there
  // is still one row.
  if (rows != rows_) {
    rows_ = rows;
    updateGeometry();
  }
  setFixedHeight(rows_ * height + 2);
  update();
}

void TTabControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void TTabControl::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int k = 0; k < Count(); ++k) {
    QStyleOptionTab option;
    option.initFrom(this);
    option.rect = tabs_[k].Rect;
    option.text = tabs_[k].Caption;
    option.shape = QTabBar::RoundedNorth;
    option.position = QStyleOptionTab::Middle;
    // initFrom marks every tab focused while the control has focus; only the selected tab gets the
    // focus frame, inset by 3 pixels.
    option.state &= ~QStyle::State_HasFocus;
    if (k == index_) option.state |= QStyle::State_Selected;
    painter.drawControl(QStyle::CE_TabBarTab, option);
    if (k == index_ && hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = tabs_[k].Rect.adjusted(3, 3, -3, -3);
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }
}

void TTabControl::keyPressEvent(QKeyEvent* event) {
  int index = index_;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      index = std::max(0, index_ - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      index = std::min(Count() - 1, index_ + 1);
      break;
    case Qt::Key_Home:
      index = 0;
      break;
    case Qt::Key_End:
      index = Count() - 1;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // At either end the clamped index equals the current one and nothing happens; with no tabs, the
  // arrows and End give -1 and are ignored.
  if (index >= 0 && index != index_) {
    index_ = index;
    update();
    emit Change();
    // The document shown puts the focus in its key; the arrows go on from here.
    setFocus(Qt::OtherFocusReason);
  }
}

void TTabControl::mousePressEvent(QMouseEvent* event) {
  // Other buttons are ignored, and a click on the selected tab or beside every tab emits nothing.
  if (event->button() != Qt::LeftButton) return;
  for (int k = 0; k < Count(); ++k) {
    if (!tabs_[k].Rect.contains(event->position().toPoint())) continue;
    if (k != index_) {
      index_ = k;
      update();
      emit Change();
    }
    return;
  }
}

}  // namespace viewer

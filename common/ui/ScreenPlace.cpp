#include "common/ui/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace darvena::ui {
namespace {

// The frame around the window: as the window manager drew it, or, before that, a
// usual one (a title bar and thin borders).
QMargins FrameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  if (window->isVisible() && frame != client)
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
  return {4, 28, 4, 4};
}

}  // namespace

void FitOnScreen(QWidget* window, bool centre) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameOf(window);
  const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                   std::max(1, area.height() - frame.top() - frame.bottom()));
  window->setMinimumSize(window->minimumSize().boundedTo(room));
  if (window->width() > room.width() || window->height() > room.height())
    window->resize(window->size().boundedTo(room));

  QRect outer(window->isVisible() ? window->frameGeometry().topLeft() : window->pos(),
              window->size().grownBy(frame));
  if (centre) outer.moveCenter(area.center());
  // A window that cannot shrink enough keeps its top left corner in view.
  outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
  outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
  if (outer.topLeft() != window->pos()) window->move(outer.topLeft());
}

}  // namespace darvena::ui

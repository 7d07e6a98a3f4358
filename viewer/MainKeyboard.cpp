// The keyboard's ways through the main window beside the commands' shortcuts:
// switching documents and reaching the key.
#include <QKeySequence>
#include <QShortcut>

#include "viewer/DocumentTable.h"
#include "viewer/MainForm.h"
#include "viewer/TabControl.h"

namespace viewer {

// Each shortcut is owned by the window, so it lasts as long as the window does; a handler is given
// as a lambda that captures this.
void TMainForm::SetupKeyboard() {
  const auto bind = [this](QKeyCombination keys, auto handler) {
    auto* shortcut = new QShortcut(QKeySequence(keys), this);
    connect(shortcut, &QShortcut::activated, this, handler);
  };
  const auto next = [this] { StepDocument(1); };
  const auto previous = [this] { StepDocument(-1); };
  bind(Qt::CTRL | Qt::Key_Tab, next);
  bind(Qt::CTRL | Qt::Key_PageDown, next);
  // Shift+Tab arrives as Backtab.
  bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, previous);
  bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, previous);
  bind(Qt::CTRL | Qt::Key_PageUp, previous);
  const auto toKey = [this] {
    // With no open document the key panel is hidden, so the key cannot take the focus and the keys
    // do nothing.
    if (!KeyPanel->isVisible()) return;
    KeyEdit->setFocus(Qt::ShortcutFocusReason);
    KeyEdit->selectAll();
  };
  bind(Qt::CTRL | Qt::Key_F, toKey);
  bind(Qt::CTRL | Qt::Key_L, toKey);
}

void TMainForm::StepDocument(int step) {
  const int count = TabControl->Count();
  if (count < 2) return;
  // The second modulo keeps the index non-negative: with 3 tabs at index 0 and step -1, (0 - 1) %
  // 3 is -1 in C++, plus 3 gives 2, the last tab.
  TabControl->SetTabIndex(((TabControl->TabIndex() + step) % count + count) % count);
  // TabControlChange makes the chosen tab the current document, or puts the tab back when a load
  // or a run refuses the change.
  TabControlChange();
}

}  // namespace viewer

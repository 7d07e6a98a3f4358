// Keeping a window whole on its screen.
#pragma once

#include <QWidget>

namespace darvena::ui {

// Makes the window (with its frame) no larger than its screen's available area,
// its minimum size included, and moves it so that its frame lies inside that area:
// centred there when centre is true, else only pushed back where it stands out.
// Before the window manager has framed the window, a frame of usual thickness is
// assumed.
void FitOnScreen(QWidget* window, bool centre);

}  // namespace darvena::ui

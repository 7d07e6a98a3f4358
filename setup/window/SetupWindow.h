// The setup window: a small topmost box in the middle of the screen with a
// caption, a status line and a progress bar, 408 x 76 pixels, without a close box
// or system menu. It lives on a thread of its own with its own message loop; the
// installer's working thread drives it only through the five operations below,
// never pumps messages, and waits on the window only in SetProgressRange. The
// window is created by the first ShowStatus and ends with the process.
#pragma once

#include <string>

namespace setup {

// Shows the window with the caption and status text; the first call starts the
// window's thread, which creates the window with them.
void ShowStatus(const std::string& Caption, const std::string& StatusText);
// Sets the status line (no effect before the window exists).
void SetStatusText(const std::string& Text);
// Sets the progress bar's range to 0..Limit, waiting until the bar exists and
// reports that limit back; gives up after a few seconds when the window never
// appears.
void SetProgressRange(int Limit);
// Sets the progress bar's position.
void SetProgressPos(int Position);
// Hides the window, keeping it topmost at its place.
void HideWindow();

}  // namespace setup

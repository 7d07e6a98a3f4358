// Whether the program has a screen to open its windows on.
#pragma once

namespace viewer {

// False when Qt would find no display to connect to: the X11 or Wayland platform
// (Qt's choice when QT_QPA_PLATFORM does not name another) with neither a Wayland
// display nor an X server that answers at the address $DISPLAY names. A platform
// without a screen of its own (offscreen, vnc, ...) counts as a display.
[[nodiscard]] bool DisplayAvailable();

}  // namespace viewer

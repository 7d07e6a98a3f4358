// The program's icon (its MAINICON resource), on every window of the viewer.
#pragma once

#include <QIcon>

namespace viewer {

[[nodiscard]] QIcon ProgramIcon();

}  // namespace viewer

#include "viewer/ProgramIcon.h"

// The icon lives in this static library with the others; asked for here, it is
// there whichever window is made first.
static void InitIconResources() {
  Q_INIT_RESOURCE(icons);
}

namespace viewer {

QIcon ProgramIcon() {
  InitIconResources();
  return QIcon(QStringLiteral(":/viewer/MAINICON.svg"));
}

}  // namespace viewer

// Uninstall.exe: removes an installation of Darvena, asking first. It has no window
// of its own, only message boxes, and always ends with exit code 0.
#include <QApplication>
#include <cstdlib>
#include <exception>
#include <optional>

#include "common/CommonUnit.h"
#include "common/MachineCheck.h"
#include "common/ui/QtMessageBox.h"
#include "platform/CommandLine.h"
#include "platform/Machine.h"
#include "platform/MessageBoxScript.h"
#include "uninstall/UninstallMain.h"

namespace {

// Whether the boxes may be Qt dialogs: not scripted, and a display to show them on.
bool WantsWindowedBoxes() {
  if (platform::ScriptedMessageBoxesActive()) return false;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitCommandLine(argc, argv);
  std::optional<QApplication> app;
  if (WantsWindowedBoxes()) {
    app.emplace(argc, argv);
    darvena::ui::InstallQtMessageBoxes();
  }
  if (!darvena::MachineReady("Uninstall")) return 0;
  platform::ElevateAsManifestAsks();
  darvena::TCommonUnitLifetime common;
  try {
    uninstall::RunUninstaller();
  } catch (const std::exception&) {
    // Swallowed on purpose: the uninstaller's exit code is 0 whatever happened, and
    // every failure the user must know of has been shown in a box by then.
  }
  return 0;
}

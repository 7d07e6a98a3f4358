// setup.exe: installs Darvena for all users from the payloads it carries, then
// starts the installed viewer.
#include "common/CommonUnit.h"
#include "common/MachineCheck.h"
#include "platform/Com.h"
#include "platform/CommandLine.h"
#include "platform/Machine.h"
#include "setup/InstallerMain.h"
#include "setup/window/SetupProgram.h"

int main(int argc, char** argv) {
  platform::InitCommandLine(argc, argv);
  // Before any window: the box goes to the terminal (or the test's transcript).
  if (!darvena::MachineReady("Setup")) return 1;
  platform::ElevateAsManifestAsks();
  darvena::TCommonUnitLifetime common;
  return setup::RunSetupProgram(argc, argv, [] {
    const platform::HRESULT com = platform::CoInitialize();
    if (setup::InstallerMain()) setup::RunViewer();
    if (platform::SUCCEEDED(com)) platform::CoUninitialize();
    return 0;
  });
}

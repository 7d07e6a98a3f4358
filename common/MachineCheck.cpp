/*
 * Checks that the machine folder is usable, and otherwise shows an error box naming that folder
 * and DARVENA_MACHINE, and returns false.
 */
#include "common/MachineCheck.h"

#include "platform/CodePage.h"
#include "platform/Machine.h"
#include "platform/MessageBox.h"

namespace darvena {

bool MachineReady(const std::string& Caption) {
  if (platform::MachineAvailable()) return true;
  // Each part is converted from UTF-8 to the ANSI code page that MessageBoxA expects.
  platform::MessageBoxA(
      nullptr,
      platform::Utf8ToAnsi("Не удалось создать папку машины ") +
          platform::Utf8ToAnsi(platform::MachineRoot().string()) +
          platform::Utf8ToAnsi(": укажите в DARVENA_MACHINE папку, доступную для записи."),
      Caption, platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

}  // namespace darvena

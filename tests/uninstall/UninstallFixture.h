// A machine with an installation of Darvena laid out as setup leaves it, and the
// means to run the built Uninstall.exe on it and to check what it removed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

namespace darvena::test {

// Waits until Done() holds, up to Limit; true when it did.
template <typename TDone>
bool WaitFor(TDone Done, std::chrono::milliseconds Limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class TUninstallTest : public testing::Test {
 protected:
  TUninstallTest();
  ~TUninstallTest() override;

  // Makes the machine's user one with this locale (1033 English, 1049 Russian).
  static void SetUserLocale(uint32_t lcid);

  // Lays out an installation in Folder (Windows path with its backslash): the
  // uninstall entry, the product keys, the autostart values, the shortcuts, the menu
  // groups, the program files with a copy of the built Uninstall.exe; and, beside
  // them, things of other products that must stay.
  void LayOutInstallation(const std::string& Folder = "C:\\Program Files\\Darvena\\");

  // Whether each item the uninstaller removes is there (all of them, or none).
  void ExpectProductItems(bool Present) const;
  // Whether the other products' items are all still there.
  void ExpectOthersKept() const;

  // Runs Uninstall.exe (a POSIX path) and waits for it.
  static TProgramRun RunUninstall(const std::filesystem::path& Program);
  // The installed Uninstall.exe of LayOutInstallation.
  [[nodiscard]] std::filesystem::path InstalledUninstaller() const;
  // The POSIX path of a Windows path of the machine.
  static std::filesystem::path Posix(const std::string& WinPath);
  // The batch file in the user's temporary folder.
  static std::string BatchFile();

  TTempMachine Machine;
  std::string Folder;  // the program folder, with its backslash
  std::string OldXdg;
  bool HadXdg = false;
};

// Windows-1251 from UTF-8.
std::string Ansi(const char* Utf8);

}  // namespace darvena::test

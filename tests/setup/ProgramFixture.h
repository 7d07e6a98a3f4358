// Runs the built setup.exe on the test's fresh machine as a user would, with
// scripted message boxes, and finds the viewer it starts at the end.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBoxScript.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

namespace setup::test {

// Waits until Done() holds, up to Limit; true when it did.
bool WaitUntil(const std::function<bool()>& Done,
               std::chrono::milliseconds Limit = std::chrono::seconds(20));

class TSetupProgramTest : public testing::Test {
 protected:
  TSetupProgramTest();
  ~TSetupProgramTest() override;

  // Makes the machine's user a Russian (locale 0x0419) or an English (0x0409) one.
  void SetUserLocale(bool Russian);
  // Runs setup.exe (or another program file) with these message-box answers and
  // returns the boxes it showed.
  std::vector<platform::TMessageBoxRecord> RunSetup(
      const std::string& Answers, const std::filesystem::path& Program = SETUP_EXE);
  // The installed viewer setup started: waits for its window, checks it runs from
  // Folder with an empty command line, and asks it to quit. False when none came.
  bool ViewerStartedFrom(const std::filesystem::path& Folder);
  // Starts a program file as a user would, in Folder; returns its process id.
  pid_t Start(const std::filesystem::path& Program, const std::filesystem::path& Folder);
  // Ends a process started by Start (asked through its window, else killed).
  void Stop(pid_t Pid);
  // A copy of the built viewer whose version resource says Version.
  std::string ViewerWithVersion(const std::string& Version);

  // The machine's folders.
  std::filesystem::path ProgramFiles() const { return Machine.DriveC() / "Program Files"; }
  std::filesystem::path CommonPrograms() const {
    return Machine.DriveC() / "ProgramData/Microsoft/Windows/Start Menu/Programs";
  }
  std::filesystem::path CommonDesktop() const { return Machine.DriveC() / "Users/Public/Desktop"; }

  // Whether the folder holds the three files byte for byte as built.
  static void ExpectInstalledFiles(const std::filesystem::path& Folder);

  darvena::test::TTempMachine Machine;
  std::optional<darvena::test::TScriptedMessageBoxes> Boxes;
  darvena::test::TProgramRun LastRun;
  std::vector<pid_t> Started;

 private:
  std::string oldXdg_;
  bool hadXdg_ = false;
};

// The process ids of live processes whose program file is File.
std::vector<pid_t> ProcessesOf(const std::filesystem::path& File);

}  // namespace setup::test

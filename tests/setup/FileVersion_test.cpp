// Version texts of program files and their comparison.
#include <gtest/gtest.h>

#include <string>

#include "platform/Machine.h"
#include "setup/FileVersion.h"
#include "tests/support/TempMachine.h"

namespace {

using setup::FileVersionOf;
using setup::OlderFileVersion;

TEST(OlderFileVersion, ComparesUpToThreePartsAndTheRestAsNumbers) {
  struct TCase {
    const char* New;
    const char* Installed;
    bool Older;
  };
  const TCase cases[] = {
      {"1.4.0.6", "1.4.0.7", true},
      {"1.4.0.7", "1.4.0.6", false},
      {"1.4.0.6", "1.4.0.6", false},
      {"1.4.0.6", "2.0.0.0", true},
      {"2.0.0.0", "1.9.9.9", false},
      {"1.10.0.0", "1.9.0.0", false},  // numbers, not letters
      {"1.9.0.0", "1.10.0.0", true},
      {"1.4.2.0", "1.4.10.0", true},
      {"1.4.0.6 beta", "1.4.0.6", true},   // a new text that does not convert is older
      {"1.4.0.6", "1.4.0.6 beta", false},  // an installed one that does not convert is not
      {"x.4.0.6", "1.4.0.6", true},
      {"1.4.0.6", "x.4.0.6", false},
      {"1.4.0.5", "1.4.0.5", false},
      {"", "1.4.0.6", true},
      {"1.4.0.6", "", false},
      // Fewer than three dots or a dot first: the missing part keeps the value of
      // the pass before, and nothing is read out of bounds.
      {"1.4", "1.4", false},
      {"...", "...", false},
      {"1.5", "1.4", false},
      {".4.0.6", "1.4.0.6", true},
      {"1.4.0.6", ".4.0.6", false},
      {"...", "...", false},
      {"7", "6", false},
      {"6", "7", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(OlderFileVersion(c.New, c.Installed), c.Older)
        << "new " << c.New << ", installed " << c.Installed;
}

TEST(FileVersionOf, ReadsTheViewersVersionAndNothingFromOtherFiles) {
  darvena::test::TTempMachine machine;
  EXPECT_EQ(FileVersionOf(platform::ToWindowsPath(DARVENA_EXE)), "1.4.0.6");
  // The uninstaller has no version resource, the library is no program.
  EXPECT_EQ(FileVersionOf(platform::ToWindowsPath(UNINSTALL_EXE)), "");
  EXPECT_EQ(FileVersionOf(platform::ToWindowsPath(RICHED32_DLL)), "");
  darvena::test::WriteFileBytes(machine.DriveC() / "note.exe", "not a program");
  EXPECT_EQ(FileVersionOf("C:\\note.exe"), "");
  EXPECT_EQ(FileVersionOf("C:\\missing.exe"), "");
}

}  // namespace

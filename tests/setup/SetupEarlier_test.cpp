// setup.exe over an earlier installation: in a folder of its own, or known only in
// the 32-bit registry view.
#include <filesystem>
#include <string>

#include "tests/setup/ProgramFixture.h"

namespace setup::test {
namespace {

using darvena::test::WriteFileBytes;

// Adds nothing to TSetupProgramTest.
class EarlierInstallationTest : public TSetupProgramTest {};

// An uninstall entry pointing outside Program Files makes setup install into that folder over the
// old viewer. InstallLocation is then written without a trailing backslash, UninstallString is
// left as it was, and nothing is created under Program Files.
TEST_F(EarlierInstallationTest, OutsideProgramFilesIsInstalledOverInItsFolder) {
  const std::filesystem::path folder = Machine.DriveC() / "Tools" / "Darvena";
  WriteFileBytes(folder / "Darvena.exe", "old viewer");
  TMachineRegistry registry;
  registry.WriteString(kUninstallEntry, "UninstallString", "C:\\Tools\\Darvena\\uninstall.exe");

  RunSetup("yes");
  ExpectInstalledFiles(folder);
  EXPECT_FALSE(std::filesystem::exists(ProgramFiles() / "Darvena"));
  EXPECT_EQ(registry.String(kUninstallEntry, "InstallLocation"), "C:\\Tools\\Darvena");
  EXPECT_EQ(registry.String(kUninstallEntry, "UninstallString"),
            "C:\\Tools\\Darvena\\uninstall.exe");
  EXPECT_TRUE(ViewerStartedFrom(folder));
}

// The entry exists only in the 32-bit view. Setup reuses its folder, writes the entry in the
// native view, deletes the 32-bit entry and leaves its parent Uninstall key in place.
TEST_F(EarlierInstallationTest, KnownOnlyInThe32BitViewMovesToTheNativeView) {
  const std::filesystem::path folder = ProgramFiles() / ".." / "Program Files (x86)" / "Darvena";
  std::filesystem::create_directories(folder);
  TMachineRegistry registry;
  registry.WriteString(kWowUninstallEntry, "UninstallString",
                       "C:\\Program Files (x86)\\Darvena\\uninstall.exe");
  registry.WriteString(kWowUninstallEntry, "DisplayName", "Darvena");

  RunSetup("yes");
  ExpectInstalledFiles(folder);
  EXPECT_FALSE(std::filesystem::exists(ProgramFiles() / "Darvena"));
  EXPECT_EQ(registry.String(kUninstallEntry, "InstallLocation"),
            "C:\\Program Files (x86)\\Darvena");
  EXPECT_FALSE(registry.KeyExists(kWowUninstallEntry));
  EXPECT_TRUE(
      registry.KeyExists("\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
  EXPECT_TRUE(ViewerStartedFrom(folder));
}

}  // namespace
}  // namespace setup::test

// The folders and the earlier installation the installer resolves before it asks.
#include <string>

#include "common/CommonUnit.h"
#include "platform/Machine.h"
#include "tests/setup/RoutineFixture.h"

namespace setup::test {
namespace {

using namespace darvena;

// Key paths start with a backslash and are relative to the registry root that TMachineRegistry
// uses.
const std::string kCurrentVersion = "\\Software\\Microsoft\\Windows\\CurrentVersion";
const std::string kShellFolders = kCurrentVersion + "\\Explorer\\Shell Folders";
// The common programs folder on a fresh test machine, with the trailing backslash that
// PreparePaths keeps on every folder.
const std::string kCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";

class PreparePathsTest : public TRoutineTest {
 protected:
  // Built from the platform's user profile folder, which belongs to the temporary machine, so the
  // expected path follows that machine.
  std::string UserPrograms() const {
    return platform::UserProfileFolder() +
           "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
  }
};

// With an English user, the program group is the Latin name under the common programs, and the
// Cyrillic group is kept as OtherGroupFolder. Per-user groups in both languages are also resolved,
// and OldUninstallKey stays empty because there is no 32-bit entry.
TEST_F(PreparePathsTest, FreshMachineForAnEnglishUser) {
  ASSERT_TRUE(PreparePaths());
  EXPECT_TRUE(ProgramFilesValid);
  EXPECT_EQ(ProgramFolder, "C:\\Program Files\\Darvena\\");
  EXPECT_EQ(CommonDesktopFolder, "C:\\Users\\Public\\Desktop\\");
  EXPECT_EQ(CommonProgramsFolder, kCommonPrograms);
  EXPECT_EQ(ProgramsFolder, UserPrograms());
  EXPECT_EQ(ProgramGroupFolder, kCommonPrograms + "Darvena\\");
  EXPECT_EQ(OtherGroupFolder, kCommonPrograms + Ansi("Дарвена\\"));
  EXPECT_EQ(UserRusGroupFolder, UserPrograms() + Ansi("Дарвена\\"));
  EXPECT_EQ(UserEngGroupFolder, UserPrograms() + "Darvena\\");
  EXPECT_EQ(UninstallKey, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
  EXPECT_EQ(OldUninstallKey, "");
  EXPECT_TRUE(Boxes.Boxes().empty());
}

// RussianUser swaps the two group names, while ProgramFolder keeps the Latin name.
TEST_F(PreparePathsTest, ARussianUserGetsTheRussianGroup) {
  RussianUser = true;
  ASSERT_TRUE(PreparePaths());
  EXPECT_EQ(ProgramGroupFolder, kCommonPrograms + Ansi("Дарвена\\"));
  EXPECT_EQ(OtherGroupFolder, kCommonPrograms + "Darvena\\");
  EXPECT_EQ(ProgramFolder, "C:\\Program Files\\Darvena\\");
}

// Without the Common Programs value, both the common programs folder and the program group fall
// back to the user's Programs folder.
TEST_F(PreparePathsTest, WithoutCommonProgramsTheGroupsGoUnderTheUsersPrograms) {
  Registry.DeleteValue(kShellFolders, "Common Programs");
  ASSERT_TRUE(PreparePaths());
  EXPECT_EQ(CommonProgramsFolder, UserPrograms());
  EXPECT_EQ(ProgramGroupFolder, UserPrograms() + "Darvena\\");
}

// An empty value, a UNC path, a path without a drive, a semicolon instead of a colon, or a missing
// value only clears ProgramFilesValid. PreparePaths still succeeds, and "D:\\Apps\\" gets
// "Darvena\\" appended with no doubled backslash.
TEST_F(PreparePathsTest, AProgramFilesPathWithoutDriveIsNotValid) {
  for (const char* value : {"", "\\\\server\\share\\Programs", "Program Files", "C;\\Programs"}) {
    Registry.WriteString(kCurrentVersion, "ProgramFilesDir", value);
    ASSERT_TRUE(PreparePaths()) << value;
    EXPECT_FALSE(ProgramFilesValid) << value;
  }
  Registry.DeleteValue(kCurrentVersion, "ProgramFilesDir");
  ASSERT_TRUE(PreparePaths());
  EXPECT_FALSE(ProgramFilesValid);
  Registry.WriteString(kCurrentVersion, "ProgramFilesDir", "D:\\Apps\\");
  ASSERT_TRUE(PreparePaths());
  EXPECT_TRUE(ProgramFilesValid);
  EXPECT_EQ(ProgramFolder, "D:\\Apps\\Darvena\\");
}

// The folder is the UninstallString up to its last backslash before the final character. "C:\\x"
// gives "C:\\". A lone "\\" yields nothing, so the 32-bit entry is used and OldUninstallKey is
// set, which happens only when the folder came from that view.
TEST_F(PreparePathsTest, AnEarlierInstallationGivesTheProgramFolder) {
  struct TCase {
    const char* Native;  // "UninstallString" in the native view, or null
    const char* Wow;     // in the 32-bit view, or null
    const char* Folder;
    bool OldKey;
  };
  const TCase cases[] = {
      {"C:\\Tools\\Darvena\\uninstall.exe", nullptr, "C:\\Tools\\Darvena\\", false},
      {"D:\\Tools\\Darvena\\uninstall.exe", nullptr, "D:\\Tools\\Darvena\\", false},
      {nullptr, "C:\\Program Files (x86)\\Darvena\\uninstall.exe",
       "C:\\Program Files (x86)\\Darvena\\", true},
      // The native entry wins; the 32-bit one is not touched.
      {"C:\\Tools\\Darvena\\uninstall.exe", "C:\\Old\\uninstall.exe", "C:\\Tools\\Darvena\\",
       false},
      // No backslash before the last character: no folder, the default stays.
      {"uninstall.exe", nullptr, "C:\\Program Files\\Darvena\\", false},
      {"Darvena\\", nullptr, "C:\\Program Files\\Darvena\\", false},
      {"", nullptr, "C:\\Program Files\\Darvena\\", false},
      {"\\", "C:\\Old\\uninstall.exe", "C:\\Old\\", true},
      {"C:\\x", nullptr, "C:\\", false},
  };
  // Both entries are deleted before each case so one case's values cannot carry into the next.
  for (const TCase& c : cases) {
    Registry.Registry().DeleteKey(kUninstallEntry);
    Registry.Registry().DeleteKey(kWowUninstallEntry);
    if (c.Native) Registry.WriteString(kUninstallEntry, "UninstallString", c.Native);
    if (c.Wow) Registry.WriteString(kWowUninstallEntry, "UninstallString", c.Wow);
    ASSERT_TRUE(PreparePaths());
    EXPECT_EQ(ProgramFolder, c.Folder) << (c.Native ? c.Native : "-");
    EXPECT_EQ(OldUninstallKey,
              c.OldKey
                  ? "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena"
                  : "")
        << (c.Native ? c.Native : "-");
  }
}

// A Programs value stored as an integer in the user's Shell Folders makes PreparePaths fail with
// one box. The English text carries no language.
TEST_F(PreparePathsTest, UnreadableUserShellFoldersAreReported) {
  TMachineRegistry user(platform::HKEY_CURRENT_USER);
  user.WriteInteger(kShellFolders, "Programs", 7);
  EXPECT_FALSE(PreparePaths());
  const auto boxes = Boxes.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Darvena");
  EXPECT_EQ(boxes[0].Text, "No access to system registry");
  EXPECT_EQ(boxes[0].Flags, 0x00200010u);
  EXPECT_FALSE(boxes[0].HasLanguage);

  // The second failure appends a second box with the Cyrillic text and language 0x19, and the
  // first box stays in the transcript.
  RussianUser = true;
  EXPECT_FALSE(PreparePaths());
  ASSERT_EQ(Boxes.Boxes().size(), 2u);
  EXPECT_EQ(Boxes.Boxes()[1].Text, Ansi("Нет доступа к системному реестру"));
  EXPECT_EQ(Boxes.Boxes()[1].Language, 0x19);
}

}  // namespace
}  // namespace setup::test

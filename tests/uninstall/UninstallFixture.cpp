/*
 * Lays out a fake Darvena installation on a temporary machine and checks what the uninstaller left
 * behind. The constructor points XDG_DATA_HOME into the machine, selects Qt's offscreen platform
 * and marks the process elevated, and the destructor undoes the XDG and elevation changes.
 * LayOutInstallation writes the uninstall entries, product keys, Run values, shortcuts, menu
 * groups and program files, next to look-alike items of "Other" products. ExpectProductItems and
 * ExpectOthersKept check the same paths afterwards. The layout and the product check draw on one
 * shared list of shortcuts and groups, so their product paths agree.
 */
#include "tests/uninstall/UninstallFixture.h"

#include <cstdio>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/Registry.h"

namespace darvena::test {
namespace {

// The trailing backslash lets "Darvena" and "Other" be appended directly.
const std::string kUninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Creates the key when it is missing and writes through the 64-bit view. A failed ASSERT_TRUE
// returns only from this helper.
void WriteKey(platform::HKEY Root, const std::string& Key, const std::string& Name,
              const std::string& Value) {
  platform::TRegistry reg(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(Root);
  ASSERT_TRUE(reg.OpenKey(Key, true)) << Key;
  reg.WriteString(Name, Value);
}

bool KeyExists(platform::HKEY Root, const std::string& Key) {
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(Root);
  return reg.KeyExists(Key);
}

// Returns false when the key cannot be opened. The && skips the value lookup on a key that was
// never opened.
bool ValueExists(platform::HKEY Root, const std::string& Key, const std::string& Name) {
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(Root);
  return reg.OpenKeyReadOnly(Key) && reg.ValueExists(Name);
}

// Each of these folder helpers ends with a backslash, so file and group names are appended
// directly.
std::string UserPrograms() {
  return platform::UserProfileFolder() + "\\" + platform::layout::kPrograms + "\\";
}
std::string CommonPrograms() {
  return std::string(platform::layout::kCommonPrograms) + "\\";
}
std::string UserDesktop() {
  return platform::UserProfileFolder() + "\\Desktop\\";
}
const std::string kCommonDesktop = "C:\\Users\\Public\\Desktop\\";

// The files and folders of the product that the uninstaller removes at once.
std::vector<std::string> ProductShortcuts() {
  // Both titles on both desktops plus the user's Startup shortcut. An item missing from this list
  // is neither laid out nor checked by ExpectProductItems.
  return {kCommonDesktop + "Darvena.lnk", kCommonDesktop + Ansi("Дарвена.lnk"),
          UserDesktop() + "Darvena.lnk", UserDesktop() + Ansi("Дарвена.lnk"),
          UserPrograms() + "Startup\\Darvena.lnk"};
}
std::vector<std::string> ProductGroups() {
  return {CommonPrograms() + "Darvena", CommonPrograms() + Ansi("Дарвена"),
          UserPrograms() + "Darvena", UserPrograms() + Ansi("Дарвена")};
}

}  // namespace

std::string Ansi(const char* Utf8) {
  return platform::Utf8ToAnsi(Utf8);
}

TUninstallTest::TUninstallTest() {
  // Remembers whether XDG_DATA_HOME was set, and to what, so the destructor can restore it
  // exactly.
  if (const char* old = std::getenv("XDG_DATA_HOME")) {
    HadXdg = true;
    OldXdg = old;
  }
  // Machine is a member and is built before this body runs, so its root already exists here. The
  // desktop entries the machine mirrors then land inside it.
  setenv("XDG_DATA_HOME", (Machine.Root() / "xdg").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::SetProcessElevated(true);
}

TUninstallTest::~TUninstallTest() {
  platform::SetProcessElevated(false);
  if (HadXdg)
    setenv("XDG_DATA_HOME", OldXdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

// Written as eight hex digits, so 1049 becomes "00000419".
void TUninstallTest::SetUserLocale(uint32_t lcid) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", lcid);
  WriteKey(platform::HKEY_CURRENT_USER, "\\Control Panel\\International", "Locale", text);
}

std::filesystem::path TUninstallTest::Posix(const std::string& WinPath) {
  return platform::ToPosixPath(WinPath).value();
}

// The batch file lies in the folder named by TEMP, which must be set when this is called.
std::string TUninstallTest::BatchFile() {
  return platform::GetEnvironmentVariable("TEMP").value() + "\\vel_unin.cmd";
}

std::filesystem::path TUninstallTest::InstalledUninstaller() const {
  return Posix(Folder + "Uninstall.exe");
}

TProgramRun TUninstallTest::RunUninstall(const std::filesystem::path& Program) {
  return RunProgram(Program, {}, true);
}

void TUninstallTest::LayOutInstallation(const std::string& ProgramFolder) {
  // Set first because InstalledUninstaller builds its path from Folder.
  Folder = ProgramFolder;
  using platform::HKEY_CURRENT_USER;
  using platform::HKEY_LOCAL_MACHINE;
  using platform::HKEY_USERS;
  WriteKey(HKEY_LOCAL_MACHINE, kUninstallKey + "Darvena", "UninstallString",
           Folder + "uninstall.exe");
  WriteKey(HKEY_LOCAL_MACHINE, kUninstallKey + "Darvena", "DisplayName", "Darvena");
  WriteKey(HKEY_LOCAL_MACHINE, kUninstallKey + "Other", "DisplayName", "Other");
  WriteKey(HKEY_CURRENT_USER, "\\Software\\Vel\\Darvena", "FileName1", "C:\\notes.txt");
  WriteKey(HKEY_CURRENT_USER, "\\Software\\Vel\\Other", "Kept", "1");
  WriteKey(HKEY_USERS, ".DEFAULT\\Software\\Vel\\Darvena", "ShowToolBar", "1");
  // Both "Darvena" and "!Darvena" count as the product's autostart values, while "Other" in the
  // same key must stay.
  WriteKey(HKEY_CURRENT_USER, kRunKey, "Darvena", "x");
  WriteKey(HKEY_CURRENT_USER, kRunKey, "!Darvena", "x");
  WriteKey(HKEY_CURRENT_USER, kRunKey, "Other", "x");

  for (const std::string& path : ProductShortcuts())
    ASSERT_TRUE(platform::WriteWholeFile(path, "shortcut")) << path;
  for (const std::string& group : ProductGroups()) {
    ASSERT_TRUE(platform::ForceDirectories(group)) << group;
    ASSERT_TRUE(platform::WriteWholeFile(group + "\\Darvena.lnk", "shortcut"));
  }
  ASSERT_TRUE(platform::WriteWholeFile(UserDesktop() + "Other.lnk", "shortcut"));
  ASSERT_TRUE(platform::ForceDirectories(CommonPrograms() + "Other"));
  ASSERT_TRUE(platform::WriteWholeFile(CommonPrograms() + "Other\\Other.lnk", "shortcut"));
  // A folder whose name starts with the product folder's name, which must survive the uninstall.
  ASSERT_TRUE(platform::ForceDirectories("C:\\Program Files\\Darvena Tools"));
  ASSERT_TRUE(platform::WriteWholeFile("C:\\Program Files\\Darvena Tools\\keep.txt", "x"));

  ASSERT_TRUE(platform::ForceDirectories(Folder));
  ASSERT_TRUE(platform::WriteWholeFile(Folder + "Darvena.exe", "viewer"));
  ASSERT_TRUE(platform::WriteWholeFile(Folder + "riched32.dll", "library"));
  // copy_file with default options throws when the target exists, so this layout can run only once
  // per test.
  std::filesystem::copy_file(UNINSTALL_EXE, InstalledUninstaller());
}

void TUninstallTest::ExpectProductItems(bool Present) const {
  using platform::HKEY_CURRENT_USER;
  // Present is true before the uninstall and false after it. Every listed item must match.
  EXPECT_EQ(KeyExists(platform::HKEY_LOCAL_MACHINE, kUninstallKey + "Darvena"), Present);
  EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, "\\Software\\Vel\\Darvena"), Present);
  EXPECT_EQ(KeyExists(platform::HKEY_USERS, ".DEFAULT\\Software\\Vel\\Darvena"), Present);
  EXPECT_EQ(ValueExists(HKEY_CURRENT_USER, kRunKey, "Darvena"), Present);
  EXPECT_EQ(ValueExists(HKEY_CURRENT_USER, kRunKey, "!Darvena"), Present);
  for (const std::string& path : ProductShortcuts())
    EXPECT_EQ(platform::FileExists(path), Present) << path;
  for (const std::string& group : ProductGroups())
    EXPECT_EQ(platform::DirectoryExists(group), Present) << group;
}

void TUninstallTest::ExpectOthersKept() const {
  using platform::HKEY_CURRENT_USER;
  EXPECT_TRUE(KeyExists(platform::HKEY_LOCAL_MACHINE, kUninstallKey + "Other"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "\\Software\\Vel\\Other"));
  // Only the parent key is checked here, because the .DEFAULT product key beneath it is removed.
  EXPECT_TRUE(KeyExists(platform::HKEY_USERS, ".DEFAULT\\Software\\Vel"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, "Other"));
  EXPECT_TRUE(platform::FileExists(UserDesktop() + "Other.lnk"));
  EXPECT_TRUE(platform::FileExists(CommonPrograms() + "Other\\Other.lnk"));
  EXPECT_TRUE(platform::FileExists("C:\\Program Files\\Darvena Tools\\keep.txt"));
}

}  // namespace darvena::test

/*
 * Exercises the registry as seen through TRegistry and through the Reg*A functions, each test
 * running in a fresh temporary machine. The tests cover path resolution against the open key,
 * case-insensitive names that keep their first spelling, value types and their errors, recursive
 * deletion, and keys deleted under an open handle. They also check that HKEY_CURRENT_USER is a key
 * under HKEY_USERS, and that 32-bit opens are redirected to WOW6432Node on a 64-bit machine.
 * Further tests show that HKLM and HKEY_USERS refuse write access to a process that is not
 * elevated, and that provisioning fills in the well-known folders and keys without overwriting
 * values that are already there.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/RegistryApi.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryProvision.h"
#include "tests/support/TempMachine.h"

using namespace platform;

namespace {

// TRegistry takes ANSI names, so Cyrillic literals are converted first.
std::string A(const char* utf8) {
  return Utf8ToAnsi(utf8);
}

// An exact byte comparison. Listings are checked for the stored spelling, and a name in another
// case does not match.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class RegistryTest : public ::testing::Test {
 protected:
  // Built before each test body and destroyed after it, so no registry contents pass from one test
  // to the next.
  darvena::test::TTempMachine machine;
};

}  // namespace

TEST_F(RegistryTest, RelativeAndAbsoluteOpens) {
  TRegistry reg(KEY_ALL_ACCESS);
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  // Opening a missing key without create fails with ERROR_FILE_NOT_FOUND and leaves no key open.
  EXPECT_FALSE(reg.OpenKey("Software\\Vel\\Darvena", false));
  EXPECT_EQ(reg.LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.CurrentKey(), nullptr);

  struct TStep {
    const char* path;
    bool create;
    bool opens;
    const char* currentPath;  // afterwards
  } steps[] = {
      {"Software\\Vel\\", true, true, "Software\\Vel"},     // trailing backslash allowed
      {"Darvena", true, true, "Software\\Vel\\Darvena"},    // relative to the open key
      {"Missing", false, false, "Software\\Vel\\Darvena"},  // failure keeps the key open
      {"\\Software\\Vel", false, true, "Software\\Vel"},    // leading backslash: from the root
      {"Darvena\\Sub", true, true, "Software\\Vel\\Darvena\\Sub"},
      {"\\Software", false, true, "Software"},
      {"Vel\\\\Darvena", false, false, "Software"},  // an empty name is no path
  };
  // Each step resolves against the key left open by the step before it. A leading backslash starts
  // from the root, and a failed open leaves the previous key current.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(reg.OpenKey(s.path, s.create), s.opens);
    EXPECT_EQ(reg.CurrentPath(), s.currentPath);
  }
  // The relative and the absolute way reach the same key.
  ASSERT_TRUE(reg.OpenKey("Vel\\Darvena", false));
  reg.WriteString("Where", "relative");
  reg.CloseKey();
  // CloseKey also empties CurrentPath, so the next relative open starts from the root.
  EXPECT_EQ(reg.CurrentPath(), "");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel\\Darvena", false));
  EXPECT_EQ(reg.ReadString("Where"), "relative");
  EXPECT_TRUE(reg.KeyExists("Sub"));
  // KeyExists follows the same rules as OpenKey: relative to the open key, or from the root with a
  // leading backslash.
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vel"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Nothing"));
}

TEST_F(RegistryTest, NamesIgnoreCyrillicCaseAndKeepTheirOwn) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(A("Software\\Дарвена\\Ёлка"), true));
  reg.WriteString(A("Имя"), A("значение"));
  reg.WriteInteger("Count", 3);
  reg.CloseKey();

  // Every part of the path differs in case, Ё and ё included, yet the same key opens.
  ASSERT_TRUE(reg.OpenKey(A("SOFTWARE\\ДАРВЕНА\\ёЛКА"), false));
  EXPECT_EQ(reg.ReadString(A("ИМЯ")), A("значение"));
  EXPECT_EQ(reg.ReadInteger("count"), 3);
  // Writing under another spelling replaces the value, and the listing keeps "Имя" as first
  // written.
  reg.WriteString(A("иМЯ"), "replaced");  // replaces, keeps the first spelling
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Count", A("Имя")}));
  EXPECT_EQ(reg.ReadString(A("Имя")), "replaced");
  // Creating with another case opens the same key.
  ASSERT_TRUE(reg.OpenKey(A("\\software\\дарвена"), true));
  // Opening with create in another case finds the existing key rather than making a second one.
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{A("Ёлка")});
  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  EXPECT_TRUE(Contains(reg.GetKeyNames(), A("Дарвена")));
  // The listing gives the stored spelling, so the upper-case form is absent.
  EXPECT_FALSE(Contains(reg.GetKeyNames(), A("ДАРВЕНА")));
}

TEST_F(RegistryTest, ReadsOfMissingOrMistypedValues) {
  TRegistry reg;
  // With no key open, a string read quietly gives "", while integer reads and any write throw.
  EXPECT_EQ(reg.ReadString("Anything"), "");  // no key open: nothing to find
  EXPECT_THROW((void)reg.ReadInteger("Anything"), ERegistryException);
  EXPECT_THROW(reg.WriteString("Anything", "x"), ERegistryException);

  ASSERT_TRUE(reg.OpenKey("Software\\Vel\\Darvena", true));
  reg.WriteString("Text", "abc");
  reg.WriteString("Empty", "");
  reg.WriteExpandString("Expand", "%TEMP%\\x");
  reg.WriteInteger("Two", 2);
  reg.WriteBool("Off", false);
  reg.WriteBinaryData("Four", {1, 2, 3, 4});
  HKEY key = reg.CurrentKey();
  // The literal holds "a", NUL, "b", NUL and the implicit terminator, so sizeof gives 5 bytes. It
  // is written through the raw API on TRegistry's own handle.
  const char multi[] = "a\0b\0";
  ASSERT_EQ(RegSetValueExA(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const uint8_t*>(multi),
                           sizeof multi),
            ERROR_SUCCESS);

  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.ReadString("Text"), "abc");
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%\\x");
  EXPECT_EQ(reg.ReadInteger("Two"), 2);
  EXPECT_TRUE(reg.ReadBool("Two"));  // any non-zero integer is true
  EXPECT_FALSE(reg.ReadBool("Off"));
  EXPECT_EQ(reg.ReadBinaryData("Four"), (std::vector<uint8_t>{1, 2, 3, 4}));
  // "abc" and its terminating NUL make 4 bytes.
  EXPECT_EQ(reg.GetDataSize("Text"), 4);
  // A missing value reports a size of -1 rather than throwing.
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);

  // integerError 0 means ReadInteger succeeds. A multi-string reports rdUnknown just like a
  // missing value, but unlike a missing value it exists and makes reads throw.
  struct TCase {
    const char* name;
    TRegDataType type;
    uint32_t integerError;  // of ReadInteger / ReadBool
    bool stringRaises;
  } cases[] = {
      {"Missing", TRegDataType::rdUnknown, kErrorFileNotFound, false},
      {"Text", TRegDataType::rdString, kErrorInvalidData, false},
      {"Expand", TRegDataType::rdExpandString, kErrorInvalidData, false},
      {"Two", TRegDataType::rdInteger, 0, true},
      {"Four", TRegDataType::rdBinary, kErrorInvalidData, true},
      {"Multi", TRegDataType::rdUnknown, kErrorInvalidData, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reg.GetDataType(c.name), c.type);
    EXPECT_EQ(reg.ValueExists(c.name), std::string(c.name) != "Missing");
    if (c.integerError) {
      try {
        (void)reg.ReadInteger(c.name);
        ADD_FAILURE() << "ReadInteger did not raise";
      } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Code(), c.integerError);
      }
      // ReadBool throws whenever ReadInteger does, so it accepts only integers.
      EXPECT_THROW((void)reg.ReadBool(c.name), ERegistryException);
    }
    if (c.stringRaises) {
      EXPECT_THROW((void)reg.ReadString(c.name), ERegistryException);
    }
  }
  // Binary reads of a string value throw too.
  EXPECT_THROW((void)reg.ReadBinaryData("Text"), ERegistryException);

  EXPECT_TRUE(reg.DeleteValue("Text"));
  // A second delete of the same value returns false.
  EXPECT_FALSE(reg.DeleteValue("Text"));
  EXPECT_FALSE(reg.ValueExists("Text"));
  // A value written with another type replaces the old one.
  reg.WriteString("Two", "now text");
  // Writing a string over an integer replaces the value and its type together.
  EXPECT_EQ(reg.GetDataType("Two"), TRegDataType::rdString);
}

TEST_F(RegistryTest, DeleteKeyTakesEverythingBelow) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vel\\Darvena\\Deep\\Deeper", true));
  reg.WriteString("v", "1");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel\\Darvena", false));
  reg.WriteInteger("OpenFileNumber", 1);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel\\Other", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel", false));
  EXPECT_TRUE(reg.HasSubKeys());

  // Removes Darvena together with Deep and Deeper below it, while the sibling Other stays.
  EXPECT_TRUE(reg.DeleteKey("Darvena"));  // relative to the open key
  EXPECT_FALSE(reg.KeyExists("Darvena"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Vel\\Darvena\\Deep\\Deeper"));
  EXPECT_TRUE(reg.KeyExists("Other"));
  EXPECT_FALSE(reg.DeleteKey("Darvena"));
  // Deleting a key that is gone fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(reg.LastError(), ERROR_FILE_NOT_FOUND);
  // Created again, the key holds nothing of the deleted one.
  ASSERT_TRUE(reg.OpenKey("Darvena", true));
  EXPECT_TRUE(reg.GetValueNames().empty());
  EXPECT_FALSE(reg.HasSubKeys());
  EXPECT_TRUE(reg.DeleteKey("\\Software\\Vel\\Other"));  // absolute
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Darvena"});
}

TEST_F(RegistryTest, KeyDeletedUnderAnOpenHandle) {
  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey("Software\\Vel\\Darvena", true));
  TRegistry other;
  // A second TRegistry deletes the key while `writer` still has it open.
  ASSERT_TRUE(other.DeleteKey("Software\\Vel\\Darvena"));
  try {
    writer.WriteInteger("X", 1);
    ADD_FAILURE() << "a write into a deleted key succeeded";
  } catch (const ERegistryException& e) {
    // The stale handle reports ERROR_KEY_DELETED rather than recreating the key.
    EXPECT_EQ(e.Code(), static_cast<uint32_t>(ERROR_KEY_DELETED));
  }
  EXPECT_FALSE(other.KeyExists("Software\\Vel\\Darvena"));
  // The failed write left no value behind.
  EXPECT_FALSE(writer.ValueExists("X"));
}

TEST_F(RegistryTest, CurrentUserIsItsKeyUnderUsers) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vel\\Darvena", true));
  reg.WriteInteger("ShowToolBar", 1);
  reg.SetRootKey(HKEY_USERS);
  // Changing the root closes the open key, so no path from the old root can carry over.
  EXPECT_EQ(reg.CurrentKey(), nullptr);  // a different root closes the key
  // HKEY_CURRENT_USER is the key CurrentUserKeyName() under HKEY_USERS. The lower-case path shows
  // that names there are case-insensitive as well.
  ASSERT_TRUE(reg.OpenKey(CurrentUserKeyName() + "\\software\\vel\\darvena", false));
  EXPECT_EQ(reg.ReadInteger("ShowToolBar"), 1);
  EXPECT_TRUE(reg.KeyExists("\\.DEFAULT\\Software"));
}

TEST_F(RegistryTest, ThirtyTwoAndSixtyFourBitViews) {
  // Writes under HKLM need an elevated process, as the test of a process that is not elevated
  // shows.
  SetProcessElevated(true);
  // Without KEY_WOW64_64KEY this object sees the 32-bit view. `native` sees the 64-bit one.
  TRegistry wow(KEY_ALL_ACCESS);
  wow.SetRootKey(HKEY_LOCAL_MACHINE);
  TRegistry native(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  native.SetRootKey(HKEY_LOCAL_MACHINE);

  // Provisioned: each view has its own Program Files folder.
  ASSERT_TRUE(wow.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\", false));
  EXPECT_EQ(wow.ReadString("ProgramFilesDir"), "C:\\Program Files (x86)");
  ASSERT_TRUE(native.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\", false));
  EXPECT_EQ(native.ReadString("ProgramFilesDir"), "C:\\Program Files");

  ASSERT_TRUE(
      wow.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena", true));
  wow.WriteString("UninstallString", "C:\\Old\\Uninstall.exe");
  // A key made through the 32-bit view is not at the same path in the 64-bit view.
  EXPECT_FALSE(
      native.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena", false));
  // In the 64-bit view it sits below Software\WOW6432Node.
  ASSERT_TRUE(native.OpenKey(
      "\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena", false));
  EXPECT_EQ(native.ReadString("UninstallString"), "C:\\Old\\Uninstall.exe");
  // Naming WOW6432Node in the 32-bit view does not redirect twice.
  ASSERT_TRUE(wow.OpenKey(
      "\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena", false));
  // Listing Software in the 32-bit view lists what WOW6432Node holds.
  ASSERT_TRUE(wow.OpenKey("\\Software", false));
  // A 32-bit listing of Software shows what is inside WOW6432Node, never WOW6432Node itself.
  EXPECT_FALSE(Contains(wow.GetKeyNames(), "WOW6432Node"));
  ASSERT_TRUE(native.OpenKey("\\SOFTWARE", false));
  EXPECT_TRUE(Contains(native.GetKeyNames(), "WOW6432Node"));
  // A relative open below an open Software key is redirected as well.
  ASSERT_TRUE(wow.OpenKey("Vel", true));
  // CurrentPath gives the path as asked, not the redirected one it is stored under.
  EXPECT_EQ(wow.CurrentPath(), "Software\\Vel");
  EXPECT_TRUE(native.KeyExists("\\Software\\WOW6432Node\\Vel"));
  EXPECT_FALSE(native.KeyExists("\\Software\\Vel"));
  // Keys outside HKLM\Software and HKCU are the same in both views.
  ASSERT_TRUE(wow.OpenKey("\\SYSTEM\\Probe", true));
  // SYSTEM is shared, so a key made in one view exists in the other.
  EXPECT_TRUE(native.KeyExists("\\SYSTEM\\Probe"));
  wow.SetRootKey(HKEY_CURRENT_USER);
  native.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(wow.OpenKey("Software\\Vel\\Darvena", true));
  EXPECT_TRUE(native.KeyExists("Software\\Vel\\Darvena"));
}

TEST_F(RegistryTest, ThirtyTwoBitMachineHasOneView) {
  SetProcessElevated(true);
  TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(
      reg.OpenKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", false));
  // Marking the machine as x86 leaves it with a single view. The 32-bit open below goes straight
  // to Software, without WOW6432Node.
  reg.WriteString("PROCESSOR_ARCHITECTURE", "x86");
  TRegistry wow(KEY_ALL_ACCESS);
  wow.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(wow.OpenKey("Software\\Vel", true));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vel"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\WOW6432Node\\Vel"));
}

TEST_F(RegistryTest, ProcessThatIsNotElevated) {
  ASSERT_FALSE(ProcessElevated());
  const std::string currentVersion = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  struct TCase {
    HKEY root;
    uint32_t access;
    const char* path;
    bool create;
    bool opens;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | KEY_WOW64_64KEY, "Software\\Microsoft", false, false},
      {HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS, "Software\\Microsoft", false, false},
      {HKEY_LOCAL_MACHINE, KEY_SET_VALUE, "Software\\Microsoft", false, false},
      {HKEY_LOCAL_MACHINE, KEY_WRITE, "SYSTEM", false, false},
      {HKEY_LOCAL_MACHINE, KEY_READ, "Software\\Vel", true, false},  // no creating either
      {HKEY_LOCAL_MACHINE, KEY_READ | KEY_WOW64_64KEY, "Software\\Microsoft", false, true},
      {HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE, "Software\\Microsoft", false, true},
      {HKEY_USERS, KEY_ALL_ACCESS, ".DEFAULT\\Software", false, false},
      {HKEY_USERS, KEY_READ, ".DEFAULT\\Software", false, true},
      {HKEY_CURRENT_USER, KEY_ALL_ACCESS, "Software\\Vel\\Darvena", true, true},
  };
  // Under HKLM and HKEY_USERS, any access that includes a write right is refused, and so is
  // create. Read-only access opens. HKEY_CURRENT_USER allows everything.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PredefinedKeyName(c.root)) + "\\" + c.path + " " +
                 std::to_string(c.access));
    TRegistry reg(c.access);
    reg.SetRootKey(c.root);
    EXPECT_EQ(reg.OpenKey(c.path, c.create), c.opens);
    if (!c.opens) {
      // Each refused open leaves ERROR_ACCESS_DENIED in LastError.
      EXPECT_EQ(reg.LastError(), ERROR_ACCESS_DENIED);
    }
  }

  TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists(currentVersion));  // testing needs no write access
  // Deleting needs write access and is refused.
  EXPECT_FALSE(reg.DeleteKey(currentVersion + "Uninstall"));
  EXPECT_EQ(reg.LastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(reg.OpenKeyReadOnly(currentVersion));
  // OpenKeyReadOnly switches the access to KEY_READ but keeps the 64-bit view flag.
  EXPECT_EQ(reg.Access(), KEY_READ | KEY_WOW64_64KEY);
  EXPECT_EQ(reg.ReadString("ProgramFilesDir"), "C:\\Program Files");
  // The key was opened for reading: writes through it are refused.
  try {
    reg.WriteString("ProgramFilesDir", "D:\\");
    ADD_FAILURE() << "a write through a read-only key succeeded";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Code(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  }
  // The refused write left the value unchanged.
  EXPECT_EQ(reg.ReadString("ProgramFilesDir"), "C:\\Program Files");

  SetProcessElevated(true);
  TRegistry admin(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  admin.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(admin.OpenKey(currentVersion + "Uninstall\\Darvena", true));
  admin.WriteInteger("EstimatedSize", 100);
  EXPECT_TRUE(admin.DeleteKey("\\" + currentVersion + "Uninstall\\Darvena"));
}

TEST_F(RegistryTest, ProvisionedFoldersAndIdempotence) {
  // Provisioning writes machine-wide shell folders as the layout constants, and per-user ones as
  // the profile folder plus a relative layout name.
  ProvisionRegistry();
  const std::string profile = UserProfileFolder();
  TRegistry reg(KEY_READ | KEY_WOW64_64KEY);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(
      reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
  EXPECT_EQ(reg.ReadString("Common Desktop"), layout::kCommonDesktop);
  EXPECT_EQ(reg.ReadString("Common Programs"), layout::kCommonPrograms);
  EXPECT_EQ(reg.ReadString("Common Startup"), layout::kCommonStartup);
  EXPECT_EQ(reg.ReadString("Common AppData"), layout::kProgramData);
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(
      reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
  EXPECT_EQ(reg.ReadString("Desktop"), profile + "\\Desktop");
  EXPECT_EQ(reg.ReadString("Programs"), profile + "\\" + layout::kPrograms);
  EXPECT_EQ(reg.ReadString("Startup"), profile + "\\" + layout::kStartup);
  EXPECT_EQ(reg.ReadString("AppData"), profile + "\\" + layout::kAppData);
  EXPECT_EQ(reg.ReadString("Personal"), profile + "\\" + layout::kPersonal);

  // A changed value survives provisioning again.
  TRegistry user;
  ASSERT_TRUE(
      user.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
  // `user` uses the default root, HKEY_CURRENT_USER.
  user.WriteString("Desktop", "D:\\Desk");
  ProvisionRegistry();
  // Provisioning again leaves an existing value alone rather than restoring its default.
  EXPECT_EQ(user.ReadString("Desktop"), "D:\\Desk");
}

// What setup and uninstall read: the shell folders, Program Files in each view, the
// Uninstall and Run keys; every folder named exists in the machine.
TEST_F(RegistryTest, EveryMachineHasTheWellKnownFoldersAndKeys) {
  // The trailing backslash lets subkey names be appended directly.
  const std::string cv = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  const std::string shell = cv + "Explorer\\Shell Folders";
  const std::string profile = UserProfileFolder() + "\\";
  const struct {
    HKEY Root;
    uint32_t View;
    std::string Key;
    const char* Name;
    std::string Folder;
  } values[] = {
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, cv, "ProgramFilesDir", layout::kProgramFiles},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, cv, "ProgramFilesDir", layout::kProgramFilesX86},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, shell, "Common Desktop", layout::kCommonDesktop},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, shell, "Common Programs", layout::kCommonPrograms},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, shell, "Common Programs", layout::kCommonPrograms},
      {HKEY_CURRENT_USER, 0, shell, "Programs", profile + layout::kPrograms},
      {HKEY_CURRENT_USER, 0, shell, "Desktop", profile + layout::kDesktop},
      {HKEY_CURRENT_USER, 0, shell, "Startup", profile + layout::kStartup},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.Key + v.Name);
    TRegistry reg(KEY_READ | v.View);
    reg.SetRootKey(v.Root);
    ASSERT_TRUE(reg.OpenKeyReadOnly(v.Key));
    EXPECT_EQ(reg.ReadString(v.Name), v.Folder);
    // A registry entry is not enough: the folder it names must also exist in the machine.
    EXPECT_TRUE(DirectoryExists(v.Folder));
  }
  for (const auto& [root, view] :
       {std::pair{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
        std::pair{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, std::pair{HKEY_CURRENT_USER, 0u}}) {
    TRegistry reg(KEY_READ | view);
    reg.SetRootKey(root);
    // Run exists in both HKLM views and under the current user.
    EXPECT_TRUE(reg.KeyExists(cv + "Run")) << view;
    if (root == HKEY_LOCAL_MACHINE) {
      // Uninstall is required only under HKLM.
      EXPECT_TRUE(reg.KeyExists(cv + "Uninstall")) << view;
    }
  }
  // The Temp environment variable must name a directory that exists.
  const auto temp = GetEnvironmentVariable("Temp");
  ASSERT_TRUE(temp);
  EXPECT_TRUE(DirectoryExists(*temp)) << *temp;

  // A machine provisioned before the Run key of all users was part of every machine
  // gets it, and keeps what it has.
  SetProcessElevated(true);
  TRegistry admin(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  admin.SetRootKey(HKEY_LOCAL_MACHINE);
  // Removing Run and changing ProgramFilesDir makes this look like a machine provisioned before
  // Run was added.
  ASSERT_TRUE(admin.DeleteKey(cv + "Run"));
  ASSERT_TRUE(admin.OpenKey(cv, false));
  admin.WriteString("ProgramFilesDir", "D:\\Programs");
  // Elevation is dropped, so provisioning below runs as a process that is not elevated.
  SetProcessElevated(false);
  const auto store = OpenMachineRegistry();
  // Marks the store as already provisioned, inside the store's write call, so provisioning has to
  // add only what is missing.
  store->Write([&] { store->SetMeta("provisioned", "1"); });
  ProvisionRegistry();
  TRegistry reg(KEY_READ | KEY_WOW64_64KEY);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists(cv + "Run"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(cv));
  // The missing Run key is back, and the changed folder is kept.
  EXPECT_EQ(reg.ReadString("ProgramFilesDir"), "D:\\Programs");
}

TEST_F(RegistryTest, WinApiReadsIntoAFixedBuffer) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                          KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
  // `size` goes in as the buffer's capacity and comes back as the bytes stored. 6 is "AMD64" plus
  // its NUL. The lower-case name shows that value lookup is case-insensitive.
  char buffer[256] = {};
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "processor_architecture", nullptr, &type,
                             reinterpret_cast<uint8_t*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(buffer, "AMD64");
  // A 3-byte buffer is too small. The call returns ERROR_MORE_DATA and sets `size` to the 6 bytes
  // needed.
  size = 3;
  EXPECT_EQ(RegQueryValueExA(key, "PROCESSOR_ARCHITECTURE", nullptr, &type,
                             reinterpret_cast<uint8_t*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  // Null data and size pointers are accepted; a missing value still reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  const uint8_t one[4] = {1, 0, 0, 0};
  // The handle was opened with KEY_QUERY_VALUE only, so setting a value is refused.
  EXPECT_EQ(RegSetValueExA(key, "X", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);

  uint32_t disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vel\\Darvena\\Sub", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // The disposition tells a new key from an existing one.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vel\\Darvena\\Sub", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  // Only RegDeleteTreeA deletes a key that has subkeys.
  EXPECT_EQ(RegDeleteKeyExA(HKEY_CURRENT_USER, "Software\\Vel\\Darvena", 0, 0),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyExA(HKEY_CURRENT_USER, "Software\\Vel\\Darvena\\Sub", 0, 0), ERROR_SUCCESS);
  // RegDeleteTreeA removes Vel with everything below it.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vel"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vel", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

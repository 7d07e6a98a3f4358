// setup.exe where it cannot install: no rights, a damaged program file, a registry
// without the folders it needs, a program folder it cannot make, a full disk.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "platform/CodePage.h"
#include "tests/setup/ProgramFixture.h"

namespace setup::test {
namespace {

using darvena::test::Digest;
using darvena::test::ReadFileBytes;
using darvena::test::WriteFileBytes;

// The exact text with its CR LF break, as compared against the box.
const std::string kNoRight =
    "You have no right to add/remove programs!\r\nPlease contact your system administrator.";

// ExpectNothingInstalled checks the program folder, the Start menu group, the desktop shortcut and
// the native uninstall entry.
class SetupFaultTest : public TSetupProgramTest {
 protected:
  // Nothing of an installation anywhere on the machine.
  void ExpectNothingInstalled() {
    EXPECT_FALSE(std::filesystem::exists(ProgramFiles() / "Darvena"));
    EXPECT_FALSE(std::filesystem::exists(CommonPrograms() / "Darvena"));
    EXPECT_FALSE(std::filesystem::exists(CommonDesktop() / "Darvena.lnk"));
    TMachineRegistry registry;
    EXPECT_FALSE(registry.KeyExists(kUninstallEntry));
  }
};

// The refusal is the second box (index 1), after the first one answered by the script. The
// variable stays set for the Russian run and is unset by the destructor.
TEST_F(SetupFaultTest, WithoutAdministratorRightsNothingIsWritten) {
  setenv("DARVENA_USER_IS_ADMIN", "0", 1);
  const auto boxes = RunSetup("yes");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Caption, "Darvena");
  EXPECT_EQ(boxes[1].Text, kNoRight);
  EXPECT_EQ(boxes[1].Flags, 0x00200010u);
  ExpectNothingInstalled();

  SetUserLocale(true);
  const auto russian = RunSetup("yes");
  ASSERT_EQ(russian.size(), 2u);
  EXPECT_EQ(russian[1].Text, Ansi("У Вас нет права устанавливать программы!\r\nОбратитесь к "
                                  "системному администратору."));
  EXPECT_EQ(russian[1].Language, 0x19);
  ExpectNothingInstalled();
}

// Each copy has one bit flipped at one offset and is made executable. Setup must then show no box
// at all, exit with code 0 and install nothing.
TEST_F(SetupFaultTest, ADamagedSetupInstallsNothing) {
  const std::string bytes = ReadFileBytes(SETUP_EXE);
  // A byte of the viewer's payload, of the library's, and of the resource directory.
  for (size_t at : {bytes.size() / 2, bytes.size() - 1000000, bytes.size() - 100}) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const std::filesystem::path copy = Machine.Root() / "setup.exe";
    WriteFileBytes(copy, changed);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    EXPECT_TRUE(RunSetup("yes", copy).empty()) << at;
    EXPECT_EQ(LastRun.Code, 0) << at << LastRun.Output;
    ExpectNothingInstalled();
  }
}

// A missing ProgramFilesDir value and an empty one both end in the same refusal as missing rights.
TEST_F(SetupFaultTest, AMissingProgramFilesFolderIsNoRightToInstall) {
  const std::string key = "\\Software\\Microsoft\\Windows\\CurrentVersion";
  TMachineRegistry registry;
  for (bool missing : {true, false}) {
    if (missing)
      registry.DeleteValue(key, "ProgramFilesDir");
    else
      registry.WriteString(key, "ProgramFilesDir", "");
    const auto boxes = RunSetup("yes");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, kNoRight);
    ExpectNothingInstalled();
  }
}

// A Programs value stored as an integer stops setup after a single box, so no question is ever
// asked.
TEST_F(SetupFaultTest, UnreadableUserShellFoldersEndSetupBeforeTheQuestion) {
  TMachineRegistry user(platform::HKEY_CURRENT_USER);
  user.WriteInteger("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    "Programs", 1);
  const auto boxes = RunSetup("yes");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "No access to system registry");
  EXPECT_EQ(boxes[0].Flags, 0x00200010u);
  ExpectNothingInstalled();
}

// A file occupies the folder's path. After the first box come two boxes per file, the full path at
// 1 + 2k and the bare name at 2 + 2k: k = 2 gives boxes 5 and 6, for seven boxes in all. The file
// is left untouched and EstimatedSize is never written.
TEST_F(SetupFaultTest, AProgramFolderThatCannotBeMadeGetsNoFiles) {
  WriteFileBytes(ProgramFiles() / "Darvena", "a file where the folder goes");
  const auto boxes = RunSetup("yes");
  ASSERT_EQ(boxes.size(), 7u);
  const std::string folder = "C:\\Program Files\\Darvena\\";
  const char* files[] = {"Darvena.exe", "Uninstall.exe", "riched32.dll"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(boxes[1 + 2 * k].Text, "Can't install file " + folder + files[k]);
    EXPECT_EQ(boxes[2 + 2 * k].Text, std::string("Can't install file ") + files[k]);
  }
  EXPECT_EQ(ReadFileBytes(ProgramFiles() / "Darvena"), "a file where the folder goes");
  TMachineRegistry registry;
  EXPECT_EQ(registry.Integer(kUninstallEntry, "EstimatedSize"), std::nullopt);
}

TEST_F(SetupFaultTest, AFullDiskLeavesNoTruncatedProgramFile) {
  // A small file system of its own as the Program Files folder, seen by this test's
  // process and its children only.
  std::filesystem::create_directories(ProgramFiles());
  // A new mount namespace with / made recursively private keeps the tmpfs mount away from the
  // host. The test is skipped where this is not permitted.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace for a small disk";
  // The room fits the uninstaller plus 64 KiB but not the viewer, so the viewer's copy must fail.
  const uintmax_t room = std::filesystem::file_size(UNINSTALL_EXE) + 64 * 1024;
  ASSERT_LT(room, std::filesystem::file_size(DARVENA_EXE));
  const std::string options = "size=" + std::to_string(room);
  if (mount("tmpfs", ProgramFiles().c_str(), "tmpfs", 0, options.c_str()) != 0)
    GTEST_SKIP() << "no tmpfs for a small disk";

  const auto boxes = RunSetup("yes");
  const std::filesystem::path folder = ProgramFiles() / "Darvena";
  // At least three boxes are required, and any boxes after the third are not checked.
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].Text, "Can't install file C:\\Program Files\\Darvena\\Darvena.exe");
  EXPECT_EQ(boxes[2].Text, "Can't install file Darvena.exe");
  // Whatever was written is whole; nothing else lies in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const char* built = name == "Uninstall.exe"  ? UNINSTALL_EXE
                        : name == "riched32.dll" ? RICHED32_DLL
                                                 : nullptr;
    ASSERT_NE(built, nullptr) << name;
    EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(built)) << name;
  }
  EXPECT_EQ(Digest(ReadFileBytes(folder / "Uninstall.exe")), Digest(ReadFileBytes(UNINSTALL_EXE)));
  // A lazy detach unmounts the tmpfs even if files in it are still open.
  umount2(ProgramFiles().c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace setup::test

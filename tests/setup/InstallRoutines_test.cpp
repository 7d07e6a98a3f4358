// The installer's file routines: temporary names, folder sizes, shortcuts, and a
// payload the program does not carry.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/Com.h"
#include "platform/ShellLink.h"
#include "setup/CopyFiles.h"
#include "setup/InstallProgram.h"
#include "tests/setup/RoutineFixture.h"

namespace setup::test {
namespace {

using darvena::test::ReadFileBytes;
using darvena::test::WriteFileBytes;

// TildeName puts the tilde right after the last backslash found before the final character, or at
// the front when there is none: "Darvena.exe" has no backslash and becomes "~Darvena.exe", and an
// empty path becomes just "~".
TEST(TildeName, PutsTheTildeBeforeTheFileName) {
  struct TCase {
    const char* Path;
    const char* Tilde;
  };
  const TCase cases[] = {
      {"C:\\Program Files\\Darvena\\Darvena.exe", "C:\\Program Files\\Darvena\\~Darvena.exe"},
      {"C:\\a.exe", "C:\\~a.exe"},
      {"Darvena.exe", "~Darvena.exe"},
      {"C:\\Dir\\", "C:\\~Dir\\"},  // the search starts before the last character
      {"", "~"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TildeName(c.Path), c.Tilde) << c.Path;
}

// Adds nothing to TRoutineTest: each test gets a fresh temporary machine, an elevated process and
// scripted message boxes whose transcript it can inspect.
class InstallRoutinesTest : public TRoutineTest {};

// FolderSize returns -1 for an empty or missing path and 0 for an empty folder; a trailing
// backslash makes no difference to the result.
TEST_F(InstallRoutinesTest, FolderSizeSumsEveryFileBelowTheFolderInKiB) {
  EXPECT_EQ(FolderSize(""), -1);
  EXPECT_EQ(FolderSize("C:\\Missing"), -1);
  std::filesystem::create_directories(Machine.DriveC() / "Empty");
  EXPECT_EQ(FolderSize("C:\\Empty\\"), 0);

  const std::filesystem::path root = Machine.DriveC() / "Sized";
  WriteFileBytes(root / "a.bin", std::string(1000, 'a'));
  WriteFileBytes(root / ".hidden", std::string(1500, 'h'));
  WriteFileBytes(root / "sub" / "b.bin", std::string(2048, 'b'));
  WriteFileBytes(root / "sub" / "deeper" / "c.bin", std::string(1023, 'c'));
  // Files whose names start with a dot and files in nested subfolders are all counted, while an
  // empty subfolder adds nothing.
  std::filesystem::create_directories(root / "sub" / "empty");
  // 1000 + 1500 + 2048 + 1023 = 5571 bytes: 5 KiB, rounded down.
  EXPECT_EQ(FolderSize("C:\\Sized"), 5);
  EXPECT_EQ(FolderSize("C:\\Sized\\"), 5);
  EXPECT_EQ(FolderSize("C:\\Sized\\sub"), 2);  // 3071 bytes
}

// The sum must be kept in 64 bits: (5368709632 + 600) / 1024 rounds down to 5242880 KiB, far above
// what 32 bits of bytes can hold.
TEST_F(InstallRoutinesTest, FolderSizeCountsPastFourGiB) {
  const std::filesystem::path big = Machine.DriveC() / "Big" / "image.bin";
  WriteFileBytes(big, "");
  // A sparse file of 5 GiB and 512 bytes costs no disk space.
  const int64_t size = (int64_t{5} << 30) + 512;
  // truncate extends the empty file to the full size without writing any data.
  ASSERT_EQ(truncate(big.c_str(), size), 0);
  WriteFileBytes(Machine.DriveC() / "Big" / "small.bin", std::string(600, 's'));
  EXPECT_EQ(FolderSize("C:\\Big"), (size + 600) / 1024);

  // EstimatedSizeValue passes a value that fits in int32 through unchanged and caps a larger one,
  // such as 1 << 40, at the int32 maximum.
  EXPECT_EQ(EstimatedSizeValue(5 * 1024 * 1024), 5 * 1024 * 1024);
  EXPECT_EQ(EstimatedSizeValue(int64_t{1} << 40), std::numeric_limits<int32_t>::max());
}

// CreateShortcut runs between CoInitialize and CoUninitialize. The link's working directory is the
// target's folder with a trailing backslash, and its icon is the target itself at index 0.
TEST_F(InstallRoutinesTest, AShortcutHoldsEveryFieldAndAFailedSaveIsSilent) {
  ASSERT_TRUE(platform::SUCCEEDED(platform::CoInitialize()));
  std::filesystem::create_directories(Machine.DriveC() / "Links");
  CreateShortcut("C:\\Apps\\Darvena\\Darvena.exe", "C:\\Links\\Darvena.lnk", "Tessarel");
  const std::optional<platform::TShellLinkData> link =
      platform::DecodeShellLink(ReadFileBytes(Machine.DriveC() / "Links" / "Darvena.lnk"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Path, "C:\\Apps\\Darvena\\Darvena.exe");
  EXPECT_EQ(link->WorkingDirectory, "C:\\Apps\\Darvena\\");
  EXPECT_EQ(link->Description, "Tessarel");
  EXPECT_EQ(link->Arguments, "");
  EXPECT_EQ(link->ShowCommand, 5);
  EXPECT_EQ(link->IconLocation, "C:\\Apps\\Darvena\\Darvena.exe");
  EXPECT_EQ(link->IconIndex, 0);

  // Saving into a folder that does not exist creates no folder and shows no message box.
  CreateShortcut("C:\\Apps\\Darvena\\Darvena.exe", "C:\\NoSuchFolder\\Darvena.lnk", "Tessarel");
  EXPECT_FALSE(std::filesystem::exists(Machine.DriveC() / "NoSuchFolder"));
  EXPECT_TRUE(Boxes.Boxes().empty());
  platform::CoUninitialize();
}

// InstallFile with a payload that cannot be found writes nothing and leaves an existing file as it
// was. It shows one box per file, naming the full target path.
TEST_F(InstallRoutinesTest, APayloadTheProgramDoesNotCarryWritesNothing) {
  // This test program carries no resources at all.
  std::filesystem::create_directories(Machine.DriveC() / "Target");
  InstallFile("DARVENA", "exe", "C:\\Target\\Darvena.exe");
  WriteFileBytes(Machine.DriveC() / "Target" / "riched32.dll", "installed before");
  InstallFile("RICHED32", "dll", "C:\\Target\\riched32.dll");

  EXPECT_FALSE(std::filesystem::exists(Machine.DriveC() / "Target" / "Darvena.exe"));
  EXPECT_EQ(ReadFileBytes(Machine.DriveC() / "Target" / "riched32.dll"), "installed before");
  // Exactly one entry remains, the riched32.dll written beforehand, so no partial or temporary
  // file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Machine.DriveC() / "Target"),
                          std::filesystem::directory_iterator()),
            1);
  const auto boxes = Boxes.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "Can't install file C:\\Target\\Darvena.exe");
  EXPECT_EQ(boxes[0].Flags, 0x00200010u);
  EXPECT_EQ(boxes[1].Text, "Can't install file C:\\Target\\riched32.dll");
}

}  // namespace
}  // namespace setup::test

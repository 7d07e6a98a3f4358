/*
 * Exercises SHFileOperation's FO_DELETE on a temporary machine. Whole trees with read-only files
 * and folders, hidden entries and Windows-1251 names are removed, and symbolic links are removed
 * rather than followed. Lists naming a root, the Windows folder, the machine root, a missing item
 * or an unknown drive are refused with kDeInvalidFiles before anything in them is deleted. FO_COPY
 * is refused with kErrorInvalidParameter. Toggling the process elevation flag shows the rights
 * rule for Program Files.
 */
#include "platform/ShellFileOperation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/Machine.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ReadFileBytes;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;

namespace {

namespace fs = std::filesystem;

// "Дарвена" in Windows-1251 and in UTF-8.
const std::string kRus = "\xC4\xE0\xF0\xE2\xE5\xED\xE0";
// The host file system holds the name in this UTF-8 form, so fixtures are made with it while paths
// given to the API use the Windows-1251 form.
const std::string kRusUtf8 = "\xD0\x94\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBD\xD0\xB0";

// Defaults to silent deletion without confirmation and returns the raw result, so tests can
// compare 0, kDeInvalidFiles or an error code.
int Delete(const std::string& list, uint16_t flags = FOF_SILENT | FOF_NOCONFIRMATION) {
  TShFileOpStruct op;
  op.Func = FO_DELETE;
  op.From = list;
  op.Flags = flags;
  return SHFileOperation(op);
}

// Ends each name with one zero and the whole list with a second: {"a", "b"} gives "a\0b\0\0".
std::string List(std::initializer_list<std::string> names) {
  std::string list;
  for (const std::string& n : names)
    list += n + '\0';
  return list + '\0';
}

// Clears every write bit; a folder without them also blocks removing the entries inside it until
// its rights change.
void ReadOnly(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// A folder with subfolders, read-only and hidden files, and a read-only subfolder.
fs::path MakeTree(const fs::path& top) {
  WriteFileBytes(top / "a.txt", "a");
  WriteFileBytes(top / (kRusUtf8 + ".lnk"), "link");
  WriteFileBytes(top / ".hidden", "h");
  WriteFileBytes(top / "sub" / "deeper" / "b.txt", "b");
  WriteFileBytes(top / "locked" / "c.txt", "c");
  ReadOnly(top / "a.txt");
  ReadOnly(top / "sub" / "deeper" / "b.txt");
  ReadOnly(top / "locked" / "c.txt");
  // The folder is locked after its file is written, since no file could be created in it
  // afterwards.
  ReadOnly(top / "locked");
  fs::create_directories(top / "empty");
  return top;
}

}  // namespace

TEST(ShellFileOperation, DeletesFoldersAndFilesWithEverythingInThem) {
  TTempMachine m;
  const fs::path tree = MakeTree(m.DriveC() / "Users" / kRusUtf8);
  WriteFileBytes(m.DriveC() / "lone.txt", "x");
  ReadOnly(m.DriveC() / "lone.txt");
  WriteFileBytes(m.DriveC() / "keep.txt", "k");
  // The tree is rebuilt on each pass, so the extra undo and no-error flags are shown to leave the
  // result unchanged.
  for (uint16_t flags : {FOF_SILENT | FOF_NOCONFIRMATION,
                         FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI}) {
    MakeTree(m.DriveC() / "Other");
    // The lower-case path must match the folder created as Other.
    EXPECT_EQ(Delete(List({"c:\\other"}), flags), 0);
    EXPECT_FALSE(fs::exists(m.DriveC() / "Other"));
  }
  // One list mixes a Windows-1251 name, forward slashes and an upper-case name; the parent Users
  // and the unlisted keep.txt must survive.
  EXPECT_EQ(Delete(List({"C:\\Users\\" + kRus, "C:/LONE.TXT"})), 0);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_FALSE(fs::exists(m.DriveC() / "lone.txt"));
  EXPECT_TRUE(fs::exists(m.DriveC() / "Users"));
  EXPECT_TRUE(fs::exists(m.DriveC() / "keep.txt"));

  // A list without its final terminator still ends with the string.
  fs::create_directories(m.DriveC() / "Loose");
  // With no terminating zeros at all, the whole string is taken as the one name.
  EXPECT_EQ(Delete(std::string("C:\\Loose")), 0);
  EXPECT_FALSE(fs::exists(m.DriveC() / "Loose"));
}

TEST(ShellFileOperation, NeverFollowsSymbolicLinks) {
  TTempMachine m;
  const fs::path outside = m.Root() / "outside";
  WriteFileBytes(outside / "precious.txt", "keep me");
  const fs::path tree = m.DriveC() / "Tree";
  WriteFileBytes(tree / "own.txt", "own");
  // Every link points outside drive C or nowhere; deleting must remove the links themselves and
  // leave precious.txt as it was.
  fs::create_directory_symlink(outside, tree / "to-folder");
  fs::create_symlink(outside / "precious.txt", tree / "to-file");
  fs::create_symlink(m.Root() / "nowhere", tree / "dangling");
  fs::create_directory_symlink(outside, m.DriveC() / "LinkItem");

  EXPECT_EQ(Delete(List({"C:\\Tree", "C:\\LinkItem"})), 0);
  // symlink_status looks at the link itself, so a link that was left behind counts as existing
  // even when its target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(m.DriveC() / "LinkItem")));
  EXPECT_EQ(ReadFileBytes(outside / "precious.txt"), "keep me");
}

TEST(ShellFileOperation, RefusesRootsTheWindowsFolderAndBadListsBeforeTouchingAnything) {
  TTempMachine m;
  fs::create_directories(m.DriveC() / "Victim" / "inner");
  // The machine's own root folder in Windows form, also to be refused.
  const std::string machine = ToWindowsPath(m.Root());
  const struct {
    std::string List;
    int Result;
  } cases[] = {
      {List({"C:\\Victim", "C:\\"}), kDeInvalidFiles},
      {List({"C:\\Victim", "c:"}), kDeInvalidFiles},
      {List({"Z:\\", "C:\\Victim"}), kDeInvalidFiles},
      {List({"C:\\Victim", "C:\\Windows"}), kDeInvalidFiles},
      {List({"C:\\Victim", "c:\\WINDOWS\\"}), kDeInvalidFiles},
      {List({"C:\\Victim", "C:\\Victim\\..\\Windows"}), kDeInvalidFiles},
      {List({"C:\\Victim", machine}), kDeInvalidFiles},
      {List({"C:\\Victim", "C:\\No such folder"}), kDeInvalidFiles},
      {List({"C:\\Victim", "Q:\\Elsewhere"}), kDeInvalidFiles},
      {std::string(2, '\0'), kDeInvalidFiles},
      {std::string(), kDeInvalidFiles},
  };
  // Victim must survive every refused list, even when it comes first, so each list is checked as a
  // whole before the first deletion.
  for (const auto& c : cases) {
    EXPECT_EQ(Delete(c.List), c.Result) << c.List;
    EXPECT_TRUE(fs::exists(m.DriveC() / "Victim" / "inner")) << c.List;
  }
  EXPECT_TRUE(fs::exists(m.DriveC() / "Windows" / "System32"));

  TShFileOpStruct copy;
  copy.Func = FO_COPY;
  copy.From = List({"C:\\Victim"});
  copy.To = List({"C:\\Copy"});
  EXPECT_EQ(SHFileOperation(copy), static_cast<int>(kErrorInvalidParameter));
  EXPECT_FALSE(fs::exists(m.DriveC() / "Copy"));
}

TEST(ShellFileOperation, FollowsTheRightsRule) {
  TTempMachine m;
  // Elevated only while the fixture under Program Files is built.
  SetProcessElevated(true);
  ASSERT_TRUE(ForceDirectories("C:\\Program Files\\" + kRus + "\\sub"));
  ASSERT_TRUE(WriteWholeFile("C:\\Program Files\\" + kRus + "\\sub\\a.exe", "x"));
  fs::create_directories(m.DriveC() / "Mine");
  SetProcessElevated(false);
  // Unelevated, one entry under Program Files fails the whole list with kErrorAccessDenied, and
  // C:\\Mine, listed first, is kept as well.
  EXPECT_EQ(Delete(List({"C:\\Mine", "C:\\Program Files\\" + kRus})),
            static_cast<int>(kErrorAccessDenied));
  EXPECT_TRUE(fs::exists(m.DriveC() / "Mine"));
  EXPECT_TRUE(fs::exists(m.DriveC() / "Program Files" / kRusUtf8 / "sub" / "a.exe"));
  SetProcessElevated(true);
  EXPECT_EQ(Delete(List({"C:\\Mine", "C:\\Program Files\\" + kRus})), 0);
  EXPECT_FALSE(fs::exists(m.DriveC() / "Program Files" / kRusUtf8));
  // Only the named subfolder goes; Program Files itself stays.
  EXPECT_TRUE(fs::exists(m.DriveC() / "Program Files"));
  SetProcessElevated(false);
}

// What cannot be deleted stays and is reported; what can is deleted. Entries of
// /proc cannot be deleted, even by the superuser.
TEST(ShellFileOperation, ReportsWhatItCannotDelete) {
  TTempMachine m;
  if (!fs::exists("/proc/self/fdinfo")) GTEST_SKIP() << "no /proc file system";
  fs::create_directories(m.DriveC() / "Gone" / "sub");
  // Z:\\proc\\self\\fdinfo names the host's /proc entry. The result is nonzero for it, yet
  // C:\\Gone in the same list is still deleted.
  EXPECT_NE(Delete(List({"C:\\Gone", "Z:\\proc\\self\\fdinfo"})), 0);
  EXPECT_FALSE(fs::exists(m.DriveC() / "Gone"));
  EXPECT_TRUE(fs::exists("/proc/self/fdinfo"));
}

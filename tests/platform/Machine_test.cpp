/*
 * Tests the emulated machine. They cover provisioning of the drive_c folder layout, including six
 * processes provisioning at once, and the copying of command tools into System32, where a tool is
 * replaced only by a newer file. They also cover mapping between Windows paths in Windows-1251 and
 * POSIX paths, and that MachineRoot stays fixed for a relative machine folder. Each test runs
 * against its own TTempMachine, whose Root holds drive_c.
 */
#include "platform/Machine.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ProgramFolder;
using darvena::test::ReadFileBytes;
using darvena::test::RunProgram;
using darvena::test::TProgramRun;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// stat follows symbolic links, so a link to a folder also counts as a folder.
bool IsDir(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TEST(Machine, ProvisionMakesTheLayout) {
  TTempMachine m;
  ProvisionMachine();
  const std::string user = AnsiToUtf8(MachineUserName());
  const fs::path c = m.DriveC();
  for (const fs::path& folder :
       {c / "Program Files", c / "Program Files (x86)",
        c / "ProgramData/Microsoft/Windows/Start Menu/Programs/Startup", c / "Users/Public/Desktop",
        c / "Windows/System32", c / "Users" / user / "Desktop", c / "Users" / user / "Documents",
        c / "Users" / user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup",
        c / "Users" / user / "AppData/Local/Temp"})
    EXPECT_TRUE(IsDir(folder)) << folder;
}

// Six forked children provision and copy tools into one machine at the same time; each must exit
// 0.
TEST(Machine, ConcurrentProvisioningSucceedsEverywhere) {
  TTempMachine m;
  const fs::path tools = m.Root() / "tools";
  WriteFileBytes(tools / "cmd.exe", "#!/bin/sh\necho cmd\n");
  WriteFileBytes(tools / "reg", "#!/bin/sh\necho reg\n");
  constexpr int kChildren = 6;
  pid_t children[kChildren];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 0;
      try {
        ProvisionMachine();
        CopySystemTools(tools);
        // Exit code 2 means the layout was missing after provisioning, and 1 (below) means an
        // exception; _exit keeps the child from running gtest's teardown.
        if (!DirectoryExists("C:\\Windows\\System32") || !DirectoryExists(UserProfileFolder()))
          code = 2;
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  const fs::path system32 = m.DriveC() / "Windows" / "System32";
  // symlink_status does not follow links, so only a real copied file passes, not a link into
  // tools.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(system32 / "cmd.exe")));
  EXPECT_EQ(ReadFileBytes(system32 / "cmd.exe"), "#!/bin/sh\necho cmd\n");
  // A tool named reg in the source folder lands as reg.exe.
  EXPECT_EQ(ReadFileBytes(system32 / "reg.exe"), "#!/bin/sh\necho reg\n");
  // Exactly two entries: the concurrent copies left no temporary files behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(system32), fs::directory_iterator()), 2);
  // Nothing but the layout and its stamp is left at the top.
  for (const auto& e : fs::directory_iterator(m.Root()))
    EXPECT_TRUE(e.path().filename() == "drive_c" || e.path().filename() == "tools" ||
                e.path().filename().string().rfind(".provisioned-", 0) == 0)
        << e.path();
}

TEST(Machine, SystemToolsAreCopiedAndRefreshedOnlyByNewerOnes) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path system32 = m.DriveC() / "Windows" / "System32";
  // Moves a file's modification time hoursAgo hours into the past, since a tool is replaced only
  // by a newer one.
  const auto age = [](const fs::path& file, int hoursAgo) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  };
  // A machine of the older layout held symbolic links into a build folder (and
  // none of the copies this test program put there as it provisioned the machine).
  const fs::path old = m.Root() / "old";
  WriteFileBytes(old / "cmd.exe", "old cmd");
  fs::remove(system32 / "cmd.exe");
  fs::remove(system32 / "reg.exe");
  // Rebuilds the older layout: cmd.exe is a link into another folder and reg.exe is absent.
  fs::create_symlink(old / "cmd.exe", system32 / "cmd.exe");

  const fs::path build = m.Root() / "build";
  WriteFileBytes(build / "cmd.exe", "cmd 2");
  WriteFileBytes(build / "reg", "reg 2");
  // The build tools are 2 hours old; they still replace the link and fill the missing reg.exe.
  age(build / "cmd.exe", 2);
  age(build / "reg", 2);
  CopySystemTools(build);
  // Deleting both source folders proves that System32 now holds copies, not links.
  fs::remove_all(build);
  fs::remove_all(old);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(system32 / "cmd.exe")));
  EXPECT_EQ(ReadFileBytes(system32 / "cmd.exe"), "cmd 2");
  EXPECT_EQ(ReadFileBytes(system32 / "reg.exe"), "reg 2");
  EXPECT_EQ(access((system32 / "cmd.exe").c_str(), X_OK), 0);
  // The same file is found under a Windows path in other letter case.
  EXPECT_TRUE(FileExists("C:\\WINDOWS\\system32\\CMD.EXE"));

  // An older cmd.exe does not replace the copy; a newer one does, and a folder
  // without reg leaves the machine's reg.exe alone. An installed product keeps
  // its tools in ../lib/darvena beside its program folder.
  const fs::path older = m.Root() / "older";
  WriteFileBytes(older / "cmd.exe", "cmd 1");
  // At 5 hours old this cmd.exe is older than the 2-hour copy, so the copy stays as "cmd 2".
  age(older / "cmd.exe", 5);
  CopySystemTools(older);
  EXPECT_EQ(ReadFileBytes(system32 / "cmd.exe"), "cmd 2");
  const fs::path installed = m.Root() / "product";
  // Written just now, so newer than the copy; it is found in lib/darvena beside bin and replaces
  // cmd.exe, while reg.exe stays "reg 2" because no reg is there.
  WriteFileBytes(installed / "lib" / "darvena" / "cmd.exe", "cmd 3");
  fs::create_directories(installed / "bin");
  CopySystemTools(installed / "bin");
  EXPECT_EQ(ReadFileBytes(system32 / "cmd.exe"), "cmd 3");
  EXPECT_EQ(ReadFileBytes(system32 / "reg.exe"), "reg 2");
  // A folder without tools (a viewer installed alone) keeps the copies.
  CopySystemTools(m.Root() / "product" / "bin");
  EXPECT_EQ(ReadFileBytes(system32 / "cmd.exe"), "cmd 3");

  // No leftovers of the replacements.
  EXPECT_EQ(std::distance(fs::directory_iterator(system32), fs::directory_iterator()), 2);
}

// The machine's command interpreter belongs to the machine: it keeps working when
// the folder of the program that provisioned it is gone.
TEST(Machine, CommandInterpreterOutlivesTheFolderThatProvisionedIt) {
  TTempMachine m;
  const fs::path elsewhere = m.Root() / "moved build";
  fs::create_directories(elsewhere);
  // Copies the real tools into a folder whose name holds a space.
  for (const char* tool : {"cmd.exe", "reg"})
    fs::copy_file(ProgramFolder() / tool, elsewhere / tool);
  // reg provisions the machine from its own folder.
  const TProgramRun query = RunProgram(
      elsewhere / "reg",
      {"query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion", "/v", "ProgramFilesDir"});
  ASSERT_EQ(query.Code, 0) << query.Output << query.Errors;
  // With their source folder gone, the System32 copies must still run below.
  fs::remove_all(elsewhere);

  const fs::path system32 = m.DriveC() / "Windows" / "System32";
  const TProgramRun ver = RunProgram(system32 / "cmd.exe", {"/c", "ver"});
  EXPECT_EQ(ver.Code, 0) << ver.Errors;
  EXPECT_NE(ver.Output.find("Microsoft Windows [Version 10."), std::string::npos) << ver.Output;
  const TProgramRun reg = RunProgram(system32 / "reg.exe", {"query", "HKCU\\Software"});
  EXPECT_EQ(reg.Code, 0) << reg.Output << reg.Errors;
}

// Windows paths are resolved against the current folder C:\Docs. Drive letters and existing names
// match in any case, including Cyrillic names after conversion to Windows-1251. Parts that do not
// exist keep their case (New\Sub\x.TXT), and .. above the root stays at the root. Z: maps to the
// POSIX root, while other drives and \\server shares give nullopt.
TEST(Machine, ToPosixPathTable) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path c = m.DriveC();
  WriteFileBytes(c / "Docs" / "notes.txt", "x");
  WriteFileBytes(c / "Документы" / "Файл.txt", "x");
  ASSERT_TRUE(SetCurrentDirectory("C:\\Docs"));

  struct TCase {
    std::string win;  // UTF-8 here, converted to Windows-1251
    std::optional<fs::path> posix;
  } cases[] = {
      {"C:\\", c},
      {"c:/", c},
      {"C:", c / "Docs"},  // drive-relative: the current folder of drive C:
      {"C:\\DOCS\\NOTES.TXT", c / "Docs" / "notes.txt"},
      {"c:/docs/Notes.Txt", c / "Docs" / "notes.txt"},
      {"C:\\Docs\\\\notes.txt", c / "Docs" / "notes.txt"},
      {"C:\\Docs\\New\\Sub\\x.TXT", c / "Docs" / "New" / "Sub" / "x.TXT"},
      {"C:\\Docs\\..\\Docs\\.\\notes.txt", c / "Docs" / "notes.txt"},
      {"C:\\..\\..\\Docs", c / "Docs"},
      {"C:\\ДОКУМЕНТЫ\\файл.TXT", c / "Документы" / "Файл.txt"},
      {"C:\\документы\\новый.txt", c / "Документы" / "новый.txt"},
      {"Z:\\", fs::path("/")},
      {"z:/etc/../etc", fs::path("/etc")},
      {"D:\\file.txt", std::nullopt},
      {"q:", std::nullopt},
      {"\\\\server\\share\\a", std::nullopt},
      // Relative paths, against C:\Docs.
      {"NOTES.txt", c / "Docs" / "notes.txt"},
      {".\\notes.txt", c / "Docs" / "notes.txt"},
      {"..\\документы", c / "Документы"},
      {"C:notes.txt", c / "Docs" / "notes.txt"},
      {"\\Windows\\SYSTEM32", c / "Windows" / "System32"},
      {"", c / "Docs"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.win);
    // The table's UTF-8 text is converted to Windows-1251 before the call, as a program on the
    // machine would pass it.
    EXPECT_EQ(ToPosixPath(Utf8ToAnsi(t.win)), t.posix);
  }
}

// Paths under drive_c come back as C:, any other absolute path as Z: plus the POSIX path, and a
// relative one is taken against C:\Docs.
TEST(Machine, ToWindowsPathTable) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path c = m.DriveC();
  fs::create_directories(c / "Docs");
  ASSERT_TRUE(SetCurrentDirectory("C:\\Docs"));
  struct TCase {
    fs::path posix;
    std::string win;  // UTF-8 here
  } cases[] = {
      {c, "C:\\"},
      {c / "", "C:\\"},
      {c / "Docs" / "notes.txt", "C:\\Docs\\notes.txt"},
      {c / "Документы" / "Файл.txt", "C:\\Документы\\Файл.txt"},
      {c / "Docs" / ".." / "Windows", "C:\\Windows"},
      {"/", "Z:\\"},
      {"/etc/hostname", "Z:\\etc\\hostname"},
      {m.Root(), "Z:" + m.Root().string()},
      {"sub/a.txt", "C:\\Docs\\sub\\a.txt"},  // relative to the current folder
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.posix.string());
    std::string expected = Utf8ToAnsi(t.win);
    // Turns the slashes of "Z:" + Root into backslashes, the form ToWindowsPath returns.
    for (char& ch : expected)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(ToWindowsPath(t.posix), expected);
  }
  // Every POSIX path survives the round trip.
  EXPECT_EQ(ToPosixPath(ToWindowsPath("/usr/bin")), fs::path("/usr/bin"));
}

// A relative DARVENA_MACHINE is taken against the current folder (giving Root/rel), and
// MachineRoot still returns that path after the current folder changes.
TEST(Machine, ARelativeMachineFolderStaysPut) {
  TTempMachine m;
  fs::current_path(m.Root());
  setenv("DARVENA_MACHINE", "rel", 1);
  const fs::path root = MachineRoot();
  EXPECT_EQ(root, m.Root() / "rel");
  fs::create_directories(m.Root() / "elsewhere");
  fs::current_path(m.Root() / "elsewhere");
  EXPECT_EQ(MachineRoot(), root);
}

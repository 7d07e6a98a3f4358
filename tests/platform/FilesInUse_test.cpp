// Files in use: real programs of the machine (cmd.exe, the viewer with its
// riched32.dll), started from copies in C:\Program Files\Darvena, hold their files
// against deletion, renaming and writing exactly while they run.
#include "platform/FilesInUse.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"
#include "platform/WindowClasses.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;

const std::string kFolder = "C:\\Program Files\\Darvena\\";

template <typename TDone>
bool WaitFor(TDone done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class TFilesInUseTest : public testing::Test {
 protected:
  TFilesInUseTest() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::SetProcessElevated(true);  // installing into Program Files takes it
    Folder = Machine.DriveC() / "Program Files" / "Darvena";
    fs::create_directories(Folder);
    fs::create_directories(Machine.DriveC() / "Work");
  }
  ~TFilesInUseTest() override { platform::SetProcessElevated(false); }

  // Copies a built file into the program folder, as setup installs it.
  void Install(const fs::path& built, const std::string& name) {
    fs::copy_file(built, Folder / name, fs::copy_options::overwrite_existing);
  }

  // Starts the installed cmd.exe on a batch file that waits seconds + 1 pings.
  platform::TProcess StartCmd(int seconds) {
    Install(CMD_EXE, "cmd.exe");
    WriteFileBytes(Machine.DriveC() / "Work" / "wait.bat",
                   "ping 127.0.0.1 -n " + std::to_string(seconds + 1) + " > nul\r\n");
    return Start("\"" + kFolder + "cmd.exe\" /c C:\\Work\\wait.bat", kFolder + "cmd.exe");
  }

  // Starts the installed viewer with its riched32.dll and waits for its window.
  platform::TProcess StartViewer() {
    Install(DARVENA_EXE, "Darvena.exe");
    Install(RICHED32_DLL, "riched32.dll");
    platform::TProcess viewer = Start("\"" + kFolder + "Darvena.exe\"", kFolder + "riched32.dll");
    EXPECT_TRUE(WaitFor([] { return platform::FindWindow("TMainForm") != platform::HWND{}; }));
    return viewer;
  }

  // Starts a command line and waits until the program holds heldFile.
  static platform::TProcess Start(const std::string& commandLine, const std::string& heldFile) {
    platform::TStartupInfo startup;
    startup.CurrentDirectory = "C:\\Work";
    platform::TProcess process;
    EXPECT_TRUE(platform::CreateProcess(commandLine, startup, process));
    EXPECT_TRUE(WaitFor([&] { return platform::FileInUse(heldFile); })) << heldFile;
    return process;
  }

  TTempMachine Machine;
  darvena::test::TScriptedMessageBoxes Boxes;
  fs::path Folder;
};

// Every way of changing File, with the error it meets while a program holds it.
void ExpectRefused(const std::string& file) {
  const std::string other = "C:\\Work\\other.bin";
  ASSERT_TRUE(platform::WriteWholeFile(other, "other"));
  const std::string before = platform::ReadWholeFile(file);
  const struct {
    const char* what;
    platform::TWinResult result;
    uint32_t error;
  } cases[] = {
      {"delete", platform::DeleteFile(file), platform::kErrorAccessDenied},
      {"rename", platform::MoveFile(file, file + ".old"), platform::kErrorAccessDenied},
      {"rename over", platform::MoveFile(other, file, true), platform::kErrorAccessDenied},
      {"write", platform::WriteWholeFile(file, "new"), platform::kErrorSharingViolation},
      {"copy onto", platform::CopyFile(other, file, false), platform::kErrorSharingViolation},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result) << c.what << " " << file;
    EXPECT_EQ(c.result.Error, c.error) << c.what << " " << file;
  }
  for (platform::TOpenMode mode :
       {platform::TOpenMode::CreateAlways, platform::TOpenMode::OpenAppend}) {
    uint32_t error = 0;
    EXPECT_EQ(platform::OpenFileDescriptor(file, mode, &error), -1) << file;
    EXPECT_EQ(error, platform::kErrorSharingViolation) << file;
  }
  // Reading goes on, and nothing was changed or left behind.
  uint32_t error = 0;
  const int fd = platform::OpenFileDescriptor(file, platform::TOpenMode::Read, &error);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(platform::ReadWholeFile(file), before);
  EXPECT_TRUE(platform::FileExists(other));
  EXPECT_FALSE(platform::FileExists(file + ".old"));
}

// The file can be changed in every way again; it is gone at the end.
void ExpectAllowed(const std::string& file) {
  EXPECT_FALSE(platform::FileInUse(file));
  uint32_t error = 0;
  const int fd = platform::OpenFileDescriptor(file, platform::TOpenMode::OpenAppend, &error);
  EXPECT_GE(fd, 0) << error;
  if (fd >= 0) close(fd);
  EXPECT_TRUE(platform::WriteWholeFile(file, "new"));
  EXPECT_TRUE(platform::MoveFile(file, file + ".old"));
  EXPECT_TRUE(platform::CopyFile(file + ".old", file, false));
  EXPECT_TRUE(platform::DeleteFile(file + ".old"));
  EXPECT_TRUE(platform::DeleteFile(file));
}

TEST_F(TFilesInUseTest, ARunningProgramFileIsHeldUntilTheProgramEnds) {
  platform::TProcess cmd = StartCmd(5);
  const std::string exe = kFolder + "cmd.exe";
  ExpectRefused(exe);
  // The same file by other names: another spelling, the Z: drive, a hard link.
  EXPECT_TRUE(platform::FileInUse("c:\\PROGRAM FILES\\darvena\\CMD.EXE"));
  EXPECT_TRUE(platform::FileInUse("Z:" + (Folder / "cmd.exe").string()));
  fs::create_hard_link(Folder / "cmd.exe", Machine.DriveC() / "Work" / "link.exe");
  EXPECT_EQ(platform::DeleteFile("C:\\Work\\link.exe").Error, platform::kErrorAccessDenied);
  // A copy with the same bytes is another file.
  ASSERT_TRUE(platform::CopyFile(exe, "C:\\Work\\copy.exe", false));
  EXPECT_FALSE(platform::FileInUse("C:\\Work\\copy.exe"));
  EXPECT_TRUE(platform::DeleteFile("C:\\Work\\copy.exe"));
  // cmd's own del reports the refusal.
  platform::TProcess del;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  platform::TStartupInfo startup;
  startup.StdError = pipeFds[1];
  ASSERT_TRUE(platform::CreateProcess("cmd.exe /c del \"" + exe + "\"", startup, del));
  close(pipeFds[1]);
  std::string errors;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    errors.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  del.Wait();
  EXPECT_NE(errors.find("Access is denied."), std::string::npos) << errors;
  EXPECT_TRUE(platform::FileExists(exe));

  ASSERT_TRUE(cmd.Wait(20000));
  EXPECT_EQ(cmd.ExitCode(), 0u);
  ExpectAllowed(exe);
}

TEST_F(TFilesInUseTest, AKilledProgramLetsGoOfItsFile) {
  platform::TProcess cmd = StartCmd(29);
  const std::string exe = kFolder + "cmd.exe";
  EXPECT_EQ(platform::DeleteFile(exe).Error, platform::kErrorAccessDenied);
  ASSERT_TRUE(cmd.Terminate(1));  // kill -9: the program cannot let go itself
  ASSERT_TRUE(cmd.Wait(20000));
  ExpectAllowed(exe);
  // Its record is a leftover now; the next program of the machine clears it away.
  platform::HoldProgramFiles();
  int records = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(Machine.Root() / "inuse"))
    records += e.path().filename().string().starts_with(std::to_string(getpid()) + "-") ? 0 : 1;
  EXPECT_EQ(records, 0);
}

TEST_F(TFilesInUseTest, TheViewerHoldsItsFileAndTheLibraryItLoaded) {
  // Started twice: ended by its window's quit message, then killed.
  for (const bool kill : {false, true}) {
    platform::TProcess viewer = StartViewer();
    ExpectRefused(kFolder + "Darvena.exe");
    ExpectRefused(kFolder + "riched32.dll");
    if (kill) {
      ASSERT_TRUE(viewer.Terminate(1));
    } else {
      ASSERT_TRUE(
          platform::PostMessage(platform::FindWindow("TMainForm"), platform::WM_QUIT, 0, 0));
    }
    ASSERT_TRUE(viewer.Wait(20000)) << kill;
    if (!kill) {
      EXPECT_EQ(viewer.ExitCode(), 0u);
    }
    ExpectAllowed(kFolder + "Darvena.exe");
    ExpectAllowed(kFolder + "riched32.dll");
  }
}

TEST_F(TFilesInUseTest, DeletingATreeSparesTheFilesInUseAndDeletesTheRest) {
  platform::TProcess cmd = StartCmd(29);
  WriteFileBytes(Folder / "readme.txt", "text");
  WriteFileBytes(Folder / "Docs" / "help.txt", "help");
  const platform::TWinResult r = platform::DeleteTree("C:\\Program Files\\Darvena");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.Error, platform::kErrorAccessDenied);
  EXPECT_TRUE(fs::exists(Folder / "cmd.exe"));
  EXPECT_FALSE(fs::exists(Folder / "readme.txt"));
  EXPECT_FALSE(fs::exists(Folder / "Docs"));

  ASSERT_TRUE(cmd.Terminate(1));
  ASSERT_TRUE(cmd.Wait(20000));
  EXPECT_TRUE(platform::DeleteTree("C:\\Program Files\\Darvena"));
  EXPECT_FALSE(fs::exists(Folder));
}

TEST_F(TFilesInUseTest, AProgramHoldsItsOwnFileOnceHoweverOftenItAsks) {
  platform::HoldProgramFiles();
  platform::HoldProgramFiles();
  EXPECT_TRUE(platform::FileInUse(platform::GetModuleFileName()));
  int mine = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(Machine.Root() / "inuse"))
    mine += e.path().filename().string().starts_with(std::to_string(getpid()) + "-") ? 1 : 0;
  EXPECT_EQ(mine, 1);

  // A machine that cannot keep the record does not stop the program.
  const fs::path blocked = Machine.Root() / "blocked";
  WriteFileBytes(blocked, "a file where the machine's folder should be");
  setenv("DARVENA_MACHINE", blocked.c_str(), 1);
  EXPECT_NO_THROW(platform::HoldProgramFiles());
  setenv("DARVENA_MACHINE", Machine.Root().c_str(), 1);
}

}  // namespace

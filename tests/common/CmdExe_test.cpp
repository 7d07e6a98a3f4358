// cmd.exe, the machine's command interpreter, run as the programs run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/Process.h"
#include "tests/support/TempMachine.h"

namespace fs = std::filesystem;

namespace {

// Code stays -1 when the process could not be started or waited for; Out and Err hold the raw
// bytes exactly as read, so tests compare CRLF line ends and trailing blanks byte for byte.
struct TRun {
  int Code = -1;
  std::string Out;  // OEM bytes, as the interpreter writes them to a pipe
  std::string Err;
};

// Reads until read returns end of file or an error, then closes the descriptor, so it returns only
// once every write end of the pipe is closed.
std::string Drain(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

// Runs a Windows command line (Windows-1251) with its output on pipes.
TRun RunProgram(const std::string& commandLine) {
  int out[2], err[2];
  // When a pipe cannot be made, the caller gets a default TRun, whose Code of -1 fails any
  // exit-code check.
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  platform::TStartupInfo startup;
  startup.StdOutput = out[1];
  startup.StdError = err[1];
  platform::TProcess process;
  const bool started = static_cast<bool>(platform::CreateProcess(commandLine, startup, process));
  // The parent's copies of the write ends must be closed here; otherwise Drain would never see end
  // of file, even after the child has exited.
  close(out[1]);
  close(err[1]);
  TRun r;
  r.Out = Drain(out[0]);
  r.Err = Drain(err[0]);
  // The exit code is read only after a successful wait, so a process that never started keeps Code
  // at -1.
  if (started && process.Wait()) r.Code = static_cast<int>(process.ExitCode());
  return r;
}

// Names the interpreter by its full path and passes /c, so each test line runs as one command and
// the interpreter then exits with that command's code.
TRun Cmd(const std::string& line) {
  return RunProgram("C:\\Windows\\System32\\cmd.exe /c " + line);
}

TEST(CmdExe, CommandLinesWithOperatorsAndRedirections) {
  darvena::test::TTempMachine machine;
  // Each case gives a command line, the exact stdout bytes and the exit code. The blank before "&"
  // in "echo first & nosuchcommand" is printed, giving "first \r\n". 9009 & 0xFF is 49, the low
  // byte of 0x2331, which is all a POSIX status keeps.
  const struct {
    const char* line;
    const char* out;
    int code;
  } cases[] = {
      {"ver", "\r\nMicrosoft Windows [Version 10.0.19045.3693]\r\n", 0},
      {"echo one&& echo two", "one\r\ntwo\r\n", 0},
      {"echo kept > nul && echo after", "after\r\n", 0},
      {"nosuchcommand || echo failed", "failed\r\n", 0},
      // 9009, as far as a POSIX exit status can tell it.
      {"nosuchcommand && echo never", "", 9009 & 0xFF},
      {"echo first & nosuchcommand", "first \r\n", 9009 & 0xFF},
      {"echo.", "\r\n", 0},
      {"echo \"a  b\"  c", "\"a  b\"  c\r\n", 0},
      {"echo", "ECHO is on.\r\n", 0},
      {"@echo hidden at", "hidden at\r\n", 0},
      {"ECHO Upper", "Upper\r\n", 0},
      {"echo 100%% ^& more", "100%% & more\r\n", 0},
      {"ping 192.0.2.1 -n 1 > nul || echo unreachable", "unreachable\r\n", 0},
      {"ping nosuch.host -n 1 > nul || ping ::1 -n 1 > nul && echo loopback", "loopback\r\n", 0},
      {"exit 3", "", 3},
      {"echo a | echo b", "", 255},
  };
  // SCOPED_TRACE labels any failure with the command line being checked, so one bad case does not
  // hide the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TRun r = Cmd(c.line);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Code, c.code);
  }
  // The error for an unknown command goes to stderr only; the cases above show that its stdout is
  // empty.
  EXPECT_EQ(Cmd("nosuchcommand").Err,
            "'nosuchcommand' is not recognized as an internal or external command,\r\n"
            "operable program or batch file.\r\n");
}

TEST(CmdExe, RedirectionWritesOemFilesRelativeToTheCurrentFolder) {
  darvena::test::TTempMachine machine;
  ASSERT_TRUE(platform::CreateDirectory("C:\\work"));
  ASSERT_TRUE(platform::SetCurrentDirectory("C:\\work"));
  // Utf8ToAnsi gives Windows-1251 bytes for the command line, while the file receives them
  // converted to OEM, as the check below expects.
  const std::string word = platform::Utf8ToAnsi("Ёжик");
  EXPECT_EQ(Cmd("echo " + word + "> out.txt").Code, 0);
  EXPECT_EQ(Cmd("echo second>>out.txt").Code, 0);
  EXPECT_EQ(darvena::test::ReadFileBytes(machine.DriveC() / "work" / "out.txt"),
            platform::ConvertToOem(word) + "\r\nsecond\r\n");
  // A redirection into a folder that does not exist fails with code 1 and a message on stderr.
  const TRun bad = Cmd("echo x > C:\\missing\\out.txt");
  EXPECT_EQ(bad.Code, 1);
  EXPECT_EQ(bad.Err, "The system cannot find the path specified.\r\n");
  EXPECT_EQ(Cmd("echo x >").Code, 1);
  // cd with no argument prints the folder the child started in, showing that SetCurrentDirectory
  // above carries into each child process.
  EXPECT_EQ(Cmd("cd").Out, "C:\\work\r\n");
}

TEST(CmdExe, DelAndRdWithQuotedBareAndRelativePaths) {
  darvena::test::TTempMachine machine;
  const fs::path dir = machine.DriveC() / "My Apps" / "App";
  darvena::test::WriteFileBytes(dir / "a.txt", "a");
  darvena::test::WriteFileBytes(dir / "b.txt", "b");
  darvena::test::WriteFileBytes(machine.DriveC() / "bare.txt", "c");
  // Relative names such as App\b.txt resolve against C:\My Apps from here on.
  ASSERT_TRUE(platform::SetCurrentDirectory("C:\\My Apps"));

  EXPECT_EQ(Cmd("del \"C:\\My Apps\\App\\a.txt\"").Code, 0);
  EXPECT_EQ(Cmd("del App\\b.txt").Code, 0);
  EXPECT_EQ(Cmd("del C:\\bare.txt").Code, 0);
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_FALSE(fs::exists(dir / "b.txt"));
  EXPECT_FALSE(fs::exists(machine.DriveC() / "bare.txt"));
  // The message names the full path, built from the current folder and the relative name.
  EXPECT_EQ(Cmd("del App\\gone.txt").Err, "Could Not Find C:\\My Apps\\App\\gone.txt\r\n");

  darvena::test::WriteFileBytes(dir / "sub" / "keep.txt", "k");
  // Without /s, rd refuses a folder that still has contents and leaves them in place.
  const TRun notEmpty = Cmd("rd \"C:\\My Apps\\App\"");
  EXPECT_EQ(notEmpty.Code, 1);
  EXPECT_EQ(notEmpty.Err, "The directory is not empty.\r\n");
  EXPECT_TRUE(fs::exists(dir / "sub" / "keep.txt"));
  EXPECT_EQ(Cmd("rd App\\missing").Err, "The system cannot find the file specified.\r\n");
  fs::remove_all(dir / "sub");
  // a.txt and b.txt were deleted above and sub is now gone, so App is empty and rd succeeds.
  EXPECT_EQ(Cmd("rd \"C:\\My Apps\\App\"").Code, 0);
  EXPECT_FALSE(fs::exists(dir));
}

TEST(CmdExe, DelWithWildcardsFoldersAndReadOnlyFiles) {
  darvena::test::TTempMachine machine;
  const fs::path dir = machine.DriveC() / "docs";
  for (const char* f : {"a.txt", "B.TXT", "c.rtf"})
    darvena::test::WriteFileBytes(dir / f, "x");
  darvena::test::WriteFileBytes(dir / "sub" / "d.txt", "x");
  // The pattern matches B.TXT as well, so name matching ignores case; the subfolder's file is
  // left.
  EXPECT_EQ(Cmd("del C:\\docs\\*.txt").Code, 0);
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_FALSE(fs::exists(dir / "B.TXT"));
  EXPECT_TRUE(fs::exists(dir / "c.rtf"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "d.txt"));  // no switch for subfolders

  darvena::test::WriteFileBytes(dir / "ro.txt", "x");
  // Taking away the owner's write permission makes the file read-only, which plain del refuses and
  // del /f removes.
  fs::permissions(dir / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(Cmd("del C:\\docs\\ro.txt").Err, "C:\\docs\\ro.txt\r\nAccess is denied.\r\n");
  EXPECT_EQ(Cmd("del /f C:\\docs\\ro.txt").Code, 0);
  EXPECT_FALSE(fs::exists(dir / "ro.txt"));

  // A folder's files go with /q; without it the question is asked, and refused
  // when nobody answers.
  const TRun asked = Cmd("del C:\\docs < nul");
  // The interpreter prints the question, reads no answer from nul, prints a line end and deletes
  // nothing.
  EXPECT_EQ(asked.Out, "C:\\docs\\*, Are you sure (Y/N)? \r\n");
  EXPECT_EQ(asked.Err, "");
  EXPECT_TRUE(fs::exists(dir / "c.rtf"));
  // With /q the folder's own files go without a question, but its subfolder stays until rd /s /q.
  EXPECT_EQ(Cmd("del /q C:\\docs").Code, 0);
  EXPECT_FALSE(fs::exists(dir / "c.rtf"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "d.txt"));
  EXPECT_EQ(Cmd("rd /s /q C:\\docs").Code, 0);
  EXPECT_FALSE(fs::exists(dir));
}

// Even a plain file under Program Files stays, because this process lacks the rights to delete it.
TEST(CmdExe, ProtectedFoldersRefuseAProcessWithoutRights) {
  darvena::test::TTempMachine machine;
  darvena::test::WriteFileBytes(machine.DriveC() / "Program Files" / "App" / "a.txt", "a");
  const TRun r = Cmd("del \"C:\\Program Files\\App\\a.txt\"");
  EXPECT_EQ(r.Err, "C:\\Program Files\\App\\a.txt\r\nAccess is denied.\r\n");
  EXPECT_TRUE(fs::exists(machine.DriveC() / "Program Files" / "App" / "a.txt"));
}

TEST(CmdExe, PingAnswersLoopbackHostsAfterWaiting) {
  darvena::test::TTempMachine machine;
  const auto start = std::chrono::steady_clock::now();
  const TRun r = Cmd("ping 127.0.0.1 -n 3");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.Code, 0);
  // 44 is the length of the expected prefix: 2 for the leading CRLF, 40 for the "Pinging ...
  // data:" text and 2 for its CRLF.
  EXPECT_EQ(r.Out.substr(0, 44), "\r\nPinging 127.0.0.1 with 32 bytes of data:\r\n");
  size_t replies = 0;
  // Starting the next search one byte past each match counts every reply line once.
  for (size_t p = 0; (p = r.Out.find("Reply from 127.0.0.1: bytes=32", p)) != std::string::npos;
       ++p)
    ++replies;
  EXPECT_EQ(replies, 3u);
  // Three echoes lie two seconds apart in all.
  EXPECT_GE(waited, std::chrono::milliseconds(1900));

  EXPECT_NE(Cmd("ping ::1 -n 1").Out.find("Reply from ::1: time<1ms"), std::string::npos);
  // A count of zero is rejected with exit code 1.
  EXPECT_EQ(Cmd("ping 127.0.0.1 -n 0").Code, 1);
  EXPECT_EQ(Cmd("ping example.org -n 1").Out,
            "Ping request could not find host example.org. Please check the name and try "
            "again.\r\n");
}

// The uninstaller's kind of batch file: OEM text, a delay, deletes, a folder removal
// and finally itself, by its bare name from the current folder.
std::string WriteRemovalBatch(const std::string& folder, const std::string& batchFile) {
  // Returns an empty string when any file or the batch file cannot be written; callers assert that
  // it is non-empty.
  for (const char* f : {"Darvena.exe", "Uninstall.exe", "riched32.dll"})
    if (!platform::WriteWholeFile(folder + "\\" + f, "x")) return {};
  // Each branch pings a loopback address twice, about one second apart; the IPv6 ping runs only
  // when the IPv4 one fails.
  const std::string delay = "ping 127.0.0.1 -n 2 > nul || ping ::1 -n 2 > nul";
  std::string batch = "@echo off\r\n" + delay + "\r\n";
  for (const char* f : {"Darvena.exe", "Uninstall.exe", "riched32.dll"})
    batch += "del \"" + platform::ConvertToOem(folder + "\\" + f) + "\"\r\n";
  // The batch file deletes itself by its bare name, so it works only when the current folder holds
  // it; the callers set the current folder to Temp first.
  batch += delay + "\r\nrd \"" + platform::ConvertToOem(folder) + "\"\r\ndel vel_unin.cmd\r\n";
  return platform::WriteWholeFile(batchFile, batch) ? batch : std::string();
}

TEST(CmdExe, BatchFileRemovesFolderFilesFolderAndItself) {
  darvena::test::TTempMachine machine;
  // The Cyrillic folder name makes the delete and rd lines depend on the OEM conversion in
  // WriteRemovalBatch.
  const std::string folder = "C:\\" + platform::Utf8ToAnsi("Программа Дарвена");
  ASSERT_TRUE(platform::CreateDirectory(folder));
  const std::string temp = platform::GetEnvironmentVariable("Temp").value();
  ASSERT_FALSE(WriteRemovalBatch(folder, temp + "\\vel_unin.cmd").empty());

  ASSERT_TRUE(platform::SetCurrentDirectory(temp));
  const TRun r = Cmd("vel_unin.cmd");
  EXPECT_EQ(r.Code, 0);
  // "@echo off" on the first line keeps every command from being echoed, so stdout stays empty.
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  EXPECT_FALSE(platform::DirectoryExists(folder));
  EXPECT_FALSE(platform::FileExists(temp + "\\vel_unin.cmd"));
}

TEST(CmdExe, BatchFileOpenedByTheShellRunsOnItsOwn) {
  darvena::test::TTempMachine machine;
  const std::string folder = "C:\\App Folder";
  ASSERT_TRUE(platform::CreateDirectory(folder));
  const std::string temp = platform::GetEnvironmentVariable("Temp").value();
  ASSERT_FALSE(WriteRemovalBatch(folder, temp + "\\vel_unin.cmd").empty());
  ASSERT_TRUE(platform::SetCurrentDirectory(temp));
  // ShellExecute reports success with a value greater than 32.
  ASSERT_GT(platform::ShellExecute("open", "vel_unin.cmd", "", "", platform::kSwHide), 32);
  // The shell does not wait; the batch file takes about two seconds.
  for (int i = 0; i < 300 && platform::FileExists(temp + "\\vel_unin.cmd"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The polling above waits up to 300 × 50 ms, that is 15 seconds, for the batch file to delete
  // itself.
  EXPECT_FALSE(platform::FileExists(temp + "\\vel_unin.cmd"));
  EXPECT_FALSE(platform::DirectoryExists(folder));
}

// In outer.cmd, call returns, so "back" prints. The bare "run x y" hands over and never returns,
// so "not back" is never printed and %0 is "run", as typed.
TEST(CmdExe, BatchFileEchoesItsLinesUntilEchoOffAndTakesArguments) {
  darvena::test::TTempMachine machine;
  ASSERT_TRUE(
      platform::WriteWholeFile("C:\\run.bat",
                               "echo %1\r\n@echo off\r\n\r\n:: a note\r\n%9\r\necho %2 %0\r\n"
                               "exit /b 4\r\necho never\r\n"));
  ASSERT_TRUE(platform::SetCurrentDirectory("C:\\"));
  // Trace: "echo %1" runs while echo is on, so a blank line, the prompt "C:\>echo first" and
  // "first" appear. The empty line, the "::" note and %9 (empty) print nothing. "echo %2 %0" gives
  // "second run.bat".
  const TRun r = Cmd("run.bat first second");
  EXPECT_EQ(r.Out, "\r\nC:\\>echo first\r\nfirst\r\nsecond run.bat\r\n");
  // "exit /b 4" ends the batch file with code 4, so "echo never" never runs.
  EXPECT_EQ(r.Code, 4);
  // A batch file run by a batch file without "call" does not return to it.
  ASSERT_TRUE(platform::WriteWholeFile("C:\\outer.cmd",
                                       "@echo off\r\ncall run.bat x y\r\necho back\r\nrun x y\r\n"
                                       "echo not back\r\n"));
  // Echo is the interpreter's: off for the called file too.
  EXPECT_EQ(Cmd("outer").Out, "x\r\ny run.bat\r\nback\r\nx\r\ny run\r\n");
}

// A batch line is expanded once: "%%" gives a "%" that is not expanded again, an
// undefined variable gives nothing and a lone "%" is dropped.
TEST(CmdExe, BatchLinePercentSignsAreExpandedOnce) {
  darvena::test::TTempMachine machine;
  ASSERT_TRUE(platform::WriteWholeFile(
      "C:\\pct.cmd", "@echo off\r\necho a%%OS%%b %OS% %NO_SUCH_VARIABLE%c 5% done\r\n"));
  ASSERT_TRUE(platform::SetCurrentDirectory("C:\\"));
  // Trace: "a%%OS%%b" becomes "a%OS%b", %OS% becomes Windows_NT, "%NO_SUCH_VARIABLE%c" becomes
  // "c", and the lone "%" after 5 is dropped.
  EXPECT_EQ(Cmd("pct.cmd").Out, "a%OS%b Windows_NT c 5 done\r\n");
}

TEST(CmdExe, QuotedCommandAfterSlashC) {
  darvena::test::TTempMachine machine;
  // The outer quotes of a command with operators go.
  EXPECT_EQ(RunProgram("C:\\Windows\\System32\\cmd.exe /c \"echo a&& echo b\"").Out, "a\r\nb\r\n");
  // A quoted program path with a blank stays one name.
  ASSERT_TRUE(platform::CreateDirectory("C:\\My Tools"));
  ASSERT_TRUE(platform::WriteWholeFile("C:\\My Tools\\hello.cmd", "@echo hello\r\n"));
  // The quotes keep "C:\My Tools\hello.cmd" as one program name despite the blank.
  EXPECT_EQ(RunProgram("C:\\Windows\\System32\\cmd.exe /c \"C:\\My Tools\\hello.cmd\"").Out,
            "hello\r\n");
}

TEST(CmdExe, VerPrintsTheProfileAsRegChangesIt) {
  darvena::test::TTempMachine machine;
  const TRun changed = RunProgram(
      "C:\\Windows\\System32\\reg.exe add HKLM\\SOFTWARE\\Machine\\Windows /v VerLine /t REG_SZ "
      "/d \"Microsoft Windows [Version 6.3.9600]\" /f");
  ASSERT_EQ(changed.Code, 0) << changed.Err;
  // ver prints the VerLine value that reg.exe just wrote, not a fixed string.
  EXPECT_EQ(Cmd("ver").Out, "\r\nMicrosoft Windows [Version 6.3.9600]\r\n");
}

// The resident memory of a running process, in kB; -1 once it has ended.
long ResidentKb(pid_t pid) {
  // A status line reads like "VmRSS:   1234 kB"; stol skips the leading blanks and stops at the
  // space before kB. If the file cannot be opened, the loop finds no line and -1 is returned.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// A batch file that starts itself without "call" hands over to itself: it loops in
// the same space for ever instead of nesting until the stack gives out.
TEST(CmdExe, BatchFileStartingItselfLoopsInPlace) {
  darvena::test::TTempMachine machine;
  ASSERT_TRUE(platform::WriteWholeFile("C:\\again.bat", "@echo off\r\nagain.bat\r\n"));
  ASSERT_TRUE(platform::SetCurrentDirectory("C:\\"));
  platform::TProcess process;
  const platform::TStartupInfo startup;
  ASSERT_TRUE(
      platform::CreateProcess("C:\\Windows\\System32\\cmd.exe /c again.bat", startup, process));
  // Memory is sampled at 0.5 s and again at 2 s; growth under 1024 kB counts as looping in place
  // rather than nesting.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long early = ResidentKb(process.ProcessId());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long late = ResidentKb(process.ProcessId());
  // Wait(0) returning false means the process was still running when checked.
  const bool running = !process.Wait(0);
  // The process is killed before any assertion, because a failing ASSERT returns at once and would
  // otherwise leave the endless loop running.
  kill(process.ProcessId(), SIGKILL);
  process.Wait();
  ASSERT_TRUE(running) << "ended with " << process.ExitCode();
  ASSERT_GT(early, 0);
  EXPECT_LT(late - early, 1024) << early << " kB, then " << late << " kB";
}

// "call" nests, to a limit that ends every batch file with a message.
TEST(CmdExe, CallsNestToALimit) {
  darvena::test::TTempMachine machine;
  ASSERT_TRUE(platform::WriteWholeFile("C:\\deeper.bat", "@call deeper.bat\r\n"));
  ASSERT_TRUE(platform::WriteWholeFile("C:\\outer.bat",
                                       "@echo off\r\ncall deeper.bat\r\necho not reached\r\n"));
  ASSERT_TRUE(platform::SetCurrentDirectory("C:\\"));
  // deeper.bat calls itself until the limit ends every batch file, so outer.bat never prints "not
  // reached" and the run ends with code 1.
  const TRun r = Cmd("outer.bat");
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err,
            "Batch files call one another more than 256 levels deep; every batch file is "
            "ended.\r\n");
  EXPECT_EQ(r.Code, 1);
}

// Output redirected onto a full disk: the command says so and fails.
TEST(CmdExe, RedirectionOntoAFullDiskFails) {
  darvena::test::TTempMachine machine;
  ASSERT_TRUE(platform::WriteWholeFile("C:\\some.txt", "some text\r\n"));
  // Z:\dev\full names a target on which every write reports a full disk, whether echo, type or an
  // appending redirection writes it.
  for (const char* line : {"echo text > Z:\\dev\\full", "type C:\\some.txt > Z:\\dev\\full",
                           "echo text >> Z:\\dev\\full"}) {
    SCOPED_TRACE(line);
    const TRun r = Cmd(line);
    EXPECT_EQ(r.Err, "There is not enough space on the disk.\r\n");
    EXPECT_EQ(r.Code, 1);
  }
  // The failed redirection gives a failing status, so the "||" branch runs.
  EXPECT_EQ(Cmd("echo text > Z:\\dev\\full || echo failed").Out, "failed\r\n");
}

}  // namespace

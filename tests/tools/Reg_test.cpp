/*
 * Runs the built reg tool, and for the machine-folder checks cmd.exe, setup and the uninstaller,
 * as separate processes. Each test runs on a TTempMachine, so every registry change lands in a
 * temporary folder that is removed afterwards. The tests cover an export round trip through a
 * second, empty machine, and a series of commands with their exit codes and messages. They also
 * cover an import that applies all of a file or none of it, the loss of write access to the
 * machine's keys once its user is no administrator, and a machine folder that cannot be created.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/RegistryApi.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ProgramFolder;
using darvena::test::ReadFileBytes;
using darvena::test::RunProgram;
using darvena::test::TProgramRun;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;

namespace {

// Runs the built reg with these (UTF-8) arguments.
TProgramRun Reg(const std::vector<std::string>& args) {
  return RunProgram(ProgramFolder() / "reg", args);
}

// Fills HKCU\Software\Vel with every kind of value the format must carry.
void FillSampleKey() {
  // A failed ASSERT_ here returns from this helper only; the calling test goes on.
  TRegistry reg;
  // The Cyrillic names and data pass through Utf8ToAnsi here and again when they are read back, so
  // the round trip compares ANSI bytes.
  ASSERT_TRUE(reg.OpenKey(Utf8ToAnsi("Software\\Vel\\Дарвена"), true));
  // The quotes and backslashes force the export to escape them; the test expects a backslash
  // before each one.
  reg.WriteString(Utf8ToAnsi("Имя"), Utf8ToAnsi("Значение \"в кавычках\" C:\\Папка\\"));
  // The empty name writes the key's default value.
  reg.WriteString("", "default text");
  reg.WriteString("Empty", "");
  reg.WriteString("Lines", "one\r\ntwo");
  reg.WriteExpandString("Path", "%TEMP%\\vel");
  // Stored in 32 bits, -2 is fffffffe, which is the form the export is checked for.
  reg.WriteInteger("OpenFileNumber", -2);
  reg.WriteBool("ShowToolBar", true);
  std::vector<uint8_t> bytes(100);
  // i * 7 wraps at 256: i = 40 gives 280 - 256 = 24. The 100 bytes are enough for the export to
  // wrap the line.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7);
  reg.WriteBinaryData("Blob", bytes);
  // sizeof counts the literal's own closing nul, so the data ends in two nuls, which mark the end
  // of the list.
  const char multi[] = "first\0\xE2\xF2\xEE\xF0\xEE\xE9\0";  // "второй" in Windows-1251
  ASSERT_EQ(RegSetValueExA(reg.CurrentKey(), "Multi", 0, REG_MULTI_SZ,
                           reinterpret_cast<const uint8_t*>(multi), sizeof multi),
            ERROR_SUCCESS);
  // With no leading backslash the path continues under the key opened last; the leading backslash
  // on the next call starts again from the root.
  ASSERT_TRUE(reg.OpenKey("Deeper\\Deepest", true));
  reg.WriteInteger("Zero", 0);
  // A key with no values must still survive the export and the import.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel\\Empty key", true));
}

}  // namespace

TEST(RegTool, ExportThenImportIntoAFreshMachineGivesTheSameKey) {
  std::string exported;
  // Kept in the system's temporary folder, outside both machines, so it outlives the first one;
  // the process id keeps parallel runs apart.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("vel-" + std::to_string(getpid()) + ".reg"))
          .string();
  {
    // The first machine is gone before the second exists, so the import starts from an empty
    // registry.
    TTempMachine first;
    FillSampleKey();
    const TProgramRun run = Reg({"export", "HKCU\\Software\\Vel", file});
    ASSERT_EQ(run.Code, 0) << run.Errors;
    exported = ReadFileBytes(file);
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(exported.rfind("Windows Registry Editor Version 5.00\r\n\r\n", 0), 0u);
    EXPECT_NE(exported.find("[HKEY_CURRENT_USER\\Software\\Vel\\Дарвена]\r\n"), std::string::npos);
    EXPECT_NE(exported.find("\"Имя\"=\"Значение \\\"в кавычках\\\" C:\\\\Папка\\\\\"\r\n"),
              std::string::npos);
    EXPECT_NE(exported.find("\"OpenFileNumber\"=dword:fffffffe\r\n"), std::string::npos);
    EXPECT_NE(exported.find("\\\r\n  "), std::string::npos);  // long data is wrapped
  }
  TTempMachine second;
  const TProgramRun imported = Reg({"import", file});
  ASSERT_EQ(imported.Code, 0) << imported.Errors;
  TRegistry reg;
  // Upper-case ДАРВЕНА opens the key written as Дарвена: key names match regardless of case,
  // Cyrillic ones included.
  ASSERT_TRUE(reg.OpenKey(Utf8ToAnsi("Software\\Vel\\ДАРВЕНА"), false));
  EXPECT_EQ(reg.ReadString(Utf8ToAnsi("Имя")), Utf8ToAnsi("Значение \"в кавычках\" C:\\Папка\\"));
  EXPECT_EQ(reg.ReadString(""), "default text");
  EXPECT_EQ(reg.ReadString("Lines"), "one\r\ntwo");
  EXPECT_EQ(reg.GetDataType("Path"), TRegDataType::rdExpandString);
  EXPECT_EQ(reg.ReadInteger("OpenFileNumber"), -2);
  EXPECT_EQ(reg.ReadBinaryData("Blob").size(), 100u);
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vel\\Empty key"));
  reg.CloseKey();
  // The second export of the imported key must match the first byte for byte. This also covers the
  // values not read back one by one, such as Multi, ShowToolBar and Zero.
  ASSERT_EQ(Reg({"export", "HKCU\\Software\\Vel", file, "/y"}).Code, 0);
  EXPECT_EQ(ReadFileBytes(file), exported);
  std::filesystem::remove(file);
}

TEST(RegTool, CommandsAndTheirExitCodes) {
  TTempMachine machine;
  struct TStep {
    std::vector<std::string> args;
    int code;
    const char* inOutput;  // on standard output, or on standard error when code is 1
  } steps[] = {
      {{"query", "HKCU\\Software\\Vel"}, 1, "ERROR: The registry key or value does not exist."},
      {{"add", "HKCU\\Software\\Vel\\Darvena"}, 0, "The operation completed successfully."},
      {{"add", "hkey_current_user\\software\\vel\\darvena", "/v", "CloneKey", "/t", "REG_DWORD",
        "/d", "1"},
       0,
       "completed"},
      {{"query", "HKCU\\Software\\Vel\\Darvena", "/v", "clonekey"},
       0,
       "    CloneKey    REG_DWORD    0x1\n"},
      // Not overwritten without /f (and no terminal to ask on).
      {{"add", "HKCU\\Software\\Vel\\Darvena", "/v", "CloneKey", "/d", "x"}, 1, "/f"},
      {{"query", "HKCU\\Software\\Vel\\Darvena", "/v", "CloneKey"}, 0, "REG_DWORD    0x1"},
      {{"add", "HKCU\\Software\\Vel\\Darvena", "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"},
       1,
       "Invalid REG_DWORD data"},
      {{"add", "HKCU\\Software\\Vel\\Darvena", "/v", "B", "/t", "REG_BINARY", "/d", "abc"},
       1,
       "Invalid binary data"},
      {{"add", "HKXX\\Software", "/f"}, 1, "root must be HKLM, HKCU or HKU"},
      {{"frobnicate"}, 1, "Unknown command"},
      {{"query", "HKCU\\Software\\Vel", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Vel\n\nHKEY_CURRENT_USER\\Software\\Vel\\Darvena\n"
       "    CloneKey    REG_DWORD    0x1\n"},
      {{"query", "HKCU\\Software\\Vel"}, 0, "\n\nHKEY_CURRENT_USER\\Software\\Vel\\Darvena\n"},
      {{"delete", "HKCU\\Software\\Vel\\Darvena", "/v", "CloneKey"}, 1, "Nothing was deleted"},
      {{"delete", "HKCU\\Software\\Vel\\Darvena", "/v", "CloneKey", "/f"}, 0, "completed"},
      {{"query", "HKCU\\Software\\Vel\\Darvena", "/v", "CloneKey"}, 1, "does not exist"},
      {{"add", "HKLM\\Software\\Vel", "/v", "A", "/d", "32", "/reg:32", "/f"}, 0, "completed"},
      {{"query", "HKLM\\Software\\WOW6432Node\\Vel", "/v", "A"}, 0, "A    REG_SZ    32"},
      {{"query", "HKLM\\Software\\Vel"}, 1, "does not exist"},
      {{"delete", "HKCU\\Software\\Vel", "/f"}, 0, "completed"},
      {{"query", "HKCU\\Software\\Vel\\Darvena"}, 1, "does not exist"},
  };
  // The steps share one machine and run in order, each depending on what the earlier ones left.
  // They also show that key and value names match regardless of case, and that /reg:32 sends
  // HKLM\Software to WOW6432Node.
  for (const auto& s : steps) {
    std::string line;
    for (const auto& a : s.args)
      line += a + " ";
    // The joined arguments name the failing step in the report.
    SCOPED_TRACE(line);
    const TProgramRun run = Reg(s.args);
    EXPECT_EQ(run.Code, s.code) << run.Output << run.Errors;
    const std::string& where = s.code == 0 ? run.Output : run.Errors;
    EXPECT_NE(where.find(s.inOutput), std::string::npos) << where;
    if (s.code == 1) {
      // Every failure is reported in exactly one line on standard error.
      EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
    }
  }
}

TEST(RegTool, ImportIsAllOrNothing) {
  TTempMachine machine;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Vel\\Old", true));
    reg.WriteString("Gone", "x");
    reg.WriteString("Stays", "y");
  }
  const auto file = machine.Root() / "in.reg";
  const std::string good =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vel\\New]\r\n"
      "\"Bin\"=hex:01,02,\\\r\n  03\r\n"
      "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vel\\Old]\r\n"
      "\"Gone\"=-\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Vel\\Never]\r\n";
  WriteFileBytes(file, good + "[HKEY_CURRENT_USER\\Software\\Vel\\Bad]\r\n\"X\"=dword:xyz\r\n");
  const TProgramRun bad = Reg({"import", file.string()});
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Errors.find("Line 12"), std::string::npos) << bad.Errors;
  TRegistry reg;
  // None of the good part was applied: New is absent and Gone still exists.
  EXPECT_FALSE(reg.KeyExists("Software\\Vel\\New"));
  EXPECT_FALSE(reg.KeyExists("Software\\Vel\\Bad"));
  ASSERT_TRUE(reg.OpenKey("Software\\Vel\\Old", false));
  EXPECT_TRUE(reg.ValueExists("Gone"));

  // Deleting a key that never existed (Never) is accepted, and deleting Old after writing to it
  // removes it.
  WriteFileBytes(file, good + "[-HKEY_CURRENT_USER\\Software\\Vel\\Old]\r\n");
  const TProgramRun ok = Reg({"import", file.string()});
  ASSERT_EQ(ok.Code, 0) << ok.Errors;
  EXPECT_FALSE(reg.KeyExists("\\Software\\Vel\\Old"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vel\\New", false));
  // The trailing backslash joins the continuation line, giving 01, 02, 03.
  EXPECT_EQ(reg.ReadBinaryData("Bin"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(reg.ReadBinaryData("Q").size(), 8u);

  // A Windows path names a file of the machine.
  WriteFileBytes(
      machine.DriveC() / "Папка" / "in.reg",
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vel\\C]\r\n");
  // c: maps to the machine's drive_c, and the folder created as Папка is found under its
  // lower-case name.
  const TProgramRun fromC = Reg({"import", "c:\\папка\\in.reg"});
  EXPECT_EQ(fromC.Code, 0) << fromC.Errors;
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vel\\C"));

  // A first line other than the expected header fails the import, and so does a missing file.
  WriteFileBytes(file, "REGEDIT5\r\n");
  EXPECT_EQ(Reg({"import", file.string()}).Code, 1);
  EXPECT_EQ(Reg({"import", (machine.Root() / "missing.reg").string()}).Code, 1);
}

// reg has an administrator's rights only while the machine's user is one: once the
// machine says otherwise, the machine's keys are out of its reach, the user's are not.
TEST(RegTool, AUserWhoIsNoAdministratorCannotChangeTheMachine) {
  TTempMachine machine;
  // Removed for this test only; the environment guard restores it when the test ends.
  unsetenv("DARVENA_USER_IS_ADMIN");
  // The first two steps run as administrator and switch that off. After them, writes and deletes
  // under HKLM are denied, even switching it back on, while reading HKLM and writing HKCU still
  // work.
  struct TStep {
    std::vector<std::string> args;
    int code;
    const char* inOutput;
  } steps[] = {
      {{"add", "HKLM\\Software\\Vel", "/f"}, 0, "completed"},
      {{"add", "HKLM\\Software\\Darvena Machine", "/v", "UserIsAdministrator", "/t", "REG_DWORD",
        "/d", "0", "/f"},
       0,
       "completed"},
      {{"add", "HKLM\\Software\\Vel\\Darvena", "/f"}, 1, "Access is denied"},
      {{"delete", "HKLM\\Software\\Vel", "/f"}, 1, "Access is denied"},
      {{"add", "HKLM\\Software\\Darvena Machine", "/v", "UserIsAdministrator", "/t", "REG_DWORD",
        "/d", "1", "/f"},
       1,
       "Access is denied"},
      {{"query", "HKLM\\Software\\Vel"}, 0, "HKEY_LOCAL_MACHINE\\Software\\Vel"},
      {{"add", "HKCU\\Software\\Vel", "/v", "A", "/d", "user", "/f"}, 0, "completed"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.args[0] + " " + s.args[1]);
    const TProgramRun run = Reg(s.args);
    EXPECT_EQ(run.Code, s.code) << run.Output << run.Errors;
    const std::string& where = s.code == 0 ? run.Output : run.Errors;
    EXPECT_NE(where.find(s.inOutput), std::string::npos) << where;
  }
  // The check in this process reads the same machine and agrees.
  EXPECT_FALSE(MachineUserIsAdministrator());
}

namespace {

// A machine folder that cannot be created (its parent is a file, which even root
// cannot make a folder in): the command-line tools say so in one sentence and fail.
TEST(MachineTools, UnwritableMachineIsToldAndFails) {
  TTempMachine machine;
  WriteFileBytes(machine.Root() / "plain-file", "");
  const std::string root = (machine.Root() / "plain-file" / "machine").string();
  // Overrides the value TTempMachine set; its destructor still restores the value from before it.
  ASSERT_EQ(setenv("DARVENA_MACHINE", root.c_str(), 1), 0);
  const std::string sentence = "The machine folder " + root +
                               " cannot be created; set DARVENA_MACHINE to a folder "
                               "that can be written.";
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    std::string Errors;
  } cases[] = {
      {"reg", {"query", "HKCU\\Software"}, "ERROR: " + sentence + "\n"},
      {"cmd.exe", {"/c", "echo hello"}, sentence + "\r\n"},
  };
  // reg ends the sentence with "\n" after an "ERROR: " prefix and cmd.exe with CRLF; both streams
  // must match exactly.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    const TProgramRun run = RunProgram(ProgramFolder() / c.Program, c.Args);
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Errors, c.Errors);
  }
}

// The windowed programs tell it in a box (here the test's transcript): the
// uninstaller ends with 0, as it always does, setup with a failure code.
TEST(MachineTools, UnwritableMachineIsToldInABoxBySetupAndUninstall) {
  TTempMachine machine;
  darvena::test::TScriptedMessageBoxes boxes;
  WriteFileBytes(machine.Root() / "plain-file", "");
  const std::string root = (machine.Root() / "plain-file" / "machine").string();
  ASSERT_EQ(setenv("DARVENA_MACHINE", root.c_str(), 1), 0);
  const struct {
    const char* Program;
    const char* Caption;
    int Code;
  } cases[] = {{"setup.exe", "Setup", 1}, {"Uninstall.exe", "Uninstall", 0}};
  // Counts the boxes so far; each program must add exactly one.
  size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    EXPECT_EQ(RunProgram(ProgramFolder() / c.Program, {}).Code, c.Code);
    const auto all = boxes.Boxes();
    ASSERT_EQ(all.size(), shown + 1);
    EXPECT_EQ(all[shown].Caption, c.Caption);
    // The box text is compared in the ANSI code page, with the path that could not be created
    // inside it.
    EXPECT_EQ(all[shown].Text,
              Utf8ToAnsi("Не удалось создать папку машины " + root +
                         ": укажите в DARVENA_MACHINE папку, доступную для записи."));
    shown = all.size();
  }
}

}  // namespace

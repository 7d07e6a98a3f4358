// The built Uninstall.exe on an installation laid out as setup leaves it: what goes,
// what stays, its boxes, and the batch file that deletes the program files after
// the uninstaller has ended.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/WindowClasses.h"
#include "tests/uninstall/UninstallFixture.h"

extern char** environ;

namespace darvena::test {
namespace {

const std::string kDelay = "ping 127.0.0.1 -n 3 > nul || ping ::1 -n 3 > nul";

std::string EnglishQuestion(const std::string& Folder) {
  return "All is ready to uninstall the Darvena program.\n\n"
         "Respective item of Programs menu, a shortcut on Desktop\nand everything in " +
         Folder +
         " are going to be deleted.\n\n"
         "No need to uninstall the program before installation of its new version,\n"
         "unless you want to reset all options and logs.\n\nAre you really to uninstall it?";
}

std::string RussianQuestion(const std::string& Folder) {
  return Ansi(
             "Всё готово к удалению программы \"Дарвена\".\n\n"
             "Будет удалён соответствующий пункт из меню программ,\n"
             "ярлык на Рабочем столе и всё из папки ") +
         Folder +
         Ansi(
             ".\n\nПеред установкой новой версии программы удаление не требуется,\n"
             "если только Вы не хотите сбросить все настройки и наработанный материал.\n\n"
             "Действительно ли Вы вынуждены удалить программу?");
}

const char* kEnglishDone =
    "The program is now removed from your system.\r\n\r\n"
    "If you created any shortcuts for launching the program,\r\n"
    "you may need to remove them manually.";
const char* kRussianDone =
    "Программа удалена из системы.\r\n\r\n"
    "Если Вы сами создавали ярлыки для запуска программы,\r\n"
    "их придётся удалить вручную.";

class TUninstallProgramTest : public TUninstallTest,
                              public testing::WithParamInterface<uint32_t> {};

// Setup's layout for an English and a Russian user: after Yes everything of the
// product goes, the program folder once the batch file has run, and what belongs
// to others stays; a second run finds nothing and says so.
TEST_P(TUninstallProgramTest, RemovesTheInstallationAndLeavesTheRest) {
  const bool russian = GetParam() == 1049;
  SetUserLocale(GetParam());
  LayOutInstallation();
  ExpectProductItems(true);
  TScriptedMessageBoxes boxes("yes");
  const TProgramRun run = RunUninstall(InstalledUninstaller());
  EXPECT_EQ(run.Code, 0) << run.Output;

  // The uninstaller has ended; the batch file waits before it deletes anything.
  const std::string batch = ReadFileBytes(Posix(BatchFile()));
  std::vector<std::string> lines;
  for (size_t pos = 0, end; (end = batch.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    lines.push_back(batch.substr(pos, end - pos));
  ASSERT_EQ(lines.size(), 8u) << batch;
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\r\n";
  EXPECT_EQ(joined, batch);  // every line ends with CR LF, and nothing follows
  EXPECT_EQ(lines[0], "@echo off");
  EXPECT_EQ(lines[1], kDelay);
  std::vector<std::string> deletes(lines.begin() + 2, lines.begin() + 5);
  std::sort(deletes.begin(), deletes.end());
  EXPECT_EQ(deletes,
            (std::vector<std::string>{"del \"C:\\Program Files\\Darvena\\Darvena.exe\"",
                                      "del \"C:\\Program Files\\Darvena\\Uninstall.exe\"",
                                      "del \"C:\\Program Files\\Darvena\\riched32.dll\""}));
  EXPECT_EQ(lines[5], kDelay);
  EXPECT_EQ(lines[6], "rd \"C:\\Program Files\\Darvena\"");
  EXPECT_EQ(lines[7], "del vel_unin.cmd");

  ExpectProductItems(false);
  ExpectOthersKept();
  EXPECT_TRUE(WaitFor([&] {
    return !platform::DirectoryExists(Folder) && !platform::FileExists(BatchFile());
  })) << "the batch file did not finish";
  EXPECT_TRUE(platform::DirectoryExists("C:\\Program Files"));
  ExpectOthersKept();

  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Caption, russian ? Ansi("Подумайте лучше") : "Think it over");
  EXPECT_EQ(shown[0].Text, russian ? RussianQuestion(Folder) : EnglishQuestion(Folder));
  EXPECT_EQ(shown[0].Flags, 0x00042124u);
  EXPECT_EQ(shown[0].HasLanguage, russian);
  EXPECT_EQ(shown[0].Language, russian ? 0x0019 : 0);
  EXPECT_EQ(shown[1].Caption, russian ? Ansi("Дарвена") : "Darvena");
  EXPECT_EQ(shown[1].Text, russian ? Ansi(kRussianDone) : std::string(kEnglishDone));
  EXPECT_EQ(shown[1].Flags, 0x00042040u);

  // Once more, from the build: no entry, no folder.
  EXPECT_EQ(RunUninstall(UNINSTALL_EXE).Code, 0);
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(boxes.Boxes()[2].Text,
            russian ? Ansi("Не удалось найти папку C:\\Program Files\\Darvena\\\n"
                           "удаляемой программы Darvena")
                    : "Can't find C:\\Program Files\\Darvena\\ folder\nof the Darvena program.");
}

INSTANTIATE_TEST_SUITE_P(EnglishAndRussianUser, TUninstallProgramTest, testing::Values(1033, 1049));

// No, Enter (the default button) and a user without administrator rights change
// nothing; without rights the question is never asked.
TEST_F(TUninstallTest, DeclinedOrRefusedUninstallChangesNothing) {
  const struct {
    const char* Answers;
    bool Administrator;
    const char* FirstBox;
  } cases[] = {
      {"no", true, "Think it over"},
      {"", true, "Think it over"},
      {"yes", false, "Darvena"},
  };
  SetUserLocale(1033);
  LayOutInstallation();
  for (const auto& c : cases) {
    TScriptedMessageBoxes boxes(c.Answers);
    setenv("DARVENA_USER_IS_ADMIN", c.Administrator ? "1" : "0", 1);
    EXPECT_EQ(RunUninstall(InstalledUninstaller()).Code, 0);
    unsetenv("DARVENA_USER_IS_ADMIN");
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u) << c.Answers;
    EXPECT_EQ(shown[0].Caption, c.FirstBox);
    if (!c.Administrator)
      EXPECT_EQ(shown[0].Text, "You have no right to uninstall applications!");
    else
      EXPECT_EQ(shown[0].Answer, platform::IDNO);
    ExpectProductItems(true);
    EXPECT_TRUE(platform::FileExists(Folder + "Uninstall.exe"));
    EXPECT_FALSE(platform::FileExists(BatchFile()));
  }
}

// A program folder with a subfolder, a read-only file, Cyrillic names, "%" and "&",
// and names no batch line can carry: every file the batch language can name goes,
// the others go at once, the read-only file and the subfolder stay (and so the
// folder), and a folder whose name a single "%" would turn into is not touched.
TEST_F(TUninstallTest, AwkwardProgramFolderLosesWhatItMayAndNothingOutsideIt) {
  SetUserLocale(1049);
  const std::string folder = Ansi("C:\\Программы\\Дарвена %OS% & Co\\");
  const std::string lookalike = Ansi("C:\\Программы\\Дарвена Windows_NT & Co\\");
  LayOutInstallation(folder);
  for (const char* name : {"%OS%.txt", "a & b.txt", "Справка.txt", "read-only.txt"})
    ASSERT_TRUE(platform::WriteWholeFile(folder + Ansi(name), "x"));
  ASSERT_TRUE(platform::SetFileAttributes(folder + "read-only.txt", 0x01));
  WriteFileBytes(Posix(folder) / "bad\"quote.txt", "x");
  WriteFileBytes(Posix(folder) / "two\r\nlines.txt", "x");
  WriteFileBytes(Posix(folder) / "sub" / "inner.txt", "x");
  ASSERT_TRUE(platform::ForceDirectories(lookalike));
  for (const char* name : {"Windows_NT.txt", "keep.txt", "Darvena.exe"})
    ASSERT_TRUE(platform::WriteWholeFile(lookalike + name, "x"));

  TScriptedMessageBoxes boxes("yes");
  EXPECT_EQ(RunUninstall(InstalledUninstaller()).Code, 0);
  // The names no line could carry are gone before the batch file runs.
  EXPECT_FALSE(std::filesystem::exists(Posix(folder) / "bad\"quote.txt"));
  EXPECT_FALSE(std::filesystem::exists(Posix(folder) / "two\r\nlines.txt"));
  const std::string batch = ReadFileBytes(Posix(BatchFile()));
  const std::string oemFolder = platform::ConvertToOem(Ansi("C:\\Программы\\Дарвена %%OS%% & Co"));
  EXPECT_NE(batch.find("\r\ndel \"" + oemFolder + "\\%%OS%%.txt\"\r\n"), std::string::npos)
      << batch;
  EXPECT_NE(batch.find("\r\nrd \"" + oemFolder + "\"\r\ndel vel_unin.cmd\r\n"), std::string::npos);

  ASSERT_TRUE(WaitFor([&] { return !platform::FileExists(BatchFile()); }));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Posix(folder)))
    left.push_back(std::filesystem::relative(entry.path(), Posix(folder)).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"read-only.txt", "sub", "sub/inner.txt"}));
  for (const char* name : {"Windows_NT.txt", "keep.txt", "Darvena.exe"})
    EXPECT_TRUE(platform::FileExists(lookalike + name)) << name;
  ExpectProductItems(false);
  ExpectOthersKept();
}

// Without its temporary folder the uninstaller removes the rest and says so, but
// the program files stay: there is no batch file to delete them.
TEST_F(TUninstallTest, MissingTempFolderLeavesTheProgramFiles) {
  SetUserLocale(1033);
  LayOutInstallation();
  const std::string oldTemp = platform::GetEnvironmentVariable("TEMP").value();
  TScriptedMessageBoxes boxes("yes");
  // The host's own temporary files (the test's) keep their folder.
  const bool hadTmpDir = std::getenv("TMPDIR") != nullptr;
  if (!hadTmpDir) setenv("TMPDIR", std::filesystem::temp_directory_path().c_str(), 1);
  setenv("TEMP", "C:\\NoSuchTemp", 1);
  EXPECT_EQ(RunUninstall(InstalledUninstaller()).Code, 0);
  unsetenv("TEMP");
  if (!hadTmpDir) unsetenv("TMPDIR");
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].Text, kEnglishDone);
  ExpectProductItems(false);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (const char* name : {"Darvena.exe", "riched32.dll", "Uninstall.exe"})
    EXPECT_TRUE(platform::FileExists(Folder + name)) << name;
  EXPECT_FALSE(platform::FileExists(oldTemp + "\\vel_unin.cmd"));
  EXPECT_FALSE(platform::DirectoryExists("C:\\NoSuchTemp"));
}

// A viewer running from the program folder is asked to quit before the first box
// is shown, and its files go once it has ended. The boxes are answered on a
// terminal, so the uninstaller waits at its question for as long as the test likes.
TEST_F(TUninstallTest, RunningViewerIsAskedToQuitBeforeTheQuestion) {
  SetUserLocale(1033);
  LayOutInstallation();
  std::filesystem::remove(Posix(Folder + "Darvena.exe"));
  std::filesystem::remove(Posix(Folder + "riched32.dll"));
  std::filesystem::copy_file(DARVENA_EXE, Posix(Folder + "Darvena.exe"));
  std::filesystem::copy_file(RICHED32_DLL, Posix(Folder + "riched32.dll"));
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");

  auto spawn = [](const std::filesystem::path& program, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    std::string name = program.string();
    char* argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, name.c_str(), &actions, nullptr, argv, environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  };
  auto ended = [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; };

  const pid_t viewer = spawn(Posix(Folder + "Darvena.exe"), -1);
  ASSERT_GT(viewer, 0);
  ASSERT_TRUE(WaitFor([] { return platform::FindWindow("TMainForm") != platform::HWND{}; }));

  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t uninstaller = spawn(InstalledUninstaller(), slave);
  ASSERT_GT(uninstaller, 0);
  close(slave);
  const bool viewerEnded = WaitFor([&] { return ended(viewer); });
  if (!viewerEnded) kill(viewer, SIGKILL);
  EXPECT_TRUE(viewerEnded);
  EXPECT_FALSE(ended(uninstaller)) << "the uninstaller should wait at its question";

  for (const char* answer : {"yes\n", "\n"}) {  // the question, then the closing message
    ASSERT_EQ(write(master, answer, std::strlen(answer)),
              static_cast<ssize_t>(std::strlen(answer)));
  }
  const bool uninstallerEnded = WaitFor([&] { return ended(uninstaller); });
  if (!uninstallerEnded) kill(uninstaller, SIGKILL);
  close(master);
  ASSERT_TRUE(uninstallerEnded);
  ExpectProductItems(false);
  EXPECT_TRUE(WaitFor(
      [&] { return !platform::DirectoryExists(Folder) && !platform::FileExists(BatchFile()); }));
}

}  // namespace
}  // namespace darvena::test

// setup.exe on a fresh machine: what a Russian and an English user get, and
// installing again over what is there.
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/CodePage.h"
#include "platform/Machine.h"
#include "platform/ShellLink.h"
#include "platform/WindowClasses.h"
#include "tests/setup/ProgramFixture.h"

namespace setup::test {
namespace {

using darvena::test::Digest;
using darvena::test::ReadFileBytes;
using darvena::test::RunProgram;
using darvena::test::WriteFileBytes;

// Ends in a backslash so that registry values and link targets are built by appending a file name,
// e.g. kProgramFolder + "Darvena.exe"; InstallLocation below is compared against the same folder
// without that backslash.
const std::string kProgramFolder = "C:\\Program Files\\Darvena\\";

// Gives the local date as eight digits, year, month and day, which is the form the InstallDate
// value is compared with.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Sixteen bytes hold the eight digits and the terminator with room to spare.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// The bytes of all files below the folder, in KiB rounded down.
int32_t SizeOnDisk(const std::filesystem::path& Folder) {
  // Summed in 64 bits so a large folder cannot wrap before the division; only regular files count,
  // so e.g. two files of 3000 and 2000 bytes give 5000 / 1024 = 4 KiB, the figure compared with
  // EstimatedSize.
  uint64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return static_cast<int32_t>(bytes / 1024);
}

// What one language's installation shows (UTF-8 here, Windows-1251 in the machine).
struct TLanguage {
  // Chooses the user locale set before setup runs and which wording of the confirmation is
  // expected.
  bool Russian;
  // Used as the uninstall entry's DisplayName, the name of the Start menu group and the name of
  // the main link.
  const char* Title;
  const char* Publisher;
  const char* Tagline;
  const char* UninstallLink;
  const char* WebLink;
  // The other language's title: a group under it is planted before setup and must be gone
  // afterwards.
  const char* OtherTitle;
};
// English user: English names, with the Russian title as the stale group to remove.
const TLanguage kEnglish{
    false,    "Darvena", "Korvath", "Tessarel", "Uninstall the program", "Program's website",
    "Дарвена"};
// Russian user: Russian names, with the English title as the stale group to remove.
const TLanguage kRussian{
    true,     "Дарвена", "Корват", "Тессарел", "Удаление программы", "Интернет-сайт программы",
    "Darvena"};

// Found by GoogleTest for the parameter type, so failure messages name the user instead of dumping
// the struct's bytes.
void PrintTo(const TLanguage& Language, std::ostream* Out) {
  *Out << (Language.Russian ? "Russian user" : "English user");
}

// A .lnk file as the shell's own reader and as lnkinfo read it.
void ExpectLink(const std::filesystem::path& Link, const std::string& Target,
                const std::string& Tagline) {
  // ExpectLink runs for three links, so every failure below names the link file it came from.
  SCOPED_TRACE(Link.string());
  const std::optional<platform::TShellLinkData> data =
      platform::DecodeShellLink(ReadFileBytes(Link));
  ASSERT_TRUE(data);
  // Everything up to and including the last backslash, e.g. "C:\\A\\b.exe" gives "C:\\A\\"; the
  // working directory must equal it with its trailing backslash.
  const std::string folder = Target.substr(0, Target.rfind('\\') + 1);
  EXPECT_EQ(data->Path, Target);
  EXPECT_EQ(data->WorkingDirectory, folder);
  // The link holds Windows-1251 text, so the UTF-8 tagline is converted before comparing.
  EXPECT_EQ(data->Description, Ansi(Tagline));
  EXPECT_EQ(data->Arguments, "");
  EXPECT_EQ(data->ShowCommand, 5);
  // Debian's lnkinfo (20181227) prints the header's file size as the show command, so
  // the show command is read from the header itself: 32 bits at offset 0x3C.
  const std::string bytes = ReadFileBytes(Link);
  // Stops before the substr below when the file is shorter than the header, so four bytes at 0x3C
  // always exist.
  ASSERT_GE(bytes.size(), 0x40u);
  // The value 5 as a little-endian 32-bit number, matching the ShowCommand the platform reader
  // returned.
  EXPECT_EQ(bytes.substr(0x3C, 4), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(data->IconLocation, Target);
  EXPECT_EQ(data->IconIndex, 0);

  // The second reader is optional: without the tool the link is judged by the platform reader
  // alone.
  if (!std::filesystem::exists("/usr/bin/lnkinfo")) return;
  const darvena::test::TProgramRun info = RunProgram("/usr/bin/lnkinfo", {Link.string()}, true);
  ASSERT_EQ(info.Code, 0) << info.Output;
  // The tool prints UTF-8, so the Windows-1251 target and folder are converted; the tagline is
  // already UTF-8 source text.
  const std::string targetUtf8 = platform::AnsiToUtf8(Target);
  // Each line is searched with a leading tab and a trailing newline, so a field only matches when
  // its whole value is equal, not when the expected text is a prefix of a longer one.
  for (const std::string& line :
       {"Local path\t\t\t: " + targetUtf8, "Description\t\t\t: " + std::string(Tagline),
        "Working directory\t\t: " + platform::AnsiToUtf8(folder),
        "Icon location\t\t\t: " + targetUtf8, std::string("Icon index\t\t\t: 0")})
    EXPECT_NE(info.Output.find("\t" + line + "\n"), std::string::npos) << line << "\n"
                                                                       << info.Output;
  // Matches the empty Arguments checked above: the output must not show an arguments field at all.
  EXPECT_EQ(info.Output.find("Command line arguments"), std::string::npos) << info.Output;
}

// Parameterised by TLanguage, so each test body runs once for each user instantiated below.
class FreshInstallTest : public TSetupProgramTest, public testing::WithParamInterface<TLanguage> {};

TEST_P(FreshInstallTest, InstallsRegistersLinksAndStartsTheViewer) {
  const TLanguage& language = GetParam();
  // Set before setup runs, since the confirmation's language and wording depend on it.
  SetUserLocale(language.Russian);
  // Menu groups of an earlier installation, under the other title and the user's.
  const std::filesystem::path userPrograms =
      Machine.DriveC() / "Users" / platform::AnsiToUtf8(platform::MachineUserName()) /
      "AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
  // Two stale groups, one under the common menu with the other title and one under the user's own
  // menu, both checked as removed after setup.
  WriteFileBytes(CommonPrograms() / language.OtherTitle / "old.lnk", "old");
  WriteFileBytes(userPrograms / "Darvena" / "old.lnk", "old");

  // The answers are scripted; the returned boxes come in the order they were shown.
  const auto boxes = RunSetup("yes");
  EXPECT_EQ(LastRun.Code, 0) << LastRun.Output;
  // On a fresh machine only the confirmation is asked.
  ASSERT_EQ(boxes.size(), 1u);
  // Flags and language are the same for both users; only caption and text differ.
  EXPECT_EQ(boxes[0].Flags, 0x2024u);
  ASSERT_TRUE(boxes[0].HasLanguage);
  EXPECT_EQ(boxes[0].Language, 0x19);
  // All expected texts are compared as Windows-1251 bytes; the English text carries a Russian line
  // so the user can judge whether Russian displays.
  if (language.Russian) {
    EXPECT_EQ(boxes[0].Caption, Ansi("Резонный вопрос"));
    EXPECT_EQ(boxes[0].Text, Ansi("Вы действительно хотите установить программу \"Дарвена 1.4 "
                                  "beta 7\" -\r\nТессарел?"));
  } else {
    EXPECT_EQ(boxes[0].Caption, "Russian is not basic language on your computer!");
    EXPECT_EQ(boxes[0].Text,
              Ansi("The Darvena is a Russian-language program.\r\nCan you read the following "
                   "line?\r\nЭто русскоязычная программа. Желаете установить её?\r\nTo ensure "
                   "correct representation of Russian messages you may set Russian language as "
                   "default in Regional Options of the Control Panel.\r\nWould you like to "
                   "setup the program?"));
  }

  const std::filesystem::path folder = ProgramFiles() / "Darvena";
  ExpectInstalledFiles(folder);

  // Reads the native view, where the 64-bit uninstall entry lives.
  TMachineRegistry registry;
  const std::string title = Ansi(language.Title);
  // Each read yields an optional, so a missing value fails the comparison instead of comparing as
  // an empty string.
  const auto text = [&](const char* name) { return registry.String(kUninstallEntry, name); };
  EXPECT_EQ(text("DisplayName"), title);
  EXPECT_EQ(text("UninstallString"), kProgramFolder + "uninstall.exe");
  EXPECT_EQ(text("DisplayIcon"), kProgramFolder + "Darvena.exe");
  EXPECT_EQ(text("DisplayVersion"), "1.4 beta 7");
  EXPECT_EQ(registry.Integer(kUninstallEntry, "VersionMajor"), 1);
  EXPECT_EQ(registry.Integer(kUninstallEntry, "VersionMinor"), 4);
  EXPECT_EQ(text("InstallLocation"), "C:\\Program Files\\Darvena");
  EXPECT_EQ(text("InstallDate"), Today());
  EXPECT_EQ(text("Publisher"), Ansi(language.Publisher));
  EXPECT_EQ(text("URLInfoAbout"), "http://darvena.example.org");
  EXPECT_EQ(text("HelpLink"), "http://darvena.example.org/Darvena.htm");
  EXPECT_EQ(text("URLUpdateInfo"), "http://darvena.example.org/Darvena.htm");
  EXPECT_EQ(registry.Integer(kUninstallEntry, "NoModify"), 1);
  EXPECT_EQ(registry.Integer(kUninstallEntry, "NoRepair"), 1);
  // The size must match the files actually installed, in whole KiB.
  EXPECT_EQ(registry.Integer(kUninstallEntry, "EstimatedSize"), SizeOnDisk(folder));
  // The key is opened directly to count its values; 15 equals the values checked above, so any
  // extra value written by setup fails the test.
  registry.Registry().SetAccess(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  ASSERT_TRUE(registry.Registry().OpenKey(kUninstallEntry, false));
  EXPECT_EQ(registry.Registry().GetValueNames().size(), 15u);
  // Closes the key opened for counting so the registry object is left without an open key.
  registry.Registry().CloseKey();

  // The menu group holds exactly the two links and the web shortcut.
  const std::filesystem::path group = CommonPrograms() / language.Title;
  // Directory order is unspecified, so both lists are sorted before comparing.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(group))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected{std::string(language.Title) + ".lnk",
                                    std::string(language.UninstallLink) + ".lnk",
                                    std::string(language.WebLink) + ".url"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  // The group's main link, its uninstall link and the desktop link all carry the same tagline and
  // point into kProgramFolder.
  ExpectLink(group / (std::string(language.Title) + ".lnk"), kProgramFolder + "Darvena.exe",
             language.Tagline);
  ExpectLink(group / (std::string(language.UninstallLink) + ".lnk"),
             kProgramFolder + "Uninstall.exe", language.Tagline);
  ExpectLink(CommonDesktop() / (std::string(language.Title) + ".lnk"),
             kProgramFolder + "Darvena.exe", language.Tagline);
  // Compared byte for byte, CRLF line ends included.
  EXPECT_EQ(ReadFileBytes(group / (std::string(language.WebLink) + ".url")),
            "[InternetShortcut]\r\nURL=http://darvena.example.org\r\n");

  // The earlier groups are gone.
  EXPECT_FALSE(std::filesystem::exists(CommonPrograms() / language.OtherTitle));
  EXPECT_FALSE(std::filesystem::exists(userPrograms / "Darvena"));

  // The menu's mirror for the desktop, where the machine keeps one, is valid.
  const std::filesystem::path applications = Machine.Root() / "xdg" / "applications";
  // Checked only where both the mirror folder and the validator exist; otherwise this part is
  // skipped silently.
  if (std::filesystem::exists(applications) &&
      std::filesystem::exists("/usr/bin/desktop-file-validate"))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(applications))
      if (entry.path().extension() == ".desktop") {
        const darvena::test::TProgramRun check =
            RunProgram("/usr/bin/desktop-file-validate", {entry.path().string()}, true);
        EXPECT_EQ(check.Code, 0) << entry.path() << "\n" << check.Output;
      }

  EXPECT_TRUE(ViewerStartedFrom(folder));
}

// The name generator gives the two runs the suffixes English and Russian instead of numeric
// indices.
INSTANTIATE_TEST_SUITE_P(Users, FreshInstallTest, testing::Values(kEnglish, kRussian),
                         [](const testing::TestParamInfo<TLanguage>& param) {
                           return param.param.Russian ? "Russian" : "English";
                         });

// Each test starts from a completed first installation made in SetUp.
class ReinstallTest : public TSetupProgramTest {
 protected:
  // A failed ASSERT here ends the test before its body runs.
  void SetUp() override {
    RunSetup("yes");
    ASSERT_TRUE(ViewerStartedFrom(Folder));
    ExpectInstalledFiles(Folder);
  }
  // Initialised at construction, so it is ready before SetUp uses it.
  const std::filesystem::path Folder = ProgramFiles() / "Darvena";
};

TEST_F(ReinstallTest, TheSameVersionIsReplacedWithoutAQuestion) {
  // Damages one installed file; the reinstall must restore it.
  WriteFileBytes(Folder / "riched32.dll", "damaged");
  const auto boxes = RunSetup("yes");
  ASSERT_EQ(boxes.size(), 1u);   // the confirmation only
  ExpectInstalledFiles(Folder);  // and no ~ file stays
  EXPECT_TRUE(ViewerStartedFrom(Folder));
}

TEST_F(ReinstallTest, ANewerInstalledViewerIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string newer = ViewerWithVersion("1.4.0.7");
  ASSERT_FALSE(newer.empty());
  WriteFileBytes(Folder / "Darvena.exe", newer);
  // Replaces the file's permission bits with read, write and execute for the owner, so the planted
  // file can be started as the viewer.
  std::filesystem::permissions(Folder / "Darvena.exe", std::filesystem::perms::owner_all);

  // Confirms installing, then refuses to replace the newer viewer.
  auto boxes = RunSetup("yes,no");
  ASSERT_EQ(boxes.size(), 2u);
  // With the locale unchanged in this fixture, the question is in English and carries no language.
  EXPECT_EQ(boxes[1].Caption, "Sound question");
  EXPECT_EQ(boxes[1].Text,
            kProgramFolder +
                "Darvena.exe file installing is of older version\r\nthan the same already "
                "installed.\r\n\r\nDo you really want to replace existing\r\nnew file version "
                "1.4.0.7 with an older file version 1.4.0.6?");
  // The confirmation's 0x2024 plus the bit 0x40000; the Russian run below shows the same flags.
  EXPECT_EQ(boxes[1].Flags, 0x42024u);
  EXPECT_FALSE(boxes[1].HasLanguage);
  // Refused, so the newer viewer is kept and no temporary copy with a tilde is left.
  EXPECT_EQ(Digest(ReadFileBytes(Folder / "Darvena.exe")), Digest(newer));
  EXPECT_FALSE(std::filesystem::exists(Folder / "~Darvena.exe"));
  EXPECT_TRUE(ViewerStartedFrom(Folder));

  // Second round as a Russian user who agrees: the older viewer replaces the newer one.
  SetUserLocale(true);
  boxes = RunSetup("yes,yes");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Caption, Ansi("Резонный вопрос"));
  EXPECT_EQ(boxes[1].Text,
            Ansi("Устанавливаемый файл ") + kProgramFolder +
                Ansi("Darvena.exe\r\nболее старой версии, чем уже установленный.\r\n\r\n"
                     "Действительно ли Вы хотите заменить уже имеющийся\r\nфайл версии 1.4.0.7 "
                     "на более старый версии 1.4.0.6?"));
  EXPECT_EQ(boxes[1].Flags, 0x42024u);
  EXPECT_EQ(boxes[1].Language, 0x19);
  ExpectInstalledFiles(Folder);
  EXPECT_TRUE(ViewerStartedFrom(Folder));
}

TEST_F(ReinstallTest, AViewerThatKeepsRunningKeepsItsFiles) {
  // Older than the one setup carries, so replacing it asks nothing; the only obstacle is that it
  // is running.
  const std::string installed = ViewerWithVersion("1.4.0.5");
  WriteFileBytes(Folder / "Darvena.exe", installed);
  std::filesystem::permissions(Folder / "Darvena.exe", std::filesystem::perms::owner_all);
  const pid_t viewer = Start(Folder / "Darvena.exe", Folder);
  // The viewer's main window must exist before it is frozen, so it is known to be running.
  ASSERT_TRUE(WaitUntil([] { return platform::FindWindow("TMainForm") != platform::HWND{}; }));
  // A viewer that does not answer: setup's request to quit waits in its queue.
  ASSERT_EQ(kill(viewer, SIGSTOP), 0);

  const auto boxes = RunSetup("yes");
  // The confirmation, then one failure box for each file that could not be replaced.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].Text, "Can't install file " + kProgramFolder + "Darvena.exe");
  EXPECT_EQ(boxes[2].Text, "Can't install file " + kProgramFolder + "riched32.dll");
  // The running viewer's file is unchanged.
  EXPECT_EQ(Digest(ReadFileBytes(Folder / "Darvena.exe")), Digest(installed));
  EXPECT_FALSE(std::filesystem::exists(Folder / "~Darvena.exe"));
  // The library the viewer loaded is in use too; the uninstaller is not.
  EXPECT_EQ(Digest(ReadFileBytes(Folder / "Uninstall.exe")), Digest(ReadFileBytes(UNINSTALL_EXE)));

  // Let go, the viewer takes the request to quit it was sent.
  ASSERT_EQ(kill(viewer, SIGCONT), 0);
  int status = 0;
  // WNOHANG makes each poll return at once; waitpid returns the pid only when the viewer has
  // ended, and reaps it.
  ASSERT_TRUE(WaitUntil([&] { return waitpid(viewer, &status, WNOHANG) == viewer; }));
  // The viewer has already been waited for here, so it is dropped from Started.
  Started.clear();
  // It ended by exiting, not by a signal, so it handled the queued request to quit.
  EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(ReinstallTest, ARunningViewerIsAskedToQuitBeforeTheQuestion) {
  const pid_t viewer = Start(Folder / "Darvena.exe", Folder);
  ASSERT_TRUE(WaitUntil([] { return platform::FindWindow("TMainForm") != platform::HWND{}; }));
  // The user declines; the viewer must still end, so it was asked to quit before the question.
  const auto boxes = RunSetup("no");
  ASSERT_EQ(boxes.size(), 1u);
  int status = 0;
  EXPECT_TRUE(WaitUntil([&] { return waitpid(viewer, &status, WNOHANG) == viewer; }));
  Started.clear();
  // Exit status 0: the viewer quit on its own rather than being killed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace setup::test

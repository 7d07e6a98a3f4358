// Where the uninstaller finds the installation, and the checks and the question
// that come before anything is removed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "common/CommonUnit.h"
#include "common/ui/QtMessageBox.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"
#include "uninstall/UninstallMain.h"

namespace {

using namespace darvena;

// The product's uninstall entry under HKEY_LOCAL_MACHINE. Tests write its UninstallString to steer
// FindInstallation to a program folder, or write an integer there so reading the value fails.
const std::string kEntry = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena";
const std::string kVersionKey = "\\Software\\Microsoft\\Windows\\CurrentVersion";
// Built from kVersionKey so both paths share one CurrentVersion prefix. One test deletes "Common
// Programs" under this key, and another writes an integer "Common Desktop" here.
const std::string kShellFolders = kVersionKey + "\\Explorer\\Shell Folders";

// The expected Cyrillic names are written in UTF-8 in this source. They are converted because the
// folders FindInstallation produces compare equal only to the ANSI form.
std::string Ansi(const char* utf8) {
  return platform::Utf8ToAnsi(utf8);
}

class TFindInstallationTest : public testing::Test {
 protected:
  // Elevation lets the full-access open of the machine's key succeed. These four globals outlive a
  // test, so clearing them keeps one test's results out of the next.
  void SetUp() override {
    platform::SetProcessElevated(true);
    for (std::string* value : {&ProgramsFolder, &DesktopFolder, &StartupFolder, &ProgramFolder})
      value->clear();
  }
  // Resets elevation so that whatever runs after this fixture starts unelevated.
  void TearDown() override { platform::SetProcessElevated(false); }

  // Starts the common unit for a user with this locale.
  void Start(uint32_t lcid) {
    // No root key is set here, so the locale goes under the registry object's default root.
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Control Panel\\International", true));
    char text[9];
    // The locale is stored as eight upper-case hex digits, so 1033 becomes "00000409" and 1049
    // becomes "00000419". text[9] holds the eight digits and the terminator.
    std::snprintf(text, sizeof text, "%08X", lcid);
    reg.WriteString("Locale", text);
    // The locale is written before the common unit is constructed. Assigning over a live common_
    // would construct the new unit while the old one still exists, which is why a test that calls
    // Start twice resets common_ first.
    common_ = std::make_unique<TCommonUnitLifetime>();
    uninstall::SetIdentityValues();
  }

  // Opens the 64-bit view with full access, creating the key when it is missing. A failed
  // ASSERT_TRUE returns only from this helper, and the calling test goes on.
  static void WriteHklm(const std::string& key, const std::string& name, const std::string& value) {
    platform::TRegistry reg(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
  }
  // Stores an integer where FindInstallation expects a string, which produces its registry-error
  // path.
  static void WriteHklmInteger(const std::string& key, const std::string& name, int32_t value) {
    platform::TRegistry reg(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger(name, value);
  }

  test::TTempMachine Machine;
  // Records every box shown. With the script "no", a question it records gets the answer No.
  test::TScriptedMessageBoxes Boxes{"no"};
  std::unique_ptr<TCommonUnitLifetime> common_;
};

// Without an uninstall entry, ProgramFolder falls back to Program Files plus the English title,
// and no box is shown.
TEST_F(TFindInstallationTest, WithoutAnEntryTheFoldersComeFromTheMachine) {
  Start(1033);
  ASSERT_TRUE(uninstall::FindInstallation());
  const std::string user = platform::UserProfileFolder();
  const std::string programs =
      user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
  const std::string common = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
  EXPECT_EQ(ProgramFilesFolder, "C:\\Program Files\\");
  EXPECT_TRUE(ProgramFilesValid);
  EXPECT_EQ(ProgramFolder, "C:\\Program Files\\Darvena\\");
  EXPECT_EQ(TempFolder, user + "\\AppData\\Local\\Temp\\");
  EXPECT_EQ(CommonDesktopFolder, "C:\\Users\\Public\\Desktop\\");
  EXPECT_EQ(DesktopFolder, user + "\\Desktop\\");
  EXPECT_EQ(StartupFolder, programs + "Startup\\");
  EXPECT_EQ(UninstallKey, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
  EXPECT_EQ(ProgramGroupFolder, common + "Darvena\\");
  // For an English user the other group carries the Cyrillic title. The Russian test below swaps
  // the two.
  EXPECT_EQ(OtherGroupFolder, common + Ansi("Дарвена\\"));
  EXPECT_EQ(UserEngGroupFolder, programs + "Darvena\\");
  EXPECT_EQ(UserRusGroupFolder, programs + Ansi("Дарвена\\"));
  EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(TFindInstallationTest, RussianUserHasTheRussianTitledGroupFirst) {
  Start(1049);
  ASSERT_TRUE(uninstall::FindInstallation());
  const std::string common = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
  EXPECT_EQ(ProgramGroupFolder, common + Ansi("Дарвена\\"));
  EXPECT_EQ(OtherGroupFolder, common + "Darvena\\");
}

// "Common Programs" is removed before the common unit starts. The common groups then fall back to
// the user's Programs folder, so each common group equals the matching user group.
TEST_F(TFindInstallationTest, WithoutCommonProgramsTheGroupsAreTheUsers) {
  {
    platform::TRegistry reg(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kShellFolders, false));
    ASSERT_TRUE(reg.DeleteValue("Common Programs"));
  }
  Start(1033);
  ASSERT_TRUE(uninstall::FindInstallation());
  EXPECT_EQ(CommonProgramsFolder, ProgramsFolder);
  EXPECT_EQ(ProgramGroupFolder, UserEngGroupFolder);
  EXPECT_EQ(OtherGroupFolder, UserRusGroupFolder);
}

TEST_F(TFindInstallationTest, TheProgramFolderIsTheUninstallStringsFolder) {
  // ProgramFolder is taken up to the last backslash that is not the final character. "C:\Dir\"
  // therefore gives "C:\". Values with no such backslash ("uninstall.exe", "\", "X\", "") give the
  // default folder.
  const struct {
    std::string UninstallString;
    std::string Folder;
  } cases[] = {
      {"D:\\Tools\\Darvena\\uninstall.exe", "D:\\Tools\\Darvena\\"},
      {Ansi("C:\\Программы\\Дарвена\\uninstall.exe"), Ansi("C:\\Программы\\Дарвена\\")},
      {"C:\\Dir\\", "C:\\"},  // a backslash in the very last place is not taken
      {"uninstall.exe", "C:\\Program Files\\Darvena\\"},
      {"\\", "C:\\Program Files\\Darvena\\"},
      {"X\\", "C:\\Program Files\\Darvena\\"},
      {"", "C:\\Program Files\\Darvena\\"},
  };
  Start(1033);
  // Each case overwrites the same value and calls FindInstallation again on the same common unit.
  for (const auto& c : cases) {
    WriteHklm(kEntry, "UninstallString", c.UninstallString);
    ASSERT_TRUE(uninstall::FindInstallation());
    EXPECT_EQ(ProgramFolder, c.Folder) << c.UninstallString;
  }
  EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(TFindInstallationTest, ValuesThatAreNoStringsAreReportedAsRegistryErrors) {
  const struct {
    std::string Key;
    std::string Name;
  } cases[] = {{kEntry, "UninstallString"},
               {kVersionKey, "ProgramFilesDir"},
               {kShellFolders, "Common Desktop"}};
  Start(1049);
  for (const auto& c : cases) {
    // A transcript local to each case, so each iteration checks the boxes it recorded.
    test::TScriptedMessageBoxes boxes;
    WriteHklmInteger(c.Key, c.Name, 1);
    EXPECT_FALSE(uninstall::FindInstallation()) << c.Name;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << c.Name;
    EXPECT_EQ(boxes.Boxes()[0].Text, Ansi("Нет доступа к системному реестру"));
    EXPECT_EQ(boxes.Boxes()[0].Caption, Ansi("Дарвена"));
    EXPECT_EQ(boxes.Boxes()[0].Flags, 0x00200010u);
  }
}

TEST_F(TFindInstallationTest, WithoutRightsTheRightsMessageComesBeforeAnyOtherCheck) {
  // FindInstallation still succeeds without rights but clears ProgramFilesValid.
  // RemoveInstallation then shows only the rights box, in English with no language set, even
  // though the user's locale is English.
  platform::SetProcessElevated(false);  // the full-access open of the machine's key fails
  Start(1033);
  ASSERT_TRUE(uninstall::FindInstallation());
  EXPECT_FALSE(ProgramFilesValid);
  EXPECT_FALSE(uninstall::RemoveInstallation());
  ASSERT_EQ(Boxes.Boxes().size(), 1u);
  EXPECT_EQ(Boxes.Boxes()[0].Text, "You have no right to uninstall applications!");
  EXPECT_EQ(Boxes.Boxes()[0].Caption, "Darvena");
  EXPECT_FALSE(Boxes.Boxes()[0].HasLanguage);
}

TEST_F(TFindInstallationTest, AMissingFolderIsReportedBeforeTheQuestion) {
  // The entry names a folder that does not exist. RemoveInstallation reports it in the user's
  // language and shows no question.
  WriteHklm(kEntry, "UninstallString", "D:\\Nowhere\\Darvena\\uninstall.exe");
  for (const uint32_t lcid : {1033u, 1049u}) {
    Start(lcid);
    test::TScriptedMessageBoxes boxes;
    ASSERT_TRUE(uninstall::FindInstallation());
    EXPECT_FALSE(uninstall::RemoveInstallation());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text,
              lcid == 1033 ? "Can't find D:\\Nowhere\\Darvena\\ folder\nof the Darvena program."
                           : Ansi("Не удалось найти папку D:\\Nowhere\\Darvena\\\n"
                                  "удаляемой программы Darvena"));
    // Ends this unit before the next Start so that two units never exist at once.
    common_.reset();
  }
}

// The question as the Qt dialog shows it: Enter answers No, and nothing changes.
TEST_F(TFindInstallationTest, EnterOnTheQuestionAnswersNoAndChangesNothing) {
  // QApplication keeps references to argc and argv, so both must outlive it. argv needs a writable
  // char array, not a string literal.
  int argc = 1;
  char name[] = "uninstall_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // Clears the scripted-answer variables so that the box is shown through the Qt front end set
  // next.
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");
  platform::SetMessageBoxFrontEnd(ui::ShowQtMessageBox);
  // A real folder with a file makes the missing-folder check pass, so the question is reached.
  ASSERT_TRUE(platform::ForceDirectories("C:\\Program Files\\Darvena"));
  ASSERT_TRUE(platform::WriteWholeFile("C:\\Program Files\\Darvena\\Darvena.exe", "x"));
  WriteHklm(kEntry, "UninstallString", "C:\\Program Files\\Darvena\\uninstall.exe");
  Start(1049);
  ASSERT_TRUE(uninstall::FindInstallation());

  QString shownText;
  // RemoveInstallation blocks inside the modal dialog's event loop, and this timer's slot runs in
  // that loop. It polls every 20 ms until a visible modal widget appears, then stops so Return is
  // pressed only once. The caption is read before the key closes the box.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || !box->isVisible()) return;
    press.stop();
    shownText = box->windowTitle();
    QTest::keyClick(box, Qt::Key_Return);
  });
  press.start(20);
  EXPECT_FALSE(uninstall::RemoveInstallation());
  // Restores the default front end so later tests do not show Qt dialogs.
  platform::SetMessageBoxFrontEnd({});
  EXPECT_EQ(shownText, QString::fromUtf8("Подумайте лучше"));
  EXPECT_TRUE(platform::FileExists("C:\\Program Files\\Darvena\\Darvena.exe"));
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists(kEntry));
}

}  // namespace

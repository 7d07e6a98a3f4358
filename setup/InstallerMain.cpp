/*
 * Drives the installer: SetIdentityValues fills the product names and version, PreparePaths reads
 * the Program Files and shell folders from the registry and derives the menu group folders and the
 * program folder, then a check of the installer's own file and a yes/no question come before
 * FileList is set and InstallProgram runs. The program folder comes from an earlier installation's
 * "UninstallString" when there is one, looked for first in the native key and then in the 32-bit
 * registry view; a key found only there is kept in OldUninstallKey for InstallProgram to delete. A
 * registry fault in either read is reported once and ends the run.
 */
#include "setup/InstallerMain.h"

#include "common/CommonUnit.h"
#include "common/OsDescriptionUnit.h"
#include "common/ProductVersion.h"
#include "common/RunMarker.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/RegistryTypes.h"
#include "platform/Resources.h"
#include "platform/WindowsVersion.h"
#include "setup/InstallProgram.h"

namespace setup {

std::string FileList;
std::string OldUninstallKey;

namespace {

using namespace darvena;

constexpr uint32_t kQuestionFlags =
    platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_TASKMODAL;

std::string Ansi(std::string_view utf8) {
  return platform::Utf8ToAnsi(utf8);
}

bool WindowsNtFamily() {
  platform::TOSVersionInfoA info{};
  info.OSVersionInfoSize = sizeof info;
  return platform::GetVersionExA(&info) && info.PlatformId == platform::VER_PLATFORM_WIN32_NT;
}

// The folder part of an "UninstallString" (up to and including its last backslash,
// looked for before the last character), or "" when it has none.
std::string FolderOfUninstallString(const std::string& Value) {
  if (Value.size() < 2) return "";
  const size_t slash = Value.rfind('\\', Value.size() - 2);
  if (slash == std::string::npos) return "";
  return Value.substr(0, slash + 1);
}

// Reads the program folder of an installation from the "UninstallString" of Key
// (below HKEY_LOCAL_MACHINE); true when the key names a folder.
bool ReadInstalledFolder(const std::string& Key) {
  bool found = false;
  // False opens without creating, so a missing key simply means no earlier installation.
  if (Reg->OpenKey(Key, false)) {
    if (Reg->ValueExists("UninstallString")) {
      const std::string folder = FolderOfUninstallString(Reg->ReadString("UninstallString"));
      if (!folder.empty()) {
        // Replaces the default folder PreparePaths set before the lookup.
        ProgramFolder = folder;
        found = true;
      }
    }
    Reg->CloseKey();
  }
  return found;
}

std::string ConfirmationText() {
  if (RussianUser)
    return Ansi("Вы действительно хотите установить программу \"") + RusTitle + " " + VersionText +
           "\" -\r\n" + RusTagline + "?";
  // A user whose language is not Russian is asked whether the Russian line can be read at all,
  // since the program speaks Russian.
  return "The " + EngTitle +
         " is a Russian-language program.\r\nCan you read the following line?\r\n" +
         Ansi("Это русскоязычная программа. Желаете установить её?\r\n") +
         "To ensure correct representation of Russian messages you may set Russian language "
         "as default in Regional Options of the Control Panel.\r\n"
         "Would you like to setup the program?";
}

bool Confirmed() {
  const std::string caption =
      RussianUser ? Ansi("Резонный вопрос") : "Russian is not basic language on your computer!";
  // The box is shown in Russian language settings for both kinds of user, so the Russian line of
  // the text displays.
  return platform::MessageBoxExA(nullptr, ConfirmationText(), caption, kQuestionFlags,
                                 platform::LANG_RUSSIAN) == platform::IDYES;
}

}  // namespace

void SetIdentityValues() {
  ProductName = "Darvena";
  RusTitle = Ansi("Дарвена");
  EngTitle = "Darvena";
  RusTagline = Ansi("Тессарел");
  EngTagline = "Tessarel";
  VersionText = kProductVersionText;
  VerMajor = kProductVersionMajor;
  VerMinor = kProductVersionMinor;
}

bool PreparePaths() {
  std::string programFiles;
  try {
    // Cleared so that a missing or non-NT value falls back to the user's Programs folder further
    // down.
    CommonProgramsFolder.clear();

    Reg->SetRootKey(platform::HKEY_LOCAL_MACHINE);
    if (Reg->OpenKey(CurrentVersionKey, false)) {
      if (Reg->ValueExists("ProgramFilesDir")) programFiles = Reg->ReadString("ProgramFilesDir");
      Reg->CloseKey();
    }
    AddBackslash(programFiles);
    // Only a drive-letter path such as C:\... passes; a missing value or a path like
    // \\server\share fails, and InstallProgram then refuses to install.
    ProgramFilesValid =
        programFiles.size() >= 3 && programFiles[1] == ':' && programFiles[2] == '\\';

    const std::string shellFolders = std::string(CurrentVersionKey) + "Explorer\\Shell Folders";
    CommonDesktopFolder.clear();
    if (Reg->OpenKey(shellFolders, false)) {
      if (Reg->ValueExists("Common Desktop"))
        CommonDesktopFolder = Reg->ReadString("Common Desktop");
      // The common Start menu folder is read only on the NT family; elsewhere the per-user
      // Programs folder serves.
      if (WindowsNtFamily() && Reg->ValueExists("Common Programs"))
        CommonProgramsFolder = Reg->ReadString("Common Programs");
      Reg->CloseKey();
    }
    AddBackslash(CommonDesktopFolder);

    Reg->SetRootKey(platform::HKEY_CURRENT_USER);
    if (Reg->OpenKey(shellFolders, false)) {
      if (Reg->ValueExists("Programs")) ProgramsFolder = Reg->ReadString("Programs");
      Reg->CloseKey();
    }
    AddBackslash(ProgramsFolder);
  } catch (...) {
    // Any fault of the registry while the folders are read ends the installer here,
    // reported once.
    Reg->CloseKey();
    ErrorBox("No access to system registry", Ansi("Нет доступа к системному реестру"));
    return false;
  }

  UninstallKey = std::string(CurrentVersionKey) + "Uninstall\\";
  // An empty or one-character value counts as absent and the user's Programs folder is taken
  // instead.
  if (CommonProgramsFolder.size() < 2) CommonProgramsFolder = ProgramsFolder;
  AddBackslash(CommonProgramsFolder);

  OtherGroupFolder = CommonProgramsFolder + RusTitle + "\\";
  ProgramGroupFolder = CommonProgramsFolder + EngTitle + "\\";
  UserRusGroupFolder = ProgramsFolder + RusTitle + "\\";
  UserEngGroupFolder = ProgramsFolder + EngTitle + "\\";
  // The group named in the user's language becomes the program group; the group under the other
  // name is deleted by InstallProgram as a leftover.
  if (RussianUser) std::swap(ProgramGroupFolder, OtherGroupFolder);

  // The default, such as C:\Program Files\Darvena, used unless an earlier installation names its
  // own folder; the backslash is added at the end.
  ProgramFolder = programFiles + ProductName;
  try {
    Reg->SetRootKey(platform::HKEY_LOCAL_MACHINE);
    const bool found = ReadInstalledFolder(UninstallKey + ProductName);
    // Cleared first, so it names a key only when the installation was found in the 32-bit view
    // alone.
    OldUninstallKey.clear();
    if (!found) {
      std::string wowKey = UninstallKey;
      wowKey.insert(wowKey.find('\\') + 1, "WOW6432Node\\");
      if (ReadInstalledFolder(wowKey + ProductName)) OldUninstallKey = wowKey + ProductName;
    }
  } catch (...) {
    Reg->CloseKey();
    ErrorBox("No access to system registry", Ansi("Нет доступа к системному реестру"));
    return false;
  }
  AddBackslash(ProgramFolder);
  return true;
}

bool InstallerMain() {
  (void)CreateRunMarker();
  SetIdentityValues();
  if (!PreparePaths()) return false;
  // A damaged installer carries damaged payloads: it installs nothing.
  if (!platform::OwnProgramFileIntact()) return false;
  // Declining ends the run without writing anything and without starting the viewer.
  if (!Confirmed()) return false;
  // Each name ends with ";", because CopyFiles counts the separators to know how many files there
  // are: here three.
  FileList = ProductName + ".exe;Uninstall.exe;riched32.dll;";
  return InstallProgram();
}

void RunViewer() {
  (void)platform::SetCurrentDirectory(ProgramFolder);
  // The shell's answer is not looked at: the installation is done either way.
  (void)platform::ShellExecute("open", ProductName + ".exe", "", "", platform::kSwShowNormal);
}

}  // namespace setup

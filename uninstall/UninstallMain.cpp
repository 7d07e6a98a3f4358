#include "uninstall/UninstallMain.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "common/CommonUnit.h"
#include "common/OsDescriptionUnit.h"
#include "common/RunMarker.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "uninstall/Removal.h"

namespace uninstall {
namespace {

using namespace darvena;

std::string Ansi(const char* utf8) {
  return platform::Utf8ToAnsi(utf8);
}

// Reads the string value Name of the current key into Value when it exists; a
// value of another type raises.
void ReadFolder(const char* Name, std::string& Value) {
  if (Reg->ValueExists(Name)) Value = Reg->ReadString(Name);
  AddBackslash(Value);
}

// The shell folders and the Program Files folder. Raises for a value that is not a
// string; a key that cannot be opened leaves its folders empty.
void ReadSystemFolders() {
  const std::string versionKey = CurrentVersionKey;
  const std::string shellFolders = versionKey + "Explorer\\Shell Folders";

  Reg->SetRootKey(platform::HKEY_LOCAL_MACHINE);
  ProgramFilesFolder.clear();
  if (Reg->OpenKey(versionKey, false)) ReadFolder("ProgramFilesDir", ProgramFilesFolder);
  Reg->CloseKey();
  ProgramFilesValid = !ProgramFilesFolder.empty();

  TempFolder = platform::GetEnvironmentVariable("Temp").value_or("");
  AddBackslash(TempFolder);

  CommonDesktopFolder.clear();
  if (Reg->OpenKey(shellFolders, false)) {
    ReadFolder("Common Desktop", CommonDesktopFolder);
    if (WindowsIsNt()) ReadFolder("Common Programs", CommonProgramsFolder);
  }
  Reg->CloseKey();

  Reg->SetRootKey(platform::HKEY_CURRENT_USER);
  if (Reg->OpenKey(shellFolders, false)) {
    ReadFolder("Programs", ProgramsFolder);
    ReadFolder("Desktop", DesktopFolder);
    ReadFolder("Startup", StartupFolder);
  }
  Reg->CloseKey();
}

// Base + Title + "\", or "" when Base is unknown: a group folder must never become
// a bare name that the current folder would resolve.
std::string GroupFolder(const std::string& Base, const std::string& Title) {
  return Base.empty() ? std::string() : Base + Title + "\\";
}

// The folder part of the uninstall entry's "UninstallString", when the entry has
// one: up to and including the last backslash before the value's last character.
// Raises for a value that is not a string.
void ReadProgramFolderFromEntry() {
  Reg->SetRootKey(platform::HKEY_LOCAL_MACHINE);
  try {
    if (Reg->OpenKey(UninstallKey + ProductName, false) && Reg->ValueExists("UninstallString")) {
      const std::string command = Reg->ReadString("UninstallString");
      const size_t slash =
          command.size() < 2 ? std::string::npos : command.rfind('\\', command.size() - 2);
      // Without such a backslash the value names no folder: the default stays.
      if (slash != std::string::npos) ProgramFolder = command.substr(0, slash + 1);
    }
  } catch (...) {
    Reg->CloseKey();
    throw;
  }
  Reg->CloseKey();
}

void RegistryError() {
  ErrorBox("No access to system registry", Ansi("Нет доступа к системному реестру"));
}

// The error RemoveInstallation's guard reports as a missing right.
class ENoRight : public std::runtime_error {
 public:
  ENoRight() : std::runtime_error("no right to uninstall") {}
};

bool ConfirmRemoval() {
  constexpr uint32_t kFlags = platform::MB_YESNO | platform::MB_ICONQUESTION |
                              platform::MB_DEFBUTTON2 | platform::MB_TASKMODAL |
                              platform::MB_TOPMOST;
  int answer;
  if (RussianUser) {
    const std::string text =
        Ansi("Всё готово к удалению программы \"") + RusTitle + "\".\n\n" +
        Ansi(
            "Будет удалён соответствующий пункт из меню программ,\n"
            "ярлык на Рабочем столе и всё из папки ") +
        ProgramFolder + ".\n\n" +
        Ansi(
            "Перед установкой новой версии программы удаление не требуется,\n"
            "если только Вы не хотите сбросить все настройки и наработанный материал.\n\n"
            "Действительно ли Вы вынуждены удалить программу?");
    answer = platform::MessageBoxExA(nullptr, text, Ansi("Подумайте лучше"), kFlags,
                                     platform::LANG_RUSSIAN);
  } else {
    const std::string text =
        "All is ready to uninstall the " + EngTitle + " program.\n\n" +
        "Respective item of Programs menu, a shortcut on Desktop\n" + "and everything in " +
        ProgramFolder + " are going to be deleted.\n\n" +
        "No need to uninstall the program before installation of its new version,\n" +
        "unless you want to reset all options and logs.\n\nAre you really to uninstall it?";
    answer = platform::MessageBoxA(nullptr, text, "Think it over", kFlags);
  }
  return answer == platform::IDYES;
}

}  // namespace

void SetIdentityValues() {
  ProductName = "Darvena";
  RusTitle = Ansi("Дарвена");
  EngTitle = "Darvena";
}

bool FindInstallation() {
  CommonProgramsFolder.clear();
  try {
    ReadSystemFolders();
  } catch (const std::exception&) {
    Reg->CloseKey();
    RegistryError();
    return false;
  }
  UninstallKey = std::string(CurrentVersionKey) + "Uninstall\\";
  if (CommonProgramsFolder.size() < 2) CommonProgramsFolder = ProgramsFolder;

  const std::string& ownTitle = RussianUser ? RusTitle : EngTitle;
  const std::string& otherTitle = RussianUser ? EngTitle : RusTitle;
  ProgramGroupFolder = GroupFolder(CommonProgramsFolder, ownTitle);
  OtherGroupFolder = GroupFolder(CommonProgramsFolder, otherTitle);
  UserEngGroupFolder = GroupFolder(ProgramsFolder, EngTitle);
  UserRusGroupFolder = GroupFolder(ProgramsFolder, RusTitle);

  ProgramFolder = ProgramFilesFolder + ProductName;
  try {
    ReadProgramFolderFromEntry();
  } catch (const std::exception&) {
    // An entry the program cannot read is reported like the other registry values,
    // rather than ending the program without a word.
    RegistryError();
    return false;
  }
  AddBackslash(ProgramFolder);
  return true;
}

bool RemoveInstallation() {
  try {
    if (!ProgramFilesValid) throw ENoRight();
    if (!platform::DirectoryExists(ProgramFolder)) {
      ErrorBox("Can't find " + ProgramFolder + " folder\nof the " + ProductName + " program.",
               Ansi("Не удалось найти папку ") + ProgramFolder + "\n" +
                   Ansi("удаляемой программы ") + ProductName);
      return false;
    }
    if (!ConfirmRemoval()) return false;
    RemoveProgram();
    return true;
  } catch (const std::exception&) {
    ErrorBox("You have no right to uninstall applications!",
             Ansi("У Вас нет права удалять программы!"));
    return false;
  }
}

void RunUninstaller() {
  (void)CreateRunMarker();
  SetIdentityValues();
  if (FindInstallation()) (void)RemoveInstallation();
}

}  // namespace uninstall

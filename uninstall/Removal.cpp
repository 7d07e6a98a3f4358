#include "uninstall/Removal.h"

#include "common/CommonUnit.h"
#include "common/FolderTree.h"
#include "common/OsDescriptionUnit.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/WindowsVersion.h"

namespace uninstall {
namespace {

using darvena::CurrentVersionKey;
using darvena::ProductName;
using darvena::Reg;

// A path as a batch line names it: in the OEM code page, with each "%" doubled so
// that the interpreter's expansion gives back the "%" itself.
std::string BatchPath(const std::string& Path) {
  std::string out;
  for (const char c : platform::ConvertToOem(Path)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Deletes the subkey Name of the key Parent below Root; nothing when Parent cannot
// be opened.
void DeleteSubKey(platform::HKEY Root, const std::string& Parent, const std::string& Name) {
  Reg->SetRootKey(Root);
  try {
    if (Reg->OpenKey(Parent, false)) (void)Reg->DeleteKey(Name);
  } catch (...) {
    Reg->CloseKey();
    throw;
  }
  Reg->CloseKey();
}

// Deletes the value Name of the current user's key Path, when both exist.
void DeleteUserValue(const std::string& Path, const std::string& Name) {
  Reg->SetRootKey(platform::HKEY_CURRENT_USER);
  if (Reg->OpenKey(Path, false) && Reg->ValueExists(Name)) (void)Reg->DeleteValue(Name);
  Reg->CloseKey();
}

// Deletes Folder + Name, unless Folder is unknown: an empty folder value would make
// a bare name that the current folder resolves, where nothing of ours is.
void DeleteShortcut(const std::string& Folder, const std::string& Name) {
  if (Folder.empty()) return;
  const std::string path = Folder + Name;
  if (platform::FileExists(path)) (void)platform::DeleteFile(path);
}

void WriteBatchFile(const std::string& Path) {
  std::string text;
  for (const std::string& line :
       BatchLines(darvena::ProgramFolder, FilesForBatch(darvena::ProgramFolder)))
    text += line + "\r\n";
  // A batch file that cannot be written is not reported: the program files then stay.
  (void)platform::WriteWholeFile(Path, text);
}

}  // namespace

bool WindowsIsNt() {
  platform::TOSVersionInfoA info{};
  info.OSVersionInfoSize = sizeof info;
  return platform::GetVersionExA(&info) && info.PlatformId == platform::VER_PLATFORM_WIN32_NT;
}

bool BatchCarriesPath(const std::string& Path) {
  for (const char c : Path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '*' || c == '?') return false;
  }
  return platform::ConvertFromOem(platform::ConvertToOem(Path)) == Path;
}

bool BatchCarriesFileName(const std::string& Name) {
  return !Name.empty() && Name.find_first_of("\\/") == std::string::npos && BatchCarriesPath(Name);
}

std::vector<std::string> BatchLines(const std::string& Folder,
                                    const std::vector<std::string>& Names) {
  std::vector<std::string> lines{"@echo off", DelayLine};
  const bool folderCarried = !Folder.empty() && BatchCarriesPath(Folder);
  if (folderCarried)
    for (const std::string& name : Names)
      lines.push_back("del \"" + BatchPath(Folder + name) + "\"");
  lines.emplace_back(DelayLine);
  if (folderCarried) lines.push_back("rd \"" + BatchPath(darvena::RemoveBackslash(Folder)) + "\"");
  lines.push_back(std::string("del ") + BatchFileName);
  return lines;
}

std::vector<std::string> FilesForBatch(const std::string& Folder) {
  const bool folderCarried = !Folder.empty() && BatchCarriesPath(Folder);
  std::vector<std::string> names;
  for (const platform::TFindData& entry : platform::FindFiles(Folder + "*.*")) {
    if (entry.Attributes & platform::kFileAttributeDirectory) continue;
    if (folderCarried && BatchCarriesFileName(entry.Name))
      names.push_back(entry.Name);
    else
      // A name the batch language cannot carry would make a line that deletes
      // another file, or a command of its own: such a file goes now instead.
      (void)platform::DeleteFile(Folder + entry.Name);
  }
  return names;
}

std::string BatchFolder() {
  return darvena::TempFolder.empty() ? platform::GetTempPath() : darvena::TempFolder;
}

void RemoveProgram() {
  using darvena::EngTitle;
  using darvena::RusTitle;
  const std::string versionKey = CurrentVersionKey;

  DeleteSubKey(platform::HKEY_LOCAL_MACHINE, darvena::UninstallKey, ProductName);

  DeleteUserValue(versionKey + (WindowsIsNt() ? "Run" : "RunServices"), "!" + ProductName);
  DeleteUserValue(versionKey + "Run", ProductName);

  // The product keys go; the brand key Software\Vel stays, even when empty.
  DeleteSubKey(platform::HKEY_CURRENT_USER, "\\Software\\Vel", ProductName);
  DeleteSubKey(platform::HKEY_USERS, ".DEFAULT\\Software\\Vel", ProductName);

  DeleteShortcut(darvena::CommonDesktopFolder, EngTitle + ".lnk");
  DeleteShortcut(darvena::CommonDesktopFolder, RusTitle + ".lnk");
  DeleteShortcut(darvena::DesktopFolder, EngTitle + ".lnk");
  DeleteShortcut(darvena::DesktopFolder, RusTitle + ".lnk");
  DeleteShortcut(darvena::StartupFolder, ProductName + ".lnk");

  // Each folder is empty when its base folder is unknown, and DeleteFolderTree then
  // does nothing.
  for (const std::string* folder : {&darvena::UserEngGroupFolder, &darvena::UserRusGroupFolder,
                                    &darvena::ProgramGroupFolder, &darvena::OtherGroupFolder})
    (void)darvena::DeleteFolderTree(*folder);

  const std::string batchFolder = BatchFolder();
  WriteBatchFile(batchFolder + BatchFileName);

  darvena::InfoBox(
      "The program is now removed from your system.\r\n\r\n"
      "If you created any shortcuts for launching the program,\r\n"
      "you may need to remove them manually.",
      platform::Utf8ToAnsi("Программа удалена из системы.\r\n\r\n"
                           "Если Вы сами создавали ярлыки для запуска программы,\r\n"
                           "их придётся удалить вручную."));

  // The batch file names itself without a folder in its last line: it runs in its
  // own folder. The shell's answer is not examined: without the file the program
  // files simply stay.
  (void)platform::SetCurrentDirectory(batchFolder);
  (void)platform::ShellExecute("open", BatchFileName, "", "", platform::kSwHide);
}

}  // namespace uninstall

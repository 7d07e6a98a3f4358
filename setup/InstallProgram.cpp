/*
 * Registers the installation and lays it down in one pass: the uninstall values go into the key
 * InstallProgram opens, the menu groups of earlier installations are deleted, the folders are
 * made, CopyFiles writes the payloads, and then the shortcuts, the size and a web shortcut follow.
 * The key stays open from OpenKey to the last CloseKey, so "EstimatedSize" lands in the same entry
 * once the files are in place. PreparePaths must have set the folders, the keys and
 * ProgramFilesValid first. Any exception inside InstallProgram ends in the one "no right" error
 * box.
 */
#include "setup/InstallProgram.h"

#include <ctime>
#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>

#include "common/CommonUnit.h"
#include "common/FolderTree.h"
#include "common/OsDescriptionUnit.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/RegistryTypes.h"
#include "platform/ShellLink.h"
#include "setup/CopyFiles.h"
#include "setup/InstallerMain.h"

namespace setup {

namespace {

using namespace darvena;

std::string Ansi(std::string_view utf8) {
  return platform::Utf8ToAnsi(utf8);
}

// The folder of a file path, with its backslash ("" when it has none).
std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('\\');
  // Keeps the backslash: C:\P\Darvena.exe gives C:\P\, which is the working folder CreateShortcut
  // gives the link.
  return slash == std::string::npos ? "" : Path.substr(0, slash + 1);
}

// The uninstall entry, "DisplayName" to "NoRepair", into the open key.
void WriteUninstallEntry(const std::string& Title) {
  // With ProductName "Darvena" this is WebSite followed by /Darvena.htm, used for both HelpLink
  // and URLUpdateInfo.
  const std::string helpLink = std::string(WebSite) + "/" + ProductName + ".htm";
  Reg->WriteString("DisplayName", Title);
  Reg->WriteString("UninstallString", ProgramFolder + "uninstall.exe");
  Reg->WriteString("DisplayIcon", ProgramFolder + ProductName + ".exe");
  Reg->WriteString("DisplayVersion", VersionText);
  // A version part of -1 is left out of the entry rather than written as a number.
  if (VerMajor != -1) Reg->WriteInteger("VersionMajor", VerMajor);
  if (VerMinor != -1) Reg->WriteInteger("VersionMinor", VerMinor);
  // ProgramFolder ends with a backslash after PreparePaths; InstallLocation is written without it.
  Reg->WriteString("InstallLocation", RemoveBackslash(ProgramFolder));
  Reg->WriteString("InstallDate", InstallDateText());
  Reg->WriteString("Publisher", RussianUser ? Ansi("Корват") : "Korvath");
  Reg->WriteString("URLInfoAbout", WebSite);
  Reg->WriteString("HelpLink", helpLink);
  Reg->WriteString("URLUpdateInfo", helpLink);
  Reg->WriteInteger("NoModify", 1);
  Reg->WriteInteger("NoRepair", 1);
}

}  // namespace

bool InstallProgram() {
  const std::string title = RussianUser ? RusTitle : EngTitle;
  const std::string description = RussianUser ? RusTagline : EngTagline;
  try {
    // Thrown so that an unusable Program Files folder ends in the same error box as a registry
    // refusal.
    if (!ProgramFilesValid) throw std::runtime_error("no usable Program Files folder");
    Reg->SetRootKey(platform::HKEY_LOCAL_MACHINE);
    // True creates the key when it is missing; it stays open for every write up to CloseKey below.
    if (!Reg->OpenKey(UninstallKey + ProductName, true))
      throw std::runtime_error("the uninstall entry cannot be created");
    WriteUninstallEntry(title);

    // Menu groups of earlier installations, in either language and either folder.
    for (const std::string& folder :
         {UserEngGroupFolder, UserRusGroupFolder, ProgramGroupFolder, OtherGroupFolder})
      (void)DeleteFolderTree(folder);
    // An existing folder is fine; one that cannot be made shows in what follows.
    (void)platform::CreateDirectory(ProgramGroupFolder);
    (void)platform::CreateDirectory(ProgramFolder);

    // CopyFiles reports each failed file itself and goes on, so the shortcuts are still made after
    // a failed copy.
    CopyFiles();

    const std::string viewer = ProgramFolder + ProductName + ".exe";
    CreateShortcut(viewer, ProgramGroupFolder + title + ".lnk", description);
    CreateShortcut(viewer, CommonDesktopFolder + title + ".lnk", description);
    CreateShortcut(ProgramFolder + "Uninstall.exe",
                   ProgramGroupFolder +
                       (RussianUser ? Ansi("Удаление программы") : "Uninstall the program") +
                       ".lnk",
                   description);

    const int64_t size = FolderSize(ProgramFolder);
    // -1 means the program folder is missing; then no size is written. Written before CloseKey, so
    // it goes into the new entry.
    if (size != -1) Reg->WriteInteger("EstimatedSize", EstimatedSizeValue(size));
    Reg->CloseKey();
    // The old 32-bit view entry is deleted only after the new entry has been written and closed;
    // the root key is still HKEY_LOCAL_MACHINE.
    if (!OldUninstallKey.empty()) (void)Reg->DeleteKey(OldUninstallKey);

    // A web shortcut that cannot be written is left out, like a shortcut.
    (void)platform::WriteWholeFile(
        ProgramGroupFolder + (RussianUser ? Ansi("Интернет-сайт программы") : "Program's website") +
            ".url",
        std::string("[InternetShortcut]\r\nURL=") + WebSite + "\r\n");
    return true;
  } catch (...) {
    // The fault may come while the key is open, so it is closed here too.
    Reg->CloseKey();
    ErrorBox(
        "You have no right to add/remove programs!\r\nPlease contact your system administrator.",
        Ansi("У Вас нет права устанавливать программы!\r\nОбратитесь к системному "
             "администратору."));
    return false;
  }
}

void CreateShortcut(const std::string& Target, const std::string& ShortcutPath,
                    const std::string& Description) {
  std::unique_ptr<platform::TShellLink> link;
  if (platform::FAILED(platform::CreateShellLink(link)) || !link) return;
  // Only the save tells whether the link is there; a link that cannot be saved is
  // left out without a word.
  (void)link->SetPath(Target);
  (void)link->SetWorkingDirectory(FolderOf(Target));
  (void)link->SetDescription(Description);
  (void)link->SetArguments("");
  (void)link->SetShowCmd(platform::kSwShow);
  (void)link->SetIconLocation(Target, 0);
  (void)link->Save(ShortcutPath, true);
}

int64_t FolderSize(const std::string& Path) {
  if (Path.empty() || !platform::DirectoryExists(Path)) return -1;
  uint64_t bytes = 0;
  // Folders are walked breadth-first through the queue; "." and ".." are skipped below, else a
  // folder would queue itself and its parent for ever.
  std::deque<std::string> folders{Path};
  while (!folders.empty()) {
    std::string folder = folders.front();
    folders.pop_front();
    AddBackslash(folder);
    for (const platform::TFindData& entry : platform::FindFiles(folder + "*.*")) {
      if (entry.Attributes & platform::kFileAttributeDirectory) {
        if (entry.Name != "." && entry.Name != "..") folders.push_back(folder + entry.Name);
      } else {
        bytes += static_cast<uint64_t>(entry.Size);
      }
    }
  }
  // Rounded down: files of 1500 and 600 bytes give 2100 / 1024 = 2 KiB.
  return static_cast<int64_t>(bytes / 1024);
}

int32_t EstimatedSizeValue(int64_t KiB) {
  // A size above the 32-bit range is clamped: 3000000000 KiB gives 2147483647.
  if (KiB > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(KiB);
}

std::string InstallDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // Eight digits and the terminating zero fit the 16-byte buffer.
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

}  // namespace setup

// What the uninstaller removes once the user has confirmed: the registry entries,
// the shortcuts and the menu folders at once, and the program files through a
// batch file that runs after the uninstaller has ended.
#pragma once

#include <string>
#include <vector>

namespace uninstall {

// The batch file's name in the temporary folder.
inline constexpr const char* BatchFileName = "vel_unin.cmd";
// A batch line that waits about two seconds.
inline constexpr const char* DelayLine = "ping 127.0.0.1 -n 3 > nul || ping ::1 -n 3 > nul";

// Whether the command interpreter reads Path, written between quotes into a batch
// file in the OEM code page with every "%" doubled, back as this very path: it
// holds no quote, no control character, no wildcard and nothing the OEM code page
// lacks.
[[nodiscard]] bool BatchCarriesPath(const std::string& Path);
// The same for the bare name of a file, which besides holds no "\" or "/".
[[nodiscard]] bool BatchCarriesFileName(const std::string& Name);

// The lines of the batch file (OEM bytes, without line ends) that deletes Names,
// files directly in Folder (given with its trailing backslash), then Folder, then
// itself. Every name must be carried (BatchCarriesFileName); a folder that is not
// (BatchCarriesPath) gets no lines, only the waits and the batch file's own deletion.
[[nodiscard]] std::vector<std::string> BatchLines(const std::string& Folder,
                                                  const std::vector<std::string>& Names);

// The files directly in Folder that the batch file is to delete, in the order the
// folder lists them. Files whose names the batch file cannot carry (all of them when
// the folder itself cannot be carried) are deleted here and now instead (a refused
// deletion leaves the file).
[[nodiscard]] std::vector<std::string> FilesForBatch(const std::string& Folder);

// Where the batch file is written and started: TempFolder, or the machine's
// temporary folder when TempFolder is empty.
[[nodiscard]] std::string BatchFolder();

// Whether Windows is of the NT platform family.
[[nodiscard]] bool WindowsIsNt();

// The removal steps, in their order: the uninstall entry, the autostart values, the
// product keys, the desktop and Startup shortcuts, the menu group folders, the
// batch file, the closing message, and the start of the batch file. Deletions that
// fail are skipped without a word; an error of the registry store propagates.
void RemoveProgram();

}  // namespace uninstall

// The installation proper: the uninstall entry, the menu group, the program folder
// and its files, the shortcuts and the installation's size.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// Registers the installation and lays it down. True when it ran to its end (a
// shortcut that could not be saved does not change that); false after "no right
// to add/remove programs" was reported.
bool InstallProgram();

// Saves a shell link at ShortcutPath to Target, started in Target's folder, shown
// normally, with Target's own icon. A failure is silent.
void CreateShortcut(const std::string& Target, const std::string& ShortcutPath,
                    const std::string& Description);

// The size of the files in the folder and all its subfolders in KiB, rounded down;
// -1 when the path is empty or no such folder exists.
[[nodiscard]] int64_t FolderSize(const std::string& Path);

// The value "EstimatedSize" takes for a FolderSize: the largest 32-bit value for a
// larger size.
[[nodiscard]] int32_t EstimatedSizeValue(int64_t KiB);

// Today's local date as YYYYMMDD.
[[nodiscard]] std::string InstallDateText();

}  // namespace setup

// Writing the installer's payloads into the program folder.
#pragma once

#include <string>

namespace setup {

// Installs every entry of FileList into the program folder, showing the progress in
// the setup window; a file that fails is reported and the next one goes on.
// FileList is empty afterwards.
void CopyFiles();

// Writes the payload of that resource type and name to Target. An installed program
// file (type "exe") is replaced through its temporary "~" file, after asking
// whether a newer installed version should give way to an older one. Reports its
// own failures.
void InstallFile(const std::string& Name, const std::string& Type, const std::string& Target);

// The path with "~" before its file name: C:\P\Darvena.exe gives C:\P\~Darvena.exe.
[[nodiscard]] std::string TildeName(const std::string& Path);

// The caption of the setup window while files are copied.
[[nodiscard]] std::string CopyingCaption();

}  // namespace setup

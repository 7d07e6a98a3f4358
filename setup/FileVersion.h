// The version texts of program files and how two of them compare.
#pragma once

#include <string>

namespace setup {

// The "FileVersion" string of a program file's version resource, in the first
// language and code page the file lists; "" for a file that is no program or has
// no version resource.
[[nodiscard]] std::string FileVersionOf(const std::string& Path);

// Whether the installed version is the higher one, that is whether the new file is
// older. Up to three dotted parts are compared as numbers, then the rest: a new
// text whose part is no number counts as older, an installed one as not older.
[[nodiscard]] bool OlderFileVersion(const std::string& NewVersion,
                                    const std::string& InstalledVersion);

}  // namespace setup

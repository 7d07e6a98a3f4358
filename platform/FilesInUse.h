// Files in use: as on Windows, the program file of a running program of the
// machine and the libraries it loaded (riched32.dll) cannot be deleted, renamed,
// replaced or opened for writing while it runs (kErrorSharingViolation, or
// kErrorAccessDenied for a delete, as Windows answers). They can again as soon as
// the program has ended, however it ended (kill -9 included): a program holds its
// files through a lock the system drops with the process.
//
// The platform's file routines (DeleteFile, MoveFile, CopyFile, WriteWholeFile,
// OpenFileDescriptor for writing, the shell's file operation) consult it; a file
// is the same file whatever path names it.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Marks the running program's own file and the libraries it has loaded from
// program folders (.dll) as in use until the process ends. InitCommandLine calls it,
// so every program of the machine does it at start; calling it again is harmless.
void HoldProgramFiles();

// Whether a live process of the machine holds the file (by POSIX identity) as its
// program file or a loaded library.
[[nodiscard]] bool FileInUse(std::string_view winPath);

}  // namespace platform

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
//
// The errors, as Windows gives them for a running image:
//   DeleteFile, MoveFile (the file moved, or the file a move would replace)
//                                           kErrorAccessDenied
//   WriteWholeFile, CopyFile onto the file, OpenFileDescriptor for writing
//                                           kErrorSharingViolation
//   DeleteTree over a folder holding one    kErrorAccessDenied; everything else in
//                                           the tree is deleted, the file in use and
//                                           the folders above it stay, as the
//                                           shell's delete leaves them.
// A symbolic link names the file it points to. Renaming a folder that holds a file
// in use is not refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>

namespace platform {

// Marks the running program's own file and the libraries it has loaded from
// program folders (.dll) as in use until the process ends. InitCommandLine calls it,
// so every program of the machine does it at start; calling it again is harmless.
void HoldProgramFiles();

// Whether a live process of the machine holds the file (by POSIX identity) as its
// program file or a loaded library.
[[nodiscard]] bool FileInUse(std::string_view winPath);

namespace detail {

// A file's POSIX identity.
struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  auto operator<=>(const TFileIdentity&) const = default;
};

// Whether posix (symbolic links followed) is a regular file a live program of the
// machine holds. Costs one stat, and one look at the machine's records of programs
// only when posix is a regular file.
[[nodiscard]] bool PathInUse(const std::filesystem::path& posix);

// Every file live programs of the machine hold now, for a check of many files.
[[nodiscard]] std::set<TFileIdentity> FilesInUseNow();

}  // namespace detail

}  // namespace platform

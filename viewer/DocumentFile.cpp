/*
 * Both functions try the same three names in the same order and stop at the first that exists;
 * ReadDocumentFile also reads it and moves on when it cannot.
 */
#include "viewer/DocumentFile.h"

#include "platform/Files.h"
#include "platform/WinPath.h"

namespace viewer {
namespace {

// Relative means no drive part and no leading separator: "docs\a.txt" is, "C:\a.txt" and "\a.txt"
// are not.
bool IsRelative(std::string_view name) {
  return platform::ExtractFileDrive(name).empty() &&
         !(name.size() > 0 && platform::IsPathSeparator(name[0]));
}

// The file's bytes, when the name leads to a file that can be read.
std::optional<std::string> TryRead(std::string_view winName) {
  if (!platform::FileExists(winName)) return std::nullopt;
  return platform::TryReadWholeFile(winName);
}

}  // namespace

std::optional<std::string> ReadDocumentFile(std::string_view FileName,
                                            std::string_view ProgramFolder) {
  if (FileName.empty()) return std::nullopt;
  if (auto bytes = TryRead(FileName)) return bytes;
  if (IsRelative(FileName) && !ProgramFolder.empty()) {
    std::string inProgramFolder(ProgramFolder);
    // The folder may come with or without its trailing backslash.
    platform::AddBackslash(inProgramFolder);
    inProgramFolder += FileName;
    if (auto bytes = TryRead(inProgramFolder)) return bytes;
  }
  const std::string bare = platform::ExtractFileName(FileName);
  // A name with no folder part equals its bare name and was already tried, so it is not tried
  // again; e.g. "C:\Docs\a.txt" is retried as "a.txt".
  if (bare.empty() || bare == FileName) return std::nullopt;
  return TryRead(bare);
}

std::optional<std::string> LocateDocumentFile(std::string_view FileName,
                                              std::string_view ProgramFolder) {
  if (FileName.empty()) return std::nullopt;
  if (platform::FileExists(FileName)) return std::string(FileName);
  if (IsRelative(FileName) && !ProgramFolder.empty()) {
    std::string inProgramFolder(ProgramFolder);
    platform::AddBackslash(inProgramFolder);
    inProgramFolder += FileName;
    if (platform::FileExists(inProgramFolder)) return inProgramFolder;
  }
  std::string bare = platform::ExtractFileName(FileName);
  if (bare.empty() || bare == FileName || !platform::FileExists(bare)) return std::nullopt;
  return bare;
}

}  // namespace viewer

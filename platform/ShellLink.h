// Shell links (.lnk files), as the shell's ShellLink object writes and reads them
// through IShellLinkA and IPersistFile, reduced to the fields the installer sets.
//
// The file is a shell link in the published binary format (MS-SHLLINK): the header
// with the link CLSID, a LinkTargetIDList and a LinkInfo for the target, and
// StringData (description, working folder, arguments, icon location) in the ANSI
// code page or in Unicode, as the link flags say, so that other readers (lnkinfo)
// take it for what it is. Paths are Windows paths of the machine (Windows-1251).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Com.h"

namespace platform {

// What a link holds.
struct TShellLinkData {
  std::string Path;              // the target, a full Windows path
  std::string WorkingDirectory;  // may be empty
  std::string Description;       // may be empty
  std::string Arguments;         // may be empty
  int ShowCommand = 1;           // SW_SHOWNORMAL, SW_SHOWMAXIMIZED (3), SW_SHOWMINNOACTIVE (7)
  std::string IconLocation;      // may be empty
  int IconIndex = 0;
};

// The bytes of a link file for Data.
[[nodiscard]] std::string EncodeShellLink(const TShellLinkData& data);
// What a link file's bytes hold; empty for bytes that are no shell link (a short
// file, a wrong header size or CLSID, offsets or counts past the end).
[[nodiscard]] std::optional<TShellLinkData> DecodeShellLink(std::string_view bytes);

// The ShellLink object with its two interfaces folded into one: created through
// CreateShellLink on a thread that called CoInitialize.
class TShellLink {
 public:
  // IShellLinkA. Each setter fails with E_INVALIDARG for a text longer than
  // MAX_PATH (260 characters) where Windows limits it (path, working folder,
  // icon location) or 1024 (description, arguments).
  HRESULT SetPath(std::string_view path);
  HRESULT SetWorkingDirectory(std::string_view folder);
  HRESULT SetDescription(std::string_view text);
  HRESULT SetArguments(std::string_view text);
  HRESULT SetShowCmd(int showCommand);
  HRESULT SetIconLocation(std::string_view path, int index);
  [[nodiscard]] const TShellLinkData& Data() const { return data_; }

  // IPersistFile. Save writes the link file (Windows path) whole or not at all; with
  // remember the file becomes the object's current file. Load reads one back:
  // STG_E_FILENOTFOUND for a missing file, STG_E_INVALIDHEADER (or E_FAIL) for
  // bytes that are no shell link, the object unchanged then.
  HRESULT Save(std::string_view fileName, bool remember);
  HRESULT Load(std::string_view fileName, uint32_t mode = 0);
  [[nodiscard]] const std::string& CurFile() const { return curFile_; }

 private:
  TShellLinkData data_;
  std::string curFile_;
};

// CoCreateInstance(CLSID_ShellLink, ..., IID_IShellLinkA): CO_E_NOTINITIALIZED when
// the calling thread has not called CoInitialize, S_OK with a new object otherwise.
HRESULT CreateShellLink(std::unique_ptr<TShellLink>& link);

}  // namespace platform

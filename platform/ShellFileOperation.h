// The shell's file operation (SHFileOperation), reduced to deleting: the list of
// paths is a string of names each ended by a zero character, the list ended by one
// more.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WindowClasses.h"

namespace platform {

inline constexpr uint32_t FO_MOVE = 0x1;
inline constexpr uint32_t FO_COPY = 0x2;
inline constexpr uint32_t FO_DELETE = 0x3;
inline constexpr uint32_t FO_RENAME = 0x4;

inline constexpr uint16_t FOF_SILENT = 0x0004;
inline constexpr uint16_t FOF_NOCONFIRMATION = 0x0010;
inline constexpr uint16_t FOF_ALLOWUNDO = 0x0040;
inline constexpr uint16_t FOF_NOERRORUI = 0x0400;

// Results besides 0 that callers may meet (the shell's own DE_ codes and Windows
// error codes share this range).
inline constexpr int kDeInvalidFiles = 0x7C;  // a missing item, or a path refused

struct TShFileOpStruct {
  HWND Wnd{};
  uint32_t Func = 0;
  std::string From;  // "C:\\a\0C:\\b\0\0": each name ends with '\0', the list with one more
  std::string To;
  uint16_t Flags = 0;
  bool AnyOperationsAborted = false;
};

// FO_DELETE deletes every listed file or folder, a folder with everything in it
// (read-only files too), for good: there is no recycle bin, so FOF_ALLOWUNDO is
// accepted and changes nothing. Symbolic links are deleted, never followed. A list
// that names a drive's root or the Windows folder, or no item at all, is refused
// before anything is touched. 0 on success; otherwise a non-zero code, with what
// could be deleted deleted and the rest in place. Other operations return
// kErrorInvalidParameter (not built).
int SHFileOperation(TShFileOpStruct& operation);

}  // namespace platform

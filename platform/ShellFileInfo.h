// The shell's file information (SHGetFileInfo), reduced to SHGFI_EXETYPE.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr uint32_t SHGFI_EXETYPE = 0x2000;

struct TShFileInfo {
  uint32_t Attributes = 0;
};

// With SHGFI_EXETYPE: non-zero for a program of the machine (a program file built
// for it, with or without resources): low word "PE" (0x4550), high word the
// subsystem version 0x0400 for a windowed program, 0 for a console program. 0 for
// anything else (a library, a text file, a folder, a missing file). Other flags:
// 0.
uintptr_t SHGetFileInfo(std::string_view path, uint32_t fileAttributes, TShFileInfo* info,
                        uint32_t infoSize, uint32_t flags);

}  // namespace platform

// The version API over a program file's version resource (ResourcesVersion.h):
// GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue with the sub-blocks
// "\" (the fixed part), "\VarFileInfo\Translation" (pairs of 16-bit language and
// code page, as 32-bit values with the language in the low word) and
// "\StringFileInfo\<lang><cp>\<name>" (a zero-ended Windows-1251 string).
// The block holds all it points at; its layout is described in VersionApi.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// What the sub-block "\" holds, as VS_FIXEDFILEINFO: each version is major.minor in
// the high double word (MS) and release.build in the low one (LS).
struct TVsFixedFileInfo {
  uint32_t Signature = 0xFEEF04BD;
  uint32_t StrucVersion = 0x00010000;
  uint32_t FileVersionMS = 0;
  uint32_t FileVersionLS = 0;
  uint32_t ProductVersionMS = 0;
  uint32_t ProductVersionLS = 0;
  uint32_t FileFlagsMask = 0;
  uint32_t FileFlags = 0;
  uint32_t FileOS = 0;
  uint32_t FileType = 0;
  uint32_t FileSubtype = 0;
  uint32_t FileDateMS = 0;
  uint32_t FileDateLS = 0;
};

// The size of the block GetFileVersionInfo fills; 0 when the file has no version
// resource or cannot be read. *handle, when given, is set to 0.
[[nodiscard]] uint32_t GetFileVersionInfoSize(std::string_view file, uint32_t* handle);
// Fills data (len bytes, at least the size above) with the file's version block.
bool GetFileVersionInfo(std::string_view file, uint32_t handle, uint32_t len, void* data);
// A pointer into block for the sub-block, and its length (characters with the
// zero for strings, bytes otherwise). False when there is no such sub-block.
bool VerQueryValue(const void* block, std::string_view subBlock, const void** buffer,
                   uint32_t* len);

}  // namespace platform

// The version API over a program file's version resource (ResourcesVersion.h):
// GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue with the sub-blocks
// "\" (the fixed part), "\VarFileInfo\Translation" (pairs of 16-bit language and
// code page, as 32-bit values with the language in the low word) and
// "\StringFileInfo\<lang><cp>\<name>" (a zero-ended Windows-1251 string).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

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

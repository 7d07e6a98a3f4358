#include "setup/FileVersion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/ShellFileInfo.h"
#include "platform/VersionApi.h"

namespace setup {

namespace {

// The text as a signed decimal number, or nothing when it is no number.
std::optional<int32_t> ToInteger(const std::string& Text) {
  size_t at = 0;
  bool negative = false;
  if (at < Text.size() && (Text[at] == '+' || Text[at] == '-')) negative = Text[at++] == '-';
  if (at == Text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < Text.size(); ++at) {
    if (Text[at] < '0' || Text[at] > '9') return std::nullopt;
    value = value * 10 + (Text[at] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// One dotted part taken from the front of Text: whether Text has a dot after its
// first character; when it has, Part is the number before it (nothing when that is
// no number) and the number and the dot leave Text.
bool TakePart(std::string& Text, std::optional<int32_t>& Part) {
  const size_t dot = Text.find('.');
  if (dot == std::string::npos || dot == 0) return false;
  Part = ToInteger(Text.substr(0, dot));
  Text.erase(0, dot + 1);
  return true;
}

}  // namespace

std::string FileVersionOf(const std::string& Path) {
  platform::TShFileInfo info;
  if (platform::SHGetFileInfo(Path, 0, &info, sizeof info, platform::SHGFI_EXETYPE) == 0) return "";
  uint32_t handle = 0;
  const uint32_t size = platform::GetFileVersionInfoSize(Path, &handle);
  if (size == 0) return "";
  std::vector<uint8_t> block(size);
  if (!platform::GetFileVersionInfo(Path, handle, size, block.data())) return "";

  const void* value = nullptr;
  uint32_t length = 0;
  if (!platform::VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) ||
      length < 4)
    return "";
  uint32_t translation = 0;
  std::memcpy(&translation, value, sizeof translation);
  char subBlock[64];
  std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%.4x%.4x\\%s",
                static_cast<unsigned>(translation & 0xFFFF),
                static_cast<unsigned>(translation >> 16), "FileVersion");
  if (!platform::VerQueryValue(block.data(), subBlock, &value, &length)) return "";
  const char* text = static_cast<const char*>(value);
  return std::string(text, strnlen(text, length));
}

bool OlderFileVersion(const std::string& NewVersion, const std::string& InstalledVersion) {
  bool result = false;
  std::string installed = InstalledVersion;
  std::string fresh = NewVersion;
  // A part a text lacks (fewer than three dots, or a dot first) keeps the value of
  // the pass before; both start at 0.
  int32_t installedPart = 0;
  int32_t newPart = 0;
  for (int pass = 0; pass < 3; ++pass) {
    std::optional<int32_t> part;
    if (TakePart(installed, part)) {
      if (!part) return result;
      installedPart = *part;
    }
    if (TakePart(fresh, part)) {
      if (!part) return true;
      newPart = *part;
    }
    result = installedPart > newPart;
    if (installedPart != newPart) return result;
  }
  const std::optional<int32_t> installedRest = ToInteger(installed);
  if (!installedRest) return result;
  const std::optional<int32_t> newRest = ToInteger(fresh);
  if (!newRest) return true;
  return *installedRest > *newRest;
}

}  // namespace setup

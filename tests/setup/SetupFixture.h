// What the installer's tests share: the native registry view of the test's machine,
// read and written the way the programs do, and the machine's files by Windows path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Registry.h"

namespace setup::test {

// The uninstall entry and its 32-bit-view twin, below HKEY_LOCAL_MACHINE.
inline constexpr const char* kUninstallEntry =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena";
inline constexpr const char* kWowUninstallEntry =
    "\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena";

// A registry object on HKEY_LOCAL_MACHINE (or another root) in the native view.
class TMachineRegistry {
 public:
  explicit TMachineRegistry(platform::HKEY Root = platform::HKEY_LOCAL_MACHINE);
  [[nodiscard]] bool KeyExists(const std::string& Key);
  // A string value; nothing when the key or value is missing or no string.
  [[nodiscard]] std::optional<std::string> String(const std::string& Key, const std::string& Name);
  // A REG_DWORD value; nothing when missing or of another type.
  [[nodiscard]] std::optional<int32_t> Integer(const std::string& Key, const std::string& Name);
  void WriteString(const std::string& Key, const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Key, const std::string& Name, int32_t Value);
  void DeleteValue(const std::string& Key, const std::string& Name);
  platform::TRegistry& Registry() { return registry_; }

 private:
  platform::TRegistry registry_;
};

// The POSIX path of a Windows path of the test's machine.
[[nodiscard]] std::filesystem::path Posix(const std::string& WinPath);

// A Windows-1251 text from UTF-8 source text.
[[nodiscard]] std::string Ansi(const std::string& Utf8);

}  // namespace setup::test

/*
 * Gives tests direct access to the machine's registry in the native 64-bit view, rooted at a
 * chosen hive (by default the one the constructor's caller omits). Reads open the key read-only
 * and return nullopt when the key is missing or the value has another type, then restore full
 * access on the same object. Writes create the key and throw if it cannot be opened. Posix and
 * Ansi turn Windows paths and UTF-8 text into the forms that tests compare against.
 */
#include "tests/setup/SetupFixture.h"

#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/Machine.h"

namespace setup::test {

// KEY_WOW64_64KEY selects the native view, so the 32-bit entries are reached by writing
// WOW6432Node into the key path.
TMachineRegistry::TMachineRegistry(platform::HKEY Root)
    : registry_(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY) {
  registry_.SetRootKey(Root);
}

bool TMachineRegistry::KeyExists(const std::string& Key) {
  return registry_.KeyExists(Key);
}

std::optional<std::string> TMachineRegistry::String(const std::string& Key,
                                                    const std::string& Name) {
  if (!registry_.OpenKeyReadOnly(Key)) return std::nullopt;
  std::optional<std::string> value;
  const platform::TRegDataType type = registry_.GetDataType(Name);
  // REG_SZ and REG_EXPAND_SZ values are both read as strings, and any other type gives nullopt.
  if (type == platform::TRegDataType::rdString || type == platform::TRegDataType::rdExpandString)
    value = registry_.ReadString(Name);
  registry_.CloseKey();
  // Restores full 64-bit access so the next write through this object does not open keys
  // read-only.
  registry_.SetAccess(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
  return value;
}

std::optional<int32_t> TMachineRegistry::Integer(const std::string& Key, const std::string& Name) {
  if (!registry_.OpenKeyReadOnly(Key)) return std::nullopt;
  std::optional<int32_t> value;
  if (registry_.GetDataType(Name) == platform::TRegDataType::rdInteger)
    value = registry_.ReadInteger(Name);
  registry_.CloseKey();
  registry_.SetAccess(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
  return value;
}

void TMachineRegistry::WriteString(const std::string& Key, const std::string& Name,
                                   const std::string& Value) {
  // OpenKey with true creates missing keys, and a failure throws so the test stops at the setup
  // step.
  if (!registry_.OpenKey(Key, true)) throw std::runtime_error("cannot open " + Key);
  registry_.WriteString(Name, Value);
  registry_.CloseKey();
}

void TMachineRegistry::WriteInteger(const std::string& Key, const std::string& Name,
                                    int32_t Value) {
  if (!registry_.OpenKey(Key, true)) throw std::runtime_error("cannot open " + Key);
  registry_.WriteInteger(Name, Value);
  registry_.CloseKey();
}

void TMachineRegistry::DeleteValue(const std::string& Key, const std::string& Name) {
  // A missing key is no error, and the result of the deletion is ignored.
  if (!registry_.OpenKey(Key, false)) return;
  (void)registry_.DeleteValue(Name);
  registry_.CloseKey();
}

std::filesystem::path Posix(const std::string& WinPath) {
  const std::optional<std::filesystem::path> path = platform::ToPosixPath(WinPath);
  // Throws when the Windows path's drive has no folder on the machine.
  if (!path) throw std::runtime_error("no drive for " + WinPath);
  return *path;
}

// Converts to the platform's ANSI code page, the form in which the programs' box texts are
// recorded.
std::string Ansi(const std::string& Utf8) {
  return platform::Utf8ToAnsi(Utf8);
}

}  // namespace setup::test

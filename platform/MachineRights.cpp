// The rights of the machine's user and of this process: whether the user is an
// administrator, and whether the process runs elevated.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/Machine.h"
#include "platform/RegistryApi.h"
#include "platform/Resources.h"
#include "platform/ResourcesManifest.h"

namespace platform {
namespace {

// Elevation belongs to the process, like its token on Windows: -1 until it is
// first asked for, then 0 or 1.
std::atomic<int> elevation{-1};

constexpr const char* kMachineKey = "Software\\Darvena Machine";
constexpr const char* kUserIsAdministrator = "UserIsAdministrator";
constexpr const char* kUserIsAdminVariable = "DARVENA_USER_IS_ADMIN";

}  // namespace

bool MachineUserIsAdministrator() {
  if (const char* v = std::getenv(kUserIsAdminVariable)) {
    if (std::strcmp(v, "0") == 0) return false;
    if (std::strcmp(v, "1") == 0) return true;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return true;
  uint32_t type = 0;
  uint32_t value = 1;
  uint32_t size = sizeof value;
  const int32_t rc = RegQueryValueExA(key, kUserIsAdministrator, nullptr, &type,
                                      reinterpret_cast<uint8_t*>(&value), &size);
  RegCloseKey(key);
  // Only a plain "no" takes the rights away; a missing or unreadable value keeps
  // the user an administrator, as on a machine nobody has set up otherwise.
  return !(rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == 0);
}

bool ProcessElevated() {
  int now = elevation.load();
  if (now >= 0) return now == 1;
  // Decided once: not elevated, unless the process that started this one handed
  // its elevation on and the user is an administrator. The registry is read after
  // the decision "not elevated" is in place, since opening it asks again.
  int undecided = -1;
  if (!elevation.compare_exchange_strong(undecided, 0)) return elevation.load() == 1;
  const char* handed = std::getenv(kElevatedVariable);
  if (handed && std::strcmp(handed, "1") == 0 && MachineUserIsAdministrator()) {
    int no = 0;
    elevation.compare_exchange_strong(no, 1);
  }
  return elevation.load() == 1;
}

void SetProcessElevated(bool elevated) {
  elevation.store(elevated ? 1 : 0);
}

std::string ChildElevationEntry(bool elevated) {
  if (!elevated || !MachineUserIsAdministrator()) return {};
  return std::string(kElevatedVariable) + "=1";
}

void ElevateAsManifestAsks() {
  const std::optional<std::string> bytes = LoadOwnResource("#24", "#1");
  if (!bytes) return;
  const std::optional<TManifest> manifest = DecodeManifest(*bytes);
  if (!manifest) return;
  const std::string& level = manifest->RequestedExecutionLevel;
  if ((level == "requireAdministrator" || level == "highestAvailable") &&
      MachineUserIsAdministrator())
    SetProcessElevated(true);
}

}  // namespace platform

/*
 * Fills a registry store with the keys and values every machine and every user has, once per keys
 * version. ProvisionRegistryStore reads two meta markers, one for the machine and one per user.
 * When either differs from kKeysVersion, it writes only the missing part in one write transaction.
 * Helpers create key paths with CreateSubkey and write REG_SZ values only where none exists, so
 * existing data is never changed.
 */
#include "platform/RegistryProvision.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/Machine.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryTypes.h"

namespace platform {
namespace {

// Meta name holding the keys version the machine part was provisioned at; each user gets its own
// "provisioned <user key>" marker.
constexpr const char* kMachineDone = "provisioned";
// Bumped when the keys every machine has gain something, so that the stores of
// older machines are completed (provisioning never changes what exists).
constexpr const char* kKeysVersion = "2";

using TNames = std::vector<std::string>;

// Walks down from the hive, creating each missing key on the way, and returns the deepest key's
// id; an empty path returns the hive itself.
TRegistryStore::TKeyId CreatePath(TRegistryStore& store, TRegistryStore::TKeyId hive,
                                  const TNames& path) {
  TRegistryStore::TKeyId id = hive;
  for (const auto& name : path)
    id = store.CreateSubkey(id, name);
  return id;
}

// Writes a REG_SZ value unless the key has that value already.
void Default(TRegistryStore& store, TRegistryStore::TKeyId key, const std::string& name,
             const std::string& text) {
  if (store.GetValue(key, name)) return;
  // REG_SZ data keeps its terminating NUL, so "AMD64" is stored as 6 bytes.
  std::string data = text;
  data.push_back('\0');
  store.SetValue(key, name, REG_SZ, data);
}

// Takes the path by value, so the caller's list stays as it is while the copy gains the extra
// names.
TNames With(TNames path, std::initializer_list<const char*> more) {
  for (const char* m : more)
    path.emplace_back(m);
  return path;
}

void ProvisionMachineKeys(TRegistryStore& store) {
  const auto hklm = TRegistryStore::kMachineHive;
  const TNames native = {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion"};
  const TNames wow = {"SOFTWARE", "WOW6432Node", "Microsoft", "Windows", "CurrentVersion"};

  const auto environment = CreatePath(
      store, hklm, {"SYSTEM", "CurrentControlSet", "Control", "Session Manager", "Environment"});
  Default(store, environment, "PROCESSOR_ARCHITECTURE", "AMD64");

  const auto nativeVersion = CreatePath(store, hklm, native);
  Default(store, nativeVersion, "ProgramFilesDir", layout::kProgramFiles);
  Default(store, nativeVersion, "ProgramFilesDir (x86)", layout::kProgramFilesX86);
  const auto wowVersion = CreatePath(store, hklm, wow);
  Default(store, wowVersion, "ProgramFilesDir", layout::kProgramFilesX86);

  // Both views share the shell folders of all users.
  for (const TNames* version : {&native, &wow}) {
    CreatePath(store, hklm, With(*version, {"Uninstall"}));
    CreatePath(store, hklm, With(*version, {"Run"}));
    const auto folders = CreatePath(store, hklm, With(*version, {"Explorer", "Shell Folders"}));
    Default(store, folders, "Common Desktop", layout::kCommonDesktop);
    Default(store, folders, "Common Programs", layout::kCommonPrograms);
    Default(store, folders, "Common Startup", layout::kCommonStartup);
    Default(store, folders, "Common AppData", layout::kProgramData);
  }
  CreatePath(store, TRegistryStore::kUsersHive, {".DEFAULT", "Software"});
}

void ProvisionUserKeys(TRegistryStore& store, const std::string& userKey) {
  // The trailing backslash lets each layout folder be appended directly below the profile.
  const std::string profile = UserProfileFolder() + "\\";
  const auto folders = CreatePath(
      store, TRegistryStore::kUsersHive,
      {userKey, "Software", "Microsoft", "Windows", "CurrentVersion", "Explorer", "Shell Folders"});
  const std::pair<const char*, const char*> entries[] = {
      {"Desktop", layout::kDesktop}, {"Programs", layout::kPrograms}, {"Startup", layout::kStartup},
      {"AppData", layout::kAppData}, {"Personal", layout::kPersonal},
  };
  for (const auto& [name, folder] : entries)
    Default(store, folders, name, profile + folder);
  CreatePath(store, TRegistryStore::kUsersHive,
             {userKey, "Software", "Microsoft", "Windows", "CurrentVersion", "Run"});
}

}  // namespace

void ProvisionRegistryStore(TRegistryStore& store) {
  const std::string userKey = CurrentUserKeyName();
  const std::string userDone = "provisioned " + userKey;
  bool done = false;
  // A read transaction checks both markers first, so a store already provisioned is never
  // write-locked.
  store.Read([&] {
    done = store.GetMeta(kMachineDone) == kKeysVersion && store.GetMeta(userDone) == kKeysVersion;
  });
  if (done) return;
  store.Write([&] {
    // Checked again under the write lock, since another process may have provisioned between the
    // read and this point.
    if (store.GetMeta(kMachineDone) != kKeysVersion) {
      ProvisionMachineKeys(store);
      // The marker is set in the same transaction as the keys, so a failure leaves neither and the
      // next opening tries again.
      store.SetMeta(kMachineDone, kKeysVersion);
    }
    if (store.GetMeta(userDone) != kKeysVersion) {
      ProvisionUserKeys(store, userKey);
      store.SetMeta(userDone, kKeysVersion);
    }
  });
}

void ProvisionRegistry() {
  // Opening the machine's store provisions it.
  (void)OpenMachineRegistry();
}

}  // namespace platform

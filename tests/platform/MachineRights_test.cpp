// The rights of the machine's user and the elevation of processes: set by the
// machine's registry, asked for by a program's manifest, handed on to children.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/Process.h"
#include "platform/RegistryApi.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ProgramFolder;
using darvena::test::RunProgram;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for the lifetime of the object.
class TEnv {
 public:
  TEnv(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TEnv() {
    if (was_)
      setenv(name_, was_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// Writes HKLM\Software\Darvena Machine\UserIsAdministrator (elevated, as reg would).
void SetUserIsAdministrator(uint32_t type, const void* data, uint32_t size) {
  SetProcessElevated(true);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Darvena Machine", 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExA(key, "UserIsAdministrator", 0, type, static_cast<const uint8_t*>(data), size),
      ERROR_SUCCESS);
  RegCloseKey(key);
  SetProcessElevated(false);
}

class MachineRights : public ::testing::Test {
 protected:
  void SetUp() override { SetProcessElevated(false); }
  void TearDown() override { SetProcessElevated(false); }
  TTempMachine machine_;
  TEnv noOverride_{"DARVENA_USER_IS_ADMIN", nullptr};
};

}  // namespace

TEST_F(MachineRights, TheRegistrySaysWhetherTheUserIsAnAdministratorAndTheEnvironmentOverrides) {
  EXPECT_TRUE(MachineUserIsAdministrator());  // a fresh machine

  const uint32_t zero = 0, one = 1;
  SetUserIsAdministrator(REG_DWORD, &zero, 4);
  EXPECT_FALSE(MachineUserIsAdministrator());
  {
    TEnv admin("DARVENA_USER_IS_ADMIN", "1");
    EXPECT_TRUE(MachineUserIsAdministrator());
  }
  {
    TEnv odd("DARVENA_USER_IS_ADMIN", "yes");  // not an override: the registry decides
    EXPECT_FALSE(MachineUserIsAdministrator());
  }
  // With the user no administrator, the value cannot be changed back without
  // elevation.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Darvena Machine", 0,
                          KEY_SET_VALUE | KEY_WOW64_64KEY, &key),
            ERROR_ACCESS_DENIED);

  SetUserIsAdministrator(REG_DWORD, &one, 4);
  EXPECT_TRUE(MachineUserIsAdministrator());
  {
    TEnv notAdmin("DARVENA_USER_IS_ADMIN", "0");
    EXPECT_FALSE(MachineUserIsAdministrator());
  }
  // Only a DWORD 0 says no.
  SetUserIsAdministrator(REG_SZ, "0", 2);
  EXPECT_TRUE(MachineUserIsAdministrator());
}

// A child started by an elevated process of an administrator is elevated too: the
// machine's command interpreter started by it may delete under C:\Program Files.
TEST_F(MachineRights, ChildrenInheritElevationOnlyFromAnElevatedAdministrator) {
  struct TCase {
    const char* What;
    bool Elevated;
    const char* UserIsAdmin;
    const char* HandedInEnvironment;  // DARVENA_ELEVATED in the parent's own environment
    bool Deleted;
  } cases[] = {
      {"elevated administrator", true, "1", nullptr, true},
      {"not elevated", false, "1", nullptr, false},
      {"not elevated, started elevated once", false, "1", "1", false},
      {"elevated, but the user is no administrator", true, "0", nullptr, false},
  };
  SetProcessElevated(true);
  ASSERT_TRUE(CreateDirectory("C:\\Program Files\\Darvena"));
  SetProcessElevated(false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path file = machine_.DriveC() / "Program Files" / "Darvena" / "Darvena.exe";
    WriteFileBytes(file, "program");
    TEnv admin("DARVENA_USER_IS_ADMIN", c.UserIsAdmin);
    TEnv handed(kElevatedVariable, c.HandedInEnvironment);
    SetProcessElevated(c.Elevated);
    TProcess child;
    ASSERT_TRUE(CreateProcess(
        "C:\\Windows\\System32\\cmd.exe /c del \"C:\\Program Files\\Darvena\\Darvena.exe\"",
        TStartupInfo{}, child));
    child.Wait();
    SetProcessElevated(false);
    EXPECT_EQ(!fs::exists(file), c.Deleted);
  }
}

// A program's manifest asks for administrator rights; the user's rights decide.
TEST_F(MachineRights, ManifestAsksForElevationAndAnAdministratorGetsIt) {
  struct TCase {
    const char* Probe;
    const char* UserIsAdmin;
    const char* Elevated;
  } cases[] = {
      {"elevation_probe_admin", "1", "elevated\n"},
      {"elevation_probe_admin", "0", "not elevated\n"},
      {"elevation_probe_invoker", "1", "not elevated\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Probe) + " " + c.UserIsAdmin);
    TEnv admin("DARVENA_USER_IS_ADMIN", c.UserIsAdmin);
    const auto run = RunProgram(ProgramFolder() / c.Probe, {});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output, c.Elevated);
  }
}

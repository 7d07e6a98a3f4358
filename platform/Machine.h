// The machine: the one folder that holds everything Windows-shaped (drives, the
// registry, the command interpreter), like a Wine prefix. $DARVENA_MACHINE names
// it; by default ${XDG_DATA_HOME:-~/.local/share}/darvena/machine.
//
// Drive C: is <machine>/drive_c and drive Z: is the POSIX root, so every POSIX path
// has a Windows form. Both "\" and "/" separate components; existing components are
// found without regard to case (Windows-1251 case folding of their names), as on
// Windows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The machine folder, as configured, absolute (a relative $DARVENA_MACHINE is taken
// against the folder current when it is first asked for); it need not exist yet.
[[nodiscard]] std::filesystem::path MachineRoot();

// Creates the machine's folder layout (and what else the machine keeps) where it is
// missing. Idempotent, and safe when several processes provision at once. Every
// routine of the platform layer that touches the machine calls it first; a program
// never needs to. Throws EPlatformError when the machine folder cannot be created.
void ProvisionMachine();

// ProvisionMachine without the exception: false when the machine folder cannot be
// created. A program that cannot work without the machine asks first, so that it can
// tell its user in a sentence and end instead of failing somewhere later.
[[nodiscard]] bool MachineAvailable();

// Puts the machine's own copies of its system programs in C:\Windows\System32:
// cmd.exe from "cmd.exe", reg.exe from "reg" (or "reg.exe"), each taken from
// toolsFolder or else from toolsFolder/../lib/darvena (where an installed product
// keeps them). A copy is made where the machine has none, where it holds something
// other than a file (a symbolic link of an older machine), and where the program
// found is newer than the copy; a folder without the tools leaves the machine's
// copies as they are. The copies do not depend on toolsFolder staying where it is.
// Safe when several processes do it at once. ProvisionMachine calls it with the
// running program's folder.
void CopySystemTools(const std::filesystem::path& toolsFolder);

// The POSIX path for a Windows path (Windows-1251; the result's names are UTF-8).
// A relative path is taken against the current folder; "." and ".." are resolved
// on the text, as Windows does. Existing components are matched without regard to case; the first
// component that does not exist is kept as written, with everything after it.
// Empty when the path names a drive the machine does not have ("path not found").
[[nodiscard]] std::optional<std::filesystem::path> ToPosixPath(std::string_view winPath);

// The Windows form (Windows-1251) of a POSIX path (UTF-8; a relative one is taken
// against the current folder): under drive_c it is C:\..., elsewhere Z:\....
[[nodiscard]] std::string ToWindowsPath(const std::filesystem::path& posix);

// The machine's user name (Windows-1251): $USER, else $LOGNAME, else "user".
[[nodiscard]] std::string MachineUserName();

// The folders every machine has (Windows paths, no trailing backslash). The user's
// profile is C:\Users\<MachineUserName()>.
namespace layout {
inline constexpr const char* kProgramFiles = "C:\\Program Files";
inline constexpr const char* kProgramFilesX86 = "C:\\Program Files (x86)";
inline constexpr const char* kProgramData = "C:\\ProgramData";  // "Common AppData"
inline constexpr const char* kCommonPrograms =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr const char* kCommonStartup =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
inline constexpr const char* kCommonDesktop = "C:\\Users\\Public\\Desktop";
inline constexpr const char* kWindows = "C:\\Windows";
inline constexpr const char* kSystem32 = "C:\\Windows\\System32";
// Below the user's profile:
inline constexpr const char* kDesktop = "Desktop";
inline constexpr const char* kPersonal = "Documents";
inline constexpr const char* kAppData = "AppData\\Roaming";
inline constexpr const char* kPrograms =
    "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr const char* kStartup =
    "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
inline constexpr const char* kTemp = "AppData\\Local\\Temp";
}  // namespace layout

// C:\Users\<MachineUserName()>.
[[nodiscard]] std::string UserProfileFolder();

// Whether this process runs elevated (with administrator rights). Without elevation
// nothing under C:\Program Files, C:\Program Files (x86), C:\ProgramData, C:\Windows
// or C:\Users\Public can be created, changed or deleted, and HKEY_LOCAL_MACHINE
// cannot be opened for writing. A process starts not elevated, unless an elevated
// process of an administrator started it (ChildElevationEntry); a program whose
// manifest asks for administrator rights calls ElevateAsManifestAsks at start-up.
[[nodiscard]] bool ProcessElevated();
void SetProcessElevated(bool elevated);

// Whether the machine's user is an administrator: true unless the machine's
// registry says otherwise (HKLM\Software\Darvena Machine, value "UserIsAdministrator"
// 0) or the environment overrides it (DARVENA_USER_IS_ADMIN=0 or 1, for tests).
[[nodiscard]] bool MachineUserIsAdministrator();

// The rights a program's manifest asks for: when the running program's manifest
// asks for "requireAdministrator" (or "highestAvailable") and the machine's user is
// an administrator, the process becomes elevated; otherwise it stays as it is.
// Programs call it at start, before anything touches the machine on their behalf.
void ElevateAsManifestAsks();

// The environment variable by which a process hands its elevation to the processes
// it starts, as Windows hands an elevated token to children: "1" when elevated.
inline constexpr const char* kElevatedVariable = "DARVENA_ELEVATED";
// The entry "DARVENA_ELEVATED=1" for the environment of a process started by one
// whose elevation is `elevated`, or empty when the child is to start not elevated:
// only an elevated process of a user who is an administrator hands it on. A process
// that finds the entry takes it as its elevation only when its user is an
// administrator.
[[nodiscard]] std::string ChildElevationEntry(bool elevated);

}  // namespace platform

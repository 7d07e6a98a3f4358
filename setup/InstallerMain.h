// The installer's flow: the steps from the run marker to the installation, the
// folders and the earlier installation it installs over, and the start of the
// installed viewer.
#pragma once

#include <string>

namespace setup {

// The address of the program's web site, scheme and host, no trailing slash.
inline constexpr const char* WebSite = "http://darvena.example.org";

// The names of the files to install, each followed by ";"; consumed by CopyFiles.
extern std::string FileList;
// The uninstall key of an earlier installation known only in the 32-bit registry
// view (below HKEY_LOCAL_MACHINE), deleted once the new entry stands; or "".
extern std::string OldUninstallKey;

// Sets the product identity values of the common unit for the installer.
void SetIdentityValues();

// Resolves the Program Files folder, the shell folders, the menu group folders, the
// uninstall key and the program folder (an earlier installation's, when there is
// one). False after "No access to system registry" was reported.
bool PreparePaths();

// The whole installation, from the run marker to InstallProgram; true when the
// installed viewer is to be started.
bool InstallerMain();

// Starts the installed viewer from the program folder with an empty command line.
void RunViewer();

}  // namespace setup

// The uninstaller's flow: the identity values, where the installation is, and the
// checks and the question before anything is removed.
#pragma once

namespace uninstall {

// Sets the identity values the uninstaller uses: ProductName, RusTitle, EngTitle.
void SetIdentityValues();

// Fills the folder and key values from the registry and the environment:
// ProgramFilesFolder (and ProgramFilesValid), TempFolder, the shell folders, the
// four menu group folders, UninstallKey and ProgramFolder, which is the folder of
// the uninstall entry's "UninstallString" when it has one, else Program Files +
// ProductName. False after it has reported a registry value it cannot read.
bool FindInstallation();

// Checks the rights and the program folder, asks the user and, on Yes, removes the
// installation and starts the batch file that deletes the program files. False when
// a check failed (reported), the user declined or an error was reported.
bool RemoveInstallation();

// The whole program after the common start-up: the running marker (a running
// viewer is asked to quit), the identity values, FindInstallation and
// RemoveInstallation.
void RunUninstaller();

}  // namespace uninstall

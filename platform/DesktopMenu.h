// The desktop menu: a shortcut saved in one of the machine's Start Menu "Programs"
// folders (the all-users one and the user's, with their subfolders) or Desktop
// folders (C:\Users\Public\Desktop and the user's) also appears in the Linux
// desktop's application menu, as a freedesktop desktop entry under
// $XDG_DATA_HOME/applications/darvena-machine/ (default ~/.local/share), with the
// target program's icon under $XDG_DATA_HOME/icons/hicolor/. The entry goes when
// the shortcut goes. This is the one thing the machine writes outside its folder.
//
// Mirroring is a courtesy to the desktop: none of these routines reports a
// failure, and none makes the file operation that calls it fail.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ShellLink.h"

namespace platform {

// The folder of the machines' desktop entries; empty when neither XDG_DATA_HOME
// (absolute) nor HOME says where the user's data lives.
[[nodiscard]] std::optional<std::filesystem::path> DesktopMenuFolder();

// The desktop entry a shortcut file (Windows path) has or would have; empty when
// the shortcut does not lie in a menu or desktop folder of the machine, is no .lnk
// file, or there is no desktop menu folder.
[[nodiscard]] std::optional<std::filesystem::path> DesktopEntryFor(std::string_view linkPath);

// Writes (or rewrites) the desktop entry of the shortcut just saved at linkPath,
// when it lies in a menu or desktop folder of the machine.
void MirrorShortcut(std::string_view linkPath, const TShellLinkData& link);

// Mirrors the shortcut file at linkPath as it now stands on disk, after it was moved
// or copied there; a file that is no shell link gets no entry.
void MirrorShortcutFile(std::string_view linkPath);

// Removes this machine's desktop entries (and their icons) whose shortcut file no
// longer exists. The file routines call it after deleting a shortcut or a folder.
void ForgetDeletedShortcuts();

}  // namespace platform

// Folder helpers setup and uninstall share.
#pragma once

#include <string>

namespace darvena {

// A copy of Text without its last character when that is a backslash.
[[nodiscard]] std::string RemoveBackslash(const std::string& Text);

// Deletes the folder (given with or without its trailing backslash) with all it
// holds through the shell's file operation, silently and for good. False when the
// folder does not exist or the shell reports a failure.
bool DeleteFolderTree(const std::string& Folder);

}  // namespace darvena

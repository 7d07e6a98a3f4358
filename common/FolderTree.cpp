/*
 * Helpers that strip a trailing backslash and delete a folder tree through the shell's file
 * operation.
 */
#include "common/FolderTree.h"

#include "platform/Files.h"
#include "platform/ShellFileOperation.h"

namespace darvena {

std::string RemoveBackslash(const std::string& Text) {
  if (!Text.empty() && Text.back() == '\\') return Text.substr(0, Text.size() - 1);
  return Text;
}

bool DeleteFolderTree(const std::string& Folder) {
  const std::string path = RemoveBackslash(Folder);
  if (path.empty() || !platform::DirectoryExists(path)) return false;
  platform::TShFileOpStruct operation;
  operation.Func = platform::FO_DELETE;
  operation.From = path;
  // The shell reads From as a list of names ended by an empty one, so two null characters are
  // appended.
  operation.From.append(2, '\0');
  operation.Flags = platform::FOF_SILENT | platform::FOF_NOCONFIRMATION;
  return platform::SHFileOperation(operation) == 0;
}

}  // namespace darvena

// The shell's delete: every listed item is checked first (it exists, it is no
// drive's root, no Windows folder and nothing that holds one, and the rights rule
// lets this process change it), then each is deleted for good.
#include "platform/ShellFileOperation.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/FileRights.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/PlatformError.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The names of a double-zero-terminated list (a list whose last terminators are
// missing ends with the string).
std::vector<std::string> ListedNames(const std::string& list) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end == at) break;
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

bool HoldsOrIs(const fs::path& item, const fs::path& protectedFolder) {
  auto p = protectedFolder.begin();
  for (auto i = item.begin(); i != item.end(); ++i, ++p) {
    if (i->empty() && std::next(i) == item.end()) break;
    if (p == protectedFolder.end() || *p != *i) return false;
  }
  return true;
}

// A drive's root (C:\ or Z:\, the POSIX root) and the Windows folder are never
// deleted, nor a folder that holds them (the machine's own folder, seen from Z:).
bool Refused(const fs::path& posix) {
  std::error_code ec;
  const fs::path item = fs::weakly_canonical(posix, ec);
  if (ec || item == item.root_path()) return true;
  for (const char* keep : {"C:\\", layout::kWindows}) {
    const std::optional<fs::path> folder = ToPosixPath(keep);
    if (folder && HoldsOrIs(item, fs::weakly_canonical(*folder, ec))) return true;
  }
  return false;
}

// A single file or link: deleted even when read-only, as the shell does.
uint32_t DeleteOneFile(const std::string& name, const struct stat& st) {
  const bool readOnly = !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
  if (readOnly)
    if (const TWinResult r = SetFileAttributes(name, 0); !r) return r.Error;
  const TWinResult r = DeleteFile(name);
  if (!r && readOnly) (void)SetFileAttributes(name, kFileAttributeReadOnly);
  return r.Error;
}

}  // namespace

int SHFileOperation(TShFileOpStruct& operation) {
  operation.AnyOperationsAborted = false;
  if (operation.Func != FO_DELETE) return static_cast<int>(kErrorInvalidParameter);
  const std::vector<std::string> names = ListedNames(operation.From);
  if (names.empty()) return kDeInvalidFiles;

  std::vector<struct stat> found(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::optional<fs::path> posix = ToPosixPath(names[i]);
    if (!posix || lstat(posix->c_str(), &found[i]) != 0 || Refused(*posix)) return kDeInvalidFiles;
    if (!ProcessElevated() && detail::ProtectedPath(*posix, S_ISDIR(found[i].st_mode)))
      return static_cast<int>(kErrorAccessDenied);
  }

  uint32_t firstError = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t error =
        S_ISDIR(found[i].st_mode) ? DeleteTree(names[i]).Error : DeleteOneFile(names[i], found[i]);
    if (firstError == 0) firstError = error;
  }
  return static_cast<int>(firstError);
}

}  // namespace platform

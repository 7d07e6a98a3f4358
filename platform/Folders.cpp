// Folders over Windows paths: creating and removing them, finding files, the
// current folder, full path names and the program's own file.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"
#include "platform/DesktopMenu.h"
#include "platform/FileRights.h"
#include "platform/Files.h"
#include "platform/FilesInUse.h"
#include "platform/HostNames.h"
#include "platform/Machine.h"
#include "platform/TreeRemoval.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using detail::MissingError;
using detail::ProtectedPath;
using detail::WinErrorOf;

// Follows symbolic links, so a link to a folder counts as one; a path that cannot be stat'ed is
// not a folder.
bool IsFolder(const fs::path& posix) {
  struct stat st;
  return stat(posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Wildcard match of a Windows-1251 name against a mask, without regard to case:
// "*" any run of characters, "?" one character.
bool Wildcard(std::string_view name, std::string_view mask) {
  // starMask is the last '*' seen and starName the name position it began at; on a mismatch the
  // star takes one more character. For "ab.txt" against "*.txt", the star takes nothing, then "a",
  // then "ab", and ".txt" matches.
  size_t n = 0, m = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || AnsiUpper(static_cast<unsigned char>(mask[m])) ==
                                                  AnsiUpper(static_cast<unsigned char>(name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // Stars left at the end of the mask match the empty rest, so "ab" matches "ab*".
  while (m < mask.size() && mask[m] == '*')
    ++m;
  return m == mask.size();
}

// The Windows reading of a mask: "*.*" is everything; "name.*" also matches a
// name without an extension; "name." matches only names without one.
bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*" || mask == "*.*") return true;
  // For "readme.*", "readme" matches the shortened mask "readme"; "readme.txt" fails that but
  // matches the full mask further down.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      Wildcard(name, mask.substr(0, mask.size() - 2)))
    return true;
  // A single trailing dot ("readme.") asks for names with no dot at all; a mask ending in ".."
  // takes the plain match.
  if (mask.size() >= 2 && mask.back() == '.' && mask[mask.size() - 2] != '.')
    return name.find('.') == std::string_view::npos &&
           Wildcard(name, mask.substr(0, mask.size() - 1));
  return Wildcard(name, mask);
}

TFindData Describe(const fs::path& folder, const char* entry) {
  TFindData d;
  d.Name = HostNameToAnsi(entry);
  const fs::path full = folder / entry;
  struct stat st;
  // stat describes a link's target; a dangling link falls back to lstat, and if both fail only
  // Name is filled.
  if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return d;
  const bool dots = std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0;
  d.Attributes = S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
  // Read-only comes from the owner's write bit alone; a leading dot hides every name but "." and
  // "..".
  if ((st.st_mode & S_IWUSR) == 0) d.Attributes |= kFileAttributeReadOnly;
  if (entry[0] == '.' && !dots) d.Attributes |= kFileAttributeHidden;
  d.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  d.LastWriteTime = static_cast<int64_t>(st.st_mtime);
  return d;
}

}  // namespace

TWinResult CreateDirectory(std::string_view path) {
  const auto posix = ToPosixPath(path);
  if (!posix) return TWinResult::Fail(kErrorPathNotFound);
  // Protected paths are refused before the disk is touched; parents are not made, so a missing one
  // reports path not found.
  if (!ProcessElevated() && ProtectedPath(*posix)) return TWinResult::Fail(kErrorAccessDenied);
  if (mkdir(posix->c_str(), 0777) != 0)
    return TWinResult::Fail(errno == ENOENT ? kErrorPathNotFound : WinErrorOf(errno));
  return TWinResult::Ok();
}

TWinResult ForceDirectories(std::string_view path) {
  std::string folder(path);
  // Trailing separators go, but never below three characters, so a root like "C:\" keeps its
  // backslash.
  while (folder.size() > 3 && IsPathSeparator(folder.back()))
    folder.pop_back();
  if (DirectoryExists(folder)) return TWinResult::Ok();
  std::string parent = ExtractFilePath(folder);
  while (parent.size() > 3 && IsPathSeparator(parent.back()))
    parent.pop_back();
  // Parents are made first; the size test stops the recursion where the parent no longer shrinks.
  // "C:\a\b\" recurses to "C:\a" and then "C:\".
  if (!parent.empty() && parent.size() < folder.size())
    if (TWinResult r = ForceDirectories(parent); !r) return r;
  const TWinResult r = CreateDirectory(folder);
  return r || r.Error == kErrorAlreadyExists ? TWinResult::Ok() : r;
}

TWinResult RemoveDirectory(std::string_view path) {
  const auto posix = ToPosixPath(path);
  if (!posix) return TWinResult::Fail(kErrorPathNotFound);
  struct stat st;
  // lstat, so a symbolic link, even to a folder, gets kErrorDirectory instead of being removed
  // through.
  if (lstat(posix->c_str(), &st) != 0) return TWinResult::Fail(MissingError(*posix));
  if (!S_ISDIR(st.st_mode)) return TWinResult::Fail(kErrorDirectory);
  if (!ProcessElevated() && ProtectedPath(*posix, true))
    return TWinResult::Fail(kErrorAccessDenied);
  if (rmdir(posix->c_str()) != 0)
    return TWinResult::Fail(errno == EEXIST ? kErrorDirNotEmpty : WinErrorOf(errno));
  return TWinResult::Ok();
}

TWinResult DeleteTree(std::string_view path) {
  const auto posix = ToPosixPath(path);
  if (!posix) return TWinResult::Fail(kErrorPathNotFound);
  struct stat st;
  // A missing path, a file or a link to a folder all give file not found.
  if (lstat(posix->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return TWinResult::Fail(kErrorFileNotFound);
  if (!ProcessElevated() && ProtectedPath(*posix, true))
    return TWinResult::Fail(kErrorAccessDenied);
  // Files running programs hold stay, as the shell's delete leaves them; the rest goes.
  const uint32_t error = detail::RemoveTree(*posix, detail::FilesInUseNow());
  // The shortcuts the tree held take their desktop entries with them.
  ForgetDeletedShortcuts();
  // RemoveTree gives 0 when everything went, otherwise the Windows error it met, such as access
  // denied for a held file.
  return error == 0 ? TWinResult::Ok() : TWinResult::Fail(error);
}

std::vector<TFindData> FindFiles(std::string_view pattern) {
  std::vector<TFindData> found;
  const std::string folder = ExtractFilePath(pattern);
  const std::string mask = ExtractFileName(pattern);
  // A pattern ending in a separator has no mask and finds nothing; one without a folder searches
  // the current folder.
  if (mask.empty()) return found;
  const auto posix = ToPosixPath(folder.empty() ? std::string_view(".") : folder);
  if (!posix) return found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(posix->c_str()), closedir);
  if (!dir) return found;
  const fs::path canonical = posix->lexically_normal();
  // A drive root's Windows form, such as "C:\", is three characters long; there "." and ".." are
  // left out.
  const bool driveRoot = ToWindowsPath(canonical).size() == 3;
  while (const dirent* e = readdir(dir.get())) {
    const bool dots = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
    if (dots && driveRoot) continue;
    // Masks meet the Windows form, so a kept name begins with kHostNameMark and only a leading "*"
    // or "?" matches it.
    if (!MatchesMask(HostNameToAnsi(e->d_name), mask)) continue;
    found.push_back(Describe(*posix, e->d_name));
  }
  // Listed by name, as the file system of Windows lists a folder: without regard
  // to case, by the characters' code points; names equal so are ordered by their
  // bytes, so that the order never depends on the host's.
  auto key = [](const std::string& name) {
    // DisplayFileName gives a kept name its readable form, so it sorts among the others rather
    // than by its mark byte.
    std::u32string k;
    for (const char c : DisplayFileName(name))
      k += AnsiToUnicode(AnsiUpper(static_cast<unsigned char>(c)));
    return k;
  };
  std::vector<std::pair<std::u32string, size_t>> keys;
  keys.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i)
    keys.emplace_back(key(found[i].Name), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return found[a.second].Name < found[b.second].Name;
  });
  std::vector<TFindData> sorted;
  sorted.reserve(found.size());
  for (const auto& k : keys)
    sorted.push_back(std::move(found[k.second]));
  return sorted;
}

std::string GetCurrentDirectory() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // When the current folder cannot be read, the root "/" is used instead, whose Windows form is on
  // drive Z:.
  return ToWindowsPath(ec ? fs::path("/") : cwd);
}

TWinResult SetCurrentDirectory(std::string_view path) {
  const auto posix = ToPosixPath(path);
  // A path naming a file rather than a folder also gets path not found.
  if (!posix || !IsFolder(*posix)) return TWinResult::Fail(kErrorPathNotFound);
  if (chdir(posix->c_str()) != 0) return TWinResult::Fail(WinErrorOf(errno));
  return TWinResult::Ok();
}

std::string GetFullPathName(std::string_view path) {
  const auto posix = ToPosixPath(path);
  if (!posix) return {};
  return ToWindowsPath(*posix);
}

std::string GetModuleFileName() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : ToWindowsPath(exe);
}

}  // namespace platform

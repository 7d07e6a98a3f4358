// Folder trees deleted through descriptors: every folder is opened relative to its
// parent with O_NOFOLLOW, so a symbolic link (even one swapped in while the tree is
// being deleted) is never entered, only unlinked.
#include "platform/TreeRemoval.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/FileRights.h"

namespace platform::detail {
namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A read-only folder does not keep the shell from deleting what it holds; here the
// owner needs the rights to list and change it.
void MakeChangeable(int folder) {
  struct stat st;
  constexpr mode_t kOwnerAll = S_IRUSR | S_IWUSR | S_IXUSR;
  if (fstat(folder, &st) == 0 && (st.st_mode & kOwnerAll) != kOwnerAll)
    fchmod(folder, (st.st_mode & 07777) | kOwnerAll);
}

std::vector<std::string> EntriesOf(int folder) {
  std::vector<std::string> names;
  const int listing = dup(folder);
  if (listing < 0) return names;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return names;
  }
  while (const dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  closedir(dir);
  return names;
}

// Empties an open folder; the first failure's errno, or 0.
int EmptyFolder(int folder) {
  MakeChangeable(folder);
  int firstError = 0;
  const auto failed = [&](int err) {
    if (firstError == 0) firstError = err;
  };
  for (const std::string& name : EntriesOf(folder)) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) failed(errno);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) failed(errno);
      continue;
    }
    const int sub = openat(folder, name.c_str(), kOpenFolder);
    if (sub < 0) {
      failed(errno);
      continue;
    }
    const int inner = EmptyFolder(sub);
    close(sub);
    if (inner != 0) {
      failed(inner);
      continue;
    }
    if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) failed(errno);
  }
  return firstError;
}

}  // namespace

uint32_t RemoveTree(const std::filesystem::path& posix) {
  const int folder = open(posix.c_str(), kOpenFolder);
  if (folder < 0) return WinErrorOf(errno == ELOOP ? ENOTDIR : errno);
  const int error = EmptyFolder(folder);
  close(folder);
  if (error != 0) return WinErrorOf(error);
  if (rmdir(posix.c_str()) != 0) return WinErrorOf(errno);
  return 0;
}

}  // namespace platform::detail

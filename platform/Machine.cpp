#include "platform/Machine.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/CodePage.h"
#include "platform/PlatformError.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Bumped when the layout gains something, so that older machines are completed.
constexpr const char* kLayoutVersion = "1";

// The POSIX path of a fixed Windows path of drive C: (no resolution: provisioning
// names every folder exactly as it creates it).
fs::path DriveCPath(const fs::path& driveC, std::string_view winPath) {
  fs::path p = driveC;
  for (const std::string& part : SplitPath(winPath.substr(2)))
    p /= AnsiToUtf8(part);
  return p;
}

// mkdir -p that takes a folder made meanwhile by another process as success.
bool MakeFolders(const fs::path& folder) {
  fs::path built;
  for (const fs::path& part : folder) {
    built /= part;
    if (mkdir(built.c_str(), 0777) == 0) continue;
    if (errno != EEXIST) return false;
    struct stat st;
    if (stat(built.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

// Writes a small file atomically (a uniquely named temporary, then a rename).
void WriteStamp(const fs::path& file, const std::string& text) {
  std::string tmpl = file.string() + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!ok || rename(tmpl.c_str(), file.c_str()) != 0) unlink(tmpl.c_str());
}

void ProvisionFolders(const fs::path& root) {
  const std::string user = MachineUserName();
  const fs::path stamp =
      root / (std::string(".provisioned-") + kLayoutVersion + "-" + AnsiToUtf8(user));
  if (access(stamp.c_str(), F_OK) == 0) return;

  const fs::path driveC = root / "drive_c";
  if (!MakeFolders(driveC))
    throw EPlatformError(kErrorAccessDenied,
                         "Cannot create the machine folder " + Utf8ToAnsi(root.string()));
  const std::string profile = UserProfileFolder();
  std::vector<std::string> folders = {layout::kProgramFiles,   layout::kProgramFilesX86,
                                      layout::kCommonPrograms, layout::kCommonStartup,
                                      layout::kCommonDesktop,  "C:\\Users\\Public\\Documents",
                                      layout::kSystem32};
  for (const char* sub : {layout::kDesktop, layout::kPersonal, layout::kAppData, layout::kPrograms,
                          layout::kStartup, layout::kTemp})
    folders.push_back(profile + "\\" + sub);
  for (const std::string& folder : folders)
    if (!MakeFolders(DriveCPath(driveC, folder)))
      throw EPlatformError(kErrorAccessDenied, "Cannot create the machine folder " + folder);
  WriteStamp(stamp, user + "\n");
}

// Whether the machine's copy of a tool is to be (re)written from source: it is
// missing, is no regular file (machines of older layouts held symbolic links into a
// build folder), or source is newer. A copy takes its source's modification time,
// so a copy made from this very file is never rewritten, and a program of an older
// build never puts its older tool over a newer one.
bool CopyIsStale(const struct stat& source, const fs::path& copy) {
  struct stat st;
  if (lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) return false;
  if (source.st_mtim.tv_sec != st.st_mtim.tv_sec) return source.st_mtim.tv_sec > st.st_mtim.tv_sec;
  if (source.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
    return source.st_mtim.tv_nsec > st.st_mtim.tv_nsec;
  return source.st_size != st.st_size;
}

bool CopyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Puts a copy of source in place of copy when the copy is stale. The new copy is
// made under a name of its own beside it and then replaces the copy in one rename,
// so a process that runs the tool meanwhile finds the old copy or the new one,
// whole, and several processes doing the same at once each rename a whole copy.
// The copy is a second name of the source's file (a hard link) where the file
// system allows one: it costs no space, and it is the machine's own all the same,
// since it outlives the source's name (a build writes a program anew rather than
// changing it in place). Elsewhere the bytes are copied.
void RefreshTool(const fs::path& source, const fs::path& copy) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !CopyIsStale(st, copy)) {
    close(in);
    return;
  }
  static std::atomic<unsigned> serial{0};
  std::string temporary =
      copy.parent_path() / ("." + copy.filename().string() + "." + std::to_string(getpid()) + "." +
                            std::to_string(serial++) + ".new");
  // A source that not everyone may run is copied: the copy is made runnable.
  bool ok = (st.st_mode & 0111) == 0111 && link(source.c_str(), temporary.c_str()) == 0;
  if (!ok) {
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (out >= 0) {
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ok = CopyBytes(in, out) && fchmod(out, 0755) == 0 && futimens(out, times) == 0;
      ok = close(out) == 0 && ok;
    }
  }
  close(in);
  // Another provisioner may have put a newer copy there meanwhile.
  if (!ok || !CopyIsStale(st, copy) || rename(temporary.c_str(), copy.c_str()) != 0)
    unlink(temporary.c_str());
}

}  // namespace

fs::path MachineRoot() {
  fs::path root;
  if (const char* m = std::getenv("DARVENA_MACHINE"); m && *m) {
    root = m;
  } else {
    fs::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
      base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
      base = fs::path(h) / ".local" / "share";
    } else {
      base = "/tmp";
    }
    root = base / "darvena" / "machine";
  }
  if (root.is_relative()) {
    // Taken against the folder current when the process first asks, so that a
    // later change of the current folder does not move the machine.
    static std::mutex mutex;
    static std::string given;
    static fs::path absolute;
    std::lock_guard lock(mutex);
    if (given != root.string()) {
      std::error_code ec;
      given = root.string();
      absolute = fs::absolute(root, ec);
    }
    root = absolute;
  }
  return root.lexically_normal();
}

void ProvisionMachine() {
  // The machine is provisioned once per process and machine folder; later calls
  // cost a comparison. A call made while provisioning runs on the same thread (a
  // part of the machine that opens files of the machine) returns at once.
  static std::recursive_mutex mutex;
  static std::string provisioned;
  static bool busy = false;
  const fs::path root = MachineRoot();
  std::lock_guard lock(mutex);
  if (busy || provisioned == root.string()) return;
  busy = true;
  struct TDone {
    ~TDone() { busy = false; }
  } done;
  ProvisionFolders(root);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) CopySystemTools(exe.parent_path());
  // The registry's provisioning belongs here: ProvisionRegistry().
  provisioned = root.string();
}

bool MachineAvailable() {
  try {
    ProvisionMachine();
    return true;
  } catch (const EPlatformError&) {
    // The one failure of provisioning: the folder cannot be made. The caller words it.
    return false;
  }
}

void CopySystemTools(const fs::path& toolsFolder) {
  const fs::path system32 = DriveCPath(MachineRoot() / "drive_c", layout::kSystem32);
  // Beside the program in a build; an installed product keeps them in its library
  // folder.
  const fs::path folders[] = {toolsFolder, toolsFolder / ".." / "lib" / "darvena"};
  const struct {
    const char* copy;
    const char* names[2];
  } tools[] = {{"cmd.exe", {"cmd.exe", "cmd.exe"}}, {"reg.exe", {"reg", "reg.exe"}}};
  for (const auto& tool : tools) {
    for (const fs::path& folder : folders) {
      const fs::path* found = nullptr;
      fs::path candidates[2] = {folder / tool.names[0], folder / tool.names[1]};
      for (const fs::path& candidate : candidates) {
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          found = &candidate;
          break;
        }
      }
      if (!found) continue;
      RefreshTool(*found, system32 / tool.copy);
      break;
    }
  }
}

std::string MachineUserName() {
  for (const char* name : {"USER", "LOGNAME"})
    if (const char* v = std::getenv(name); v && *v) return Utf8ToAnsi(v);
  return "user";
}

std::string UserProfileFolder() {
  return "C:\\Users\\" + MachineUserName();
}

}  // namespace platform

// Each running program of the machine keeps one record in <machine>/inuse/, a file
// named "<pid>-XXXXXX" that it holds locked (flock, exclusive) for as long as it
// lives. A line of the record names one file it holds: "<device> <inode> <path>",
// the path only for people looking. The lock goes with the process's last
// descriptor, killed or not, so a record whose lock is free is a leftover: it is
// ignored, and removed by whoever comes across it.
//
// A record is written under a hidden name (".new-...") and locked before it is
// renamed into view, so every record in view whose lock is free really is a
// leftover; readers skip hidden names.
#include "platform/FilesInUse.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Machine.h"
#include "platform/PosixFd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A hidden record left by a process killed while it wrote it, removed after this.
constexpr time_t kAbandonedAfterSeconds = 60;

fs::path RecordsFolder() {
  return MachineRoot() / "inuse";
}

// Whether another process holds Fd's file locked. A shared probe, so that two
// processes looking at once never take each other for a holder.
bool HeldByLiveProcess(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

// The identities a record lists.
std::vector<detail::TFileIdentity> ReadRecord(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  std::vector<detail::TFileIdentity> files;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    char* end = nullptr;
    detail::TFileIdentity id;
    id.Device = std::strtoull(line.c_str(), &end, 10);
    if (end == line.c_str() || *end != ' ') continue;
    const char* inode = end + 1;
    id.Inode = std::strtoull(inode, &end, 10);
    if (end == inode) continue;
    files.push_back(id);
  }
  return files;
}

// Goes through the records in view, live or not, each opened for reading: Visit(fd,
// file) returns false to stop. Records of dead programs that Visit leaves are not
// removed here.
template <class TVisit>
void ForEachRecord(TVisit visit) {
  std::error_code ec;
  for (fs::directory_iterator it(RecordsFolder(), ec), last; !ec && it != last; it.increment(ec)) {
    const fs::path& file = it->path();
    if (file.filename().string().starts_with(".")) continue;
    TPosixFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid()) continue;
    if (!visit(fd.Get(), file)) return;
  }
}

// Removes the records of dead programs, and hidden records abandoned half-written.
void RemoveLeftovers() {
  std::error_code ec;
  for (fs::directory_iterator it(RecordsFolder(), ec), last; !ec && it != last; it.increment(ec)) {
    const fs::path& file = it->path();
    TPosixFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid() || HeldByLiveProcess(fd.Get())) continue;
    if (file.filename().string().starts_with(".")) {
      struct stat st;
      if (::fstat(fd.Get(), &st) != 0 || std::time(nullptr) - st.st_mtime < kAbandonedAfterSeconds)
        continue;
    }
    ::unlink(file.c_str());
  }
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' &&
         (tail[3] | 0x20) == 'l';
}

void AddLine(std::string& text, uint64_t device, uint64_t inode, const std::string& path) {
  text += std::to_string(device) + " " + std::to_string(inode) + " " + path + "\n";
}

// The record's text: the program file, then every .dll the process has mapped.
std::string DescribeProgramFiles() {
  std::string text;
  struct stat st;
  if (::stat("/proc/self/exe", &st) == 0) {
    std::error_code ec;
    AddLine(text, st.st_dev, st.st_ino, fs::read_symlink("/proc/self/exe", ec).string());
  }
  // A line of maps: address, permissions, offset, device (major:minor, hexadecimal),
  // inode, then the path of the file mapped.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::set<detail::TFileIdentity> seen;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (!EndsWithDll(fs::path(path).filename().string())) continue;  // "(deleted)" too
    std::istringstream fields(line.substr(0, slash));
    std::string address, permissions, offset, device;
    uint64_t inode = 0;
    if (!(fields >> address >> permissions >> offset >> device >> inode)) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2) continue;
    // The identity of the mapping itself, and the one its path shows (the same file
    // may show another device number through stat, as on layered file systems).
    const detail::TFileIdentity mapped{makedev(major, minor), inode};
    if (seen.insert(mapped).second) AddLine(text, mapped.Device, mapped.Inode, path);
    if (::stat(path.c_str(), &st) == 0 && st.st_ino == inode) {
      const detail::TFileIdentity shown{st.st_dev, st.st_ino};
      if (seen.insert(shown).second) AddLine(text, shown.Device, shown.Inode, path);
    }
  }
  return text;
}

// The record this process holds: its descriptor keeps the lock, so it is kept for
// the life of the process.
struct THeldRecord {
  std::mutex Mutex;
  TPosixFd Fd;
  fs::path File;
};

THeldRecord& HeldRecord() {
  static THeldRecord record;
  return record;
}

// Writes, locks and shows a new record, then lets go of the one held before (the
// files stay held throughout). False when the machine cannot keep it.
bool WriteRecord() {
  // Only the records' folder is made, not the whole machine: a program may hold its
  // files before (or without) touching anything else of the machine.
  const fs::path folder = RecordsFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string pid = std::to_string(::getpid());
  std::string hidden = (folder / (".new-" + pid + "-XXXXXX")).string();
  TPosixFd fd(::mkostemp(hidden.data(), O_CLOEXEC));
  if (!fd.Valid()) return false;
  const std::string text = DescribeProgramFiles();
  bool ok = ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && ::fchmod(fd.Get(), 0644) == 0 &&
            ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const fs::path shown = folder / (pid + hidden.substr(hidden.size() - 7));  // "-XXXXXX"
  ok = ok && ::rename(hidden.c_str(), shown.c_str()) == 0;
  if (!ok) {
    ::unlink(hidden.c_str());
    return false;
  }
  THeldRecord& held = HeldRecord();
  std::lock_guard lock(held.Mutex);
  if (!held.File.empty()) ::unlink(held.File.c_str());
  held.Fd = std::move(fd);
  held.File = shown;
  return true;
}

}  // namespace

void HoldProgramFiles() {
  try {
    RemoveLeftovers();
    (void)WriteRecord();
  } catch (const std::exception&) {
    // Swallowed on purpose: a machine that cannot keep the record (no room, no
    // rights) must not stop the program; its files are then simply not protected.
  }
}

bool FileInUse(std::string_view winPath) {
  const auto posix = ToPosixPath(winPath);
  return posix && detail::PathInUse(*posix);
}

namespace detail {

bool PathInUse(const fs::path& posix) {
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const TFileIdentity wanted{st.st_dev, st.st_ino};
  bool inUse = false;
  ForEachRecord([&](int fd, const fs::path& file) {
    for (const TFileIdentity& id : ReadRecord(fd))
      if (id == wanted) {
        if (HeldByLiveProcess(fd)) {
          inUse = true;
          return false;
        }
        ::unlink(file.c_str());  // its program died without letting go
        break;
      }
    return true;
  });
  return inUse;
}

std::set<TFileIdentity> FilesInUseNow() {
  std::set<TFileIdentity> files;
  ForEachRecord([&](int fd, const fs::path&) {
    if (HeldByLiveProcess(fd))
      for (const TFileIdentity& id : ReadRecord(fd))
        files.insert(id);
    return true;
  });
  return files;
}

}  // namespace detail

}  // namespace platform

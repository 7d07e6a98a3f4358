// Files over Windows paths: queries, whole-file reading and writing, deleting,
// moving and copying.
#include "platform/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "platform/BigBuffer.h"
#include "platform/CodePage.h"
#include "platform/DesktopMenu.h"
#include "platform/FileRights.h"
#include "platform/FilesInUse.h"
#include "platform/Machine.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using detail::MissingError;
using detail::PathInUse;
using detail::ProtectedPath;
using detail::WinErrorOf;

// Only the owner's write bit counts; group and other bits play no part.
bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

// The error of a failed POSIX call on posix: a missing file tells whether its
// folder exists.
uint32_t ErrorFor(int err, const fs::path& posix) {
  return err == ENOENT ? MissingError(posix) : WinErrorOf(err);
}

// A path of the same folder for a temporary file, made by mkstemp; -1 on failure.
int MakeTemporary(const fs::path& target, std::string& name) {
  // mkstemp fills in the six Xs of name in place and creates the file. Placing it in target's own
  // folder keeps the later rename on one file system.
  name = (target.parent_path() / ("." + target.filename().string() + ".~XXXXXX")).string();
  return mkstemp(name.data());
}

// write may take fewer bytes than asked, so the rest is written on. EINTR is retried, and any
// other error leaves errno for the caller.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes a temporary beside target through fill(fd), gives it mode, then renames
// it over target. Nothing is left behind on failure.
template <class TFill>
TWinResult ReplaceAtomically(const fs::path& target, mode_t mode, TFill fill) {
  std::string temp;
  const int fd = MakeTemporary(target, temp);
  if (fd < 0) return TWinResult::Fail(ErrorFor(errno, target));
  int err = 0;
  // The mode is set and the data synced before the rename, so the name never points at a file with
  // part of its data or the temporary's mode.
  if (!fill(fd) || fchmod(fd, mode) != 0 || fsync(fd) != 0) err = errno ? errno : EIO;
  // A close error counts only when nothing failed earlier, so the first error is the one reported.
  if (close(fd) != 0 && err == 0) err = errno;
  // rename swaps the name in one step: a reader opens either the old file or the new.
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    // Every failure removes the temporary; target itself was never touched.
    unlink(temp.c_str());
    return TWinResult::Fail(WinErrorOf(err));
  }
  return TWinResult::Ok();
}

mode_t CurrentUmask() {
  // umask can only be read by setting it, so a placeholder mask is set and the old one restored at
  // once.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The mode a file written to target gets: the old file's, or a new file's.
mode_t ModeFor(const fs::path& target, const struct stat* old) {
  // A replaced file keeps its permission bits, setuid, setgid and sticky included.
  if (old) return old->st_mode & 07777;
  // A new file gets NewFileMode less the umask, as open would give it: 0777 under umask 022 gives
  // 0755.
  return static_cast<mode_t>(detail::NewFileMode(target)) & ~CurrentUmask();
}

// The code travels inside the exception, which is how TryReadWholeFile recovers it.
[[noreturn]] void ThrowRead(uint32_t code, std::string_view path) {
  std::string why;
  switch (code) {
    case kErrorFileNotFound:
      why = "The file does not exist.";
      break;
    case kErrorPathNotFound:
      why = "The path does not exist.";
      break;
    case kErrorAccessDenied:
      why = "Access is denied.";
      break;
    case kErrorFileTooLarge:
      why = "The file is too large to be read (2 GB or more).";
      break;
    case kErrorNotEnoughMemory:
      why = "Not enough memory to read the file.";
      break;
    default:
      why = "The file cannot be read (error " + std::to_string(code) + ").";
  }
  throw EPlatformError(code, "Cannot read \"" + std::string(path) + "\": " + why);
}

}  // namespace

bool FileExists(std::string_view path) {
  const auto posix = ToPosixPath(path);
  struct stat st;
  // stat follows links, so a link to a file counts; a path that cannot be converted gives false.
  return posix && stat(posix->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  const auto posix = ToPosixPath(path);
  struct stat st;
  return posix && stat(posix->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(std::string_view path) {
  const auto posix = ToPosixPath(path);
  struct stat st;
  if (!posix || stat(posix->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

uint32_t GetFileAttributes(std::string_view path) {
  const auto posix = ToPosixPath(path);
  struct stat st;
  if (!posix || stat(posix->c_str(), &st) != 0) return kInvalidFileAttributes;
  // Every entry that is not a folder carries the archive bit.
  uint32_t a = S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
  if (IsReadOnly(st)) a |= kFileAttributeReadOnly;
  const std::string name = posix->filename().string();
  // The size test and the ".." test keep "." and ".." unhidden, while ".profile" is hidden.
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= kFileAttributeHidden;
  return a;
}

TWinResult SetFileAttributes(std::string_view path, uint32_t attributes) {
  const auto posix = ToPosixPath(path);
  if (!posix) return TWinResult::Fail(kErrorPathNotFound);
  struct stat st;
  if (stat(posix->c_str(), &st) != 0) return TWinResult::Fail(ErrorFor(errno, *posix));
  // The rights rule is checked after stat, so a missing path reports missing rather than denied.
  if (!ProcessElevated() && ProtectedPath(*posix)) return TWinResult::Fail(kErrorAccessDenied);
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits, but clearing it restores only the owner's: 0664
  // becomes 0444, which then becomes 0644. Every other bit of attributes is ignored.
  if (attributes & kFileAttributeReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (chmod(posix->c_str(), mode) != 0) return TWinResult::Fail(WinErrorOf(errno));
  return TWinResult::Ok();
}

// Only EPlatformError is caught; other exceptions pass through. On success *error is set to 0; on
// failure the optional is empty.
std::optional<std::string> TryReadWholeFile(std::string_view path, uint32_t* error) {
  uint32_t code = 0;
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const EPlatformError& e) {
    code = e.Code();
  }
  if (error) *error = code;
  return bytes;
}

std::string ReadWholeFile(std::string_view path) {
  const auto posix = ToPosixPath(path);
  if (!posix) ThrowRead(kErrorPathNotFound, path);
  // Only a regular file has a whole content: a named pipe, a device or a socket is
  // refused before it is opened, since opening one can wait for ever (a pipe without
  // a writer) or reading it never ends (/dev/zero). Opened without blocking, in
  // case the name is swapped for such a thing between the look and the open.
  struct stat st;
  // A failed stat is not reported here; the open below then fails with the real error.
  if (stat(posix->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ThrowRead(kErrorAccessDenied, path);
  const int fd = open(posix->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowRead(ErrorFor(errno, *posix), path);
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  // Checked again on the descriptor, since only fstat describes the file actually opened. TCloser
  // closes it on every throw.
  if (fstat(fd, &st) != 0) ThrowRead(WinErrorOf(errno), path);
  if (!S_ISREG(st.st_mode)) ThrowRead(kErrorAccessDenied, path);
  // Refused before any allocation, so nothing is read from an oversized file.
  if (st.st_size > kMaxReadSize) ThrowRead(kErrorFileTooLarge, path);

  std::string bytes;
  try {
    // Sized from fstat; a file that grows meanwhile (or reports no size, as under
    // /proc) is read on to its end, within the same limit.
    ReserveLarge(bytes, static_cast<size_t>(st.st_size));
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
      if (have == bytes.size()) {
        // Expected end: probe for more without doubling the buffer.
        char more[4096];
        const ssize_t n = read(fd, more, sizeof more);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowRead(WinErrorOf(errno), path);
        if (n == 0) break;
        // Growth past the expected end is held to the same kMaxReadSize limit.
        if (have + static_cast<size_t>(n) > static_cast<size_t>(kMaxReadSize))
          ThrowRead(kErrorFileTooLarge, path);
        bytes.append(more, static_cast<size_t>(n));
        have += static_cast<size_t>(n);
        continue;
      }
      const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowRead(WinErrorOf(errno), path);
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    // If the file shrank after fstat, only the bytes actually read remain.
    bytes.resize(have);
  } catch (const std::bad_alloc&) {
    // Only allocation failures from reserving, resizing or appending land here. The EPlatformError
    // that ThrowRead raises inside the try passes by.
    ThrowRead(kErrorNotEnoughMemory, path);
  }
  return bytes;
}

TWinResult WriteWholeFile(std::string_view path, std::string_view bytes) {
  const auto posix = ToPosixPath(path);
  if (!posix) return TWinResult::Fail(kErrorPathNotFound);
  // The checks run in order: the rights rule, then a folder or read-only file, then a file a
  // running program holds, then a missing folder. Each one fails before anything is written.
  if (!ProcessElevated() && ProtectedPath(*posix)) return TWinResult::Fail(kErrorAccessDenied);
  struct stat st;
  const bool exists = stat(posix->c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || IsReadOnly(st)))
    return TWinResult::Fail(kErrorAccessDenied);
  if (exists && PathInUse(*posix)) return TWinResult::Fail(kErrorSharingViolation);
  // A missing file is fine when its folder exists, since MissingError then answers
  // kErrorFileNotFound rather than kErrorPathNotFound.
  if (!exists && MissingError(*posix) == kErrorPathNotFound)
    return TWinResult::Fail(kErrorPathNotFound);
  return ReplaceAtomically(*posix, ModeFor(*posix, exists ? &st : nullptr),
                           [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

TWinResult DeleteFile(std::string_view path) {
  const auto posix = ToPosixPath(path);
  if (!posix) return TWinResult::Fail(kErrorPathNotFound);
  struct stat st;
  // lstat looks at a symbolic link itself, so deleting a link removes the link and never its
  // target.
  if (lstat(posix->c_str(), &st) != 0) return TWinResult::Fail(ErrorFor(errno, *posix));
  if (S_ISDIR(st.st_mode)) return TWinResult::Fail(kErrorAccessDenied);
  if (!ProcessElevated() && ProtectedPath(*posix)) return TWinResult::Fail(kErrorAccessDenied);
  if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) return TWinResult::Fail(kErrorAccessDenied);
  if (PathInUse(*posix)) return TWinResult::Fail(kErrorAccessDenied);
  if (unlink(posix->c_str()) != 0) return TWinResult::Fail(WinErrorOf(errno));
  // A shortcut of the menu or the desktop takes its desktop entry with it.
  if (AnsiSameText(ExtractFileExt(path), ".lnk")) ForgetDeletedShortcuts();
  return TWinResult::Ok();
}

TWinResult MoveFile(std::string_view from, std::string_view to, bool replaceExisting) {
  const auto source = ToPosixPath(from);
  auto target = ToPosixPath(to);
  if (!source || !target) return TWinResult::Fail(kErrorPathNotFound);
  struct stat src;
  if (lstat(source->c_str(), &src) != 0) return TWinResult::Fail(ErrorFor(errno, *source));
  if (!ProcessElevated() && (ProtectedPath(*source, true) || ProtectedPath(*target, true)))
    return TWinResult::Fail(kErrorAccessDenied);
  if (PathInUse(*source)) return TWinResult::Fail(kErrorAccessDenied);
  // A new spelling of the same name ("a.txt" to "A.TXT") renames in place.
  if (*target == *source) target = source->parent_path() / AnsiToUtf8(ExtractFileName(to));
  // When the paths are still equal, the same name spelt the same way, the target checks are
  // skipped.
  if (*target != *source) {
    struct stat dst;
    if (lstat(target->c_str(), &dst) == 0) {
      if (!replaceExisting) return TWinResult::Fail(kErrorAlreadyExists);
      // Replacing is allowed only between two files.
      if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode)) return TWinResult::Fail(kErrorAccessDenied);
      if (PathInUse(*target)) return TWinResult::Fail(kErrorAccessDenied);
    } else if (MissingError(*target) == kErrorPathNotFound) {
      return TWinResult::Fail(kErrorPathNotFound);
    }
  }
  if (rename(source->c_str(), target->c_str()) != 0) {
    // EXDEV means the two paths lie on different file systems, where rename cannot work.
    if (errno != EXDEV) return TWinResult::Fail(WinErrorOf(errno));
    if (S_ISDIR(src.st_mode)) return TWinResult::Fail(kErrorNotSameDevice);
    // Another file system: copy, then remove the original.
    if (TWinResult r = CopyFile(from, to, !replaceExisting); !r) return r;
    // The source goes only after CopyFile succeeded; failIfExists was passed as the inverse of
    // replaceExisting. A failed unlink leaves both files in place.
    if (unlink(source->c_str()) != 0) return TWinResult::Fail(WinErrorOf(errno));
  }
  // A shortcut of the menu or the desktop takes its desktop entry along.
  if (AnsiSameText(ExtractFileExt(from), ".lnk") || AnsiSameText(ExtractFileExt(to), ".lnk")) {
    ForgetDeletedShortcuts();
    MirrorShortcutFile(to);
  }
  return TWinResult::Ok();
}

TWinResult CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  const auto source = ToPosixPath(from);
  const auto target = ToPosixPath(to);
  if (!source || !target) return TWinResult::Fail(kErrorPathNotFound);
  // The source is opened first and fstat is taken on that descriptor, so every check describes the
  // file that is read.
  const int in = open(source->c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return TWinResult::Fail(ErrorFor(errno, *source));
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{in};
  struct stat src;
  if (fstat(in, &src) != 0) return TWinResult::Fail(WinErrorOf(errno));
  if (S_ISDIR(src.st_mode)) return TWinResult::Fail(kErrorAccessDenied);
  // Only the target falls under the rights rule; reading the source is allowed.
  if (!ProcessElevated() && ProtectedPath(*target)) return TWinResult::Fail(kErrorAccessDenied);
  struct stat dst;
  if (stat(target->c_str(), &dst) == 0) {
    // Same device and inode means the target is the source itself, reached by another spelling or
    // a hard link. That case is refused before failIfExists is looked at.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
      return TWinResult::Fail(kErrorSharingViolation);
    if (failIfExists) return TWinResult::Fail(kErrorFileExists);
    if (S_ISDIR(dst.st_mode) || IsReadOnly(dst)) return TWinResult::Fail(kErrorAccessDenied);
    if (PathInUse(*target)) return TWinResult::Fail(kErrorSharingViolation);
  } else if (MissingError(*target) == kErrorPathNotFound) {
    return TWinResult::Fail(kErrorPathNotFound);
  }
  // The copy takes the source's permission bits, which carries its read-only attribute along. Data
  // streams through a 64 KiB stack buffer, retrying on EINTR.
  const TWinResult copied = ReplaceAtomically(*target, src.st_mode & 07777, [&](int out) {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
    }
  });
  // A shortcut copied into the menu or onto the desktop appears there.
  if (copied && AnsiSameText(ExtractFileExt(to), ".lnk")) MirrorShortcutFile(to);
  return copied;
}

bool WriteProtected(std::string_view path) {
  // An elevated process is never write-protected; its path is not even converted.
  if (ProcessElevated()) return false;
  const auto posix = ToPosixPath(path);
  return posix && ProtectedPath(*posix);
}

int OpenFileDescriptor(std::string_view path, TOpenMode mode, uint32_t* error) {
  auto fail = [&](uint32_t code) {
    if (error) *error = code;
    return -1;
  };
  const auto posix = ToPosixPath(path);
  if (!posix) return fail(kErrorPathNotFound);
  // Every mode adds O_CLOEXEC, so the descriptor is closed in any program this process execs.
  int flags = O_CLOEXEC;
  switch (mode) {
    case TOpenMode::Read:
      flags |= O_RDONLY;
      break;
    case TOpenMode::CreateAlways:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case TOpenMode::OpenAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  struct stat st;
  const bool exists = stat(posix->c_str(), &st) == 0;
  // The writing modes pass the same checks as WriteWholeFile; reading is refused only for a
  // folder.
  if (mode != TOpenMode::Read) {
    if (!ProcessElevated() && ProtectedPath(*posix)) return fail(kErrorAccessDenied);
    if (exists && (S_ISDIR(st.st_mode) || IsReadOnly(st))) return fail(kErrorAccessDenied);
    if (exists && PathInUse(*posix)) return fail(kErrorSharingViolation);
  } else if (exists && S_ISDIR(st.st_mode)) {
    return fail(kErrorAccessDenied);
  }
  // The mode argument matters only with O_CREAT, and the kernel applies the umask to it. A missing
  // file opened for Read fails here with ENOENT.
  const int fd = open(posix->c_str(), flags, detail::NewFileMode(*posix));
  if (fd < 0) return fail(ErrorFor(errno, *posix));
  if (error) *error = 0;
  return fd;
}

}  // namespace platform

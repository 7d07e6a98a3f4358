#include "tools/darvena-filter/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace filtertool {
namespace {

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// What the SIGBUS handler writes. A signal handler can reach nothing but
// module-level data, so the message is kept here, ready in the output's encoding.
char faultMessage[1024];
std::size_t faultLength = 0;

void FileShrank(int) {
  ssize_t written = write(STDERR_FILENO, faultMessage, faultLength);
  (void)written;
  _exit(2);
}

void CatchShrinking(const std::string& Message) {
  faultLength = std::min(Message.size(), sizeof faultMessage);
  std::memcpy(faultMessage, Message.data(), faultLength);
  struct sigaction action {};
  action.sa_handler = FileShrank;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

std::unique_ptr<TMappedFile> TMappedFile::Open(const std::string& PosixPath, std::size_t MaxSize,
                                               const std::string& FaultMessage) {
  // A named pipe, a device or a socket is refused before it is opened (opening a
  // pipe may wait for ever), and again after, in case the name changed meanwhile.
  struct stat st;
  if (stat(PosixPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const int fd = open(PosixPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  std::unique_ptr<TMappedFile> file;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::size_t>(st.st_size) <= MaxSize) {
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0) {
      file.reset(new TMappedFile("", 0));
    } else {
      void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        CatchShrinking(FaultMessage);
        madvise(data, size, MADV_SEQUENTIAL);
        file.reset(new TMappedFile(static_cast<const char*>(data), size));
      }
    }
  }
  close(fd);
  return file;
}

TMappedFile::~TMappedFile() {
  if (size_ > 0) munmap(const_cast<char*>(data_), size_);
}

void TMappedFile::Release(std::size_t From, std::size_t To) const {
  const std::size_t page = PageSize();
  const std::size_t first = From / page * page;
  const std::size_t last = (To < size_ ? To : size_) / page * page;
  if (last > first) madvise(const_cast<char*>(data_ + first), last - first, MADV_DONTNEED);
}

}  // namespace filtertool

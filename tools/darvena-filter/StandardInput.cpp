/*
 * Reads all of standard input into one string in 64 KiB reads, and gives up with nullopt on a read
 * error, on a failed allocation, or when the total would pass platform::kMaxReadSize;
 * IsStandardInput names the file names that mean standard input.
 */
#include "tools/darvena-filter/StandardInput.h"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/Files.h"

namespace filtertool {

bool IsStandardInput(std::string_view FileName) {
  return FileName == "-" || FileName == "/dev/stdin";
}

std::optional<std::string> ReadStandardInput() {
  std::string bytes;
  char buffer[1 << 16];
  try {
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      // A read cut short by a signal is tried again rather than taken as an error.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) return bytes;
      if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(platform::kMaxReadSize))
        return std::nullopt;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace filtertool

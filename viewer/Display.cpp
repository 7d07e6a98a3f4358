/*
 * Tells whether Qt would find a screen: DisplayAvailable decides from QT_QPA_PLATFORM and
 * WAYLAND_DISPLAY alone, and only for an X11 display does XServerAnswers parse $DISPLAY and, for a
 * local server, LocalServerAnswers try to connect to its socket.
 */
#include "viewer/Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace viewer {
namespace {

// An unset variable and an empty one both give an empty string, so callers test only empty().
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Whether a local X server listens on display number; its socket lies in the
// abstract namespace or in /tmp/.X11-unix.
bool LocalServerAnswers(const std::string& number) {
  const std::string path = "/tmp/.X11-unix/X" + number;
  for (const bool abstract : {true, false}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract address starts with a zero byte; sun_path is zero-initialised, so offset 1
    // leaves that byte in place and the path follows it.
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
      close(fd);
      return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // The length counts only the bytes used, with no terminating zero, as an abstract address
    // needs; e.g. number 0 gives a 17-byte path, plus 1 in the abstract form.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(fd);
    if (connected) return true;
  }
  return false;
}

// $DISPLAY ("[host]:number[.screen]") names an X server that can be reached. A
// server on another host is taken on trust.
bool XServerAnswers(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  std::string number = display.substr(colon + 1);
  // The screen part is dropped: "localhost:10.0" gives host "localhost" and number "10"; rfind
  // keeps colons inside the host part.
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (!host.empty() && host != "unix" && host != "localhost") return true;
  return LocalServerAnswers(number);
}

}  // namespace

bool DisplayAvailable() {
  std::string platform = Variable("QT_QPA_PLATFORM");
  platform = platform.substr(0, platform.find(':'));
  if (!platform.empty() && platform != "xcb" && platform.rfind("wayland", 0) != 0) return true;
  if (!Variable("WAYLAND_DISPLAY").empty() && platform != "xcb") return true;
  const std::string display = Variable("DISPLAY");
  return !display.empty() && XServerAnswers(display);
}

}  // namespace viewer

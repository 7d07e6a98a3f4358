/*
 * Starts and watches over the helper processes for tests that need an X server of their own.
 * TChild spawns a program with its standard streams on /dev/null and reaps it by polling.
 * TManagedDisplay uses two of them, Xvfb on a free display number with openbox on top, and polls
 * through Eventually and Capture until each one answers. FrameOf joins the answers of xwininfo and
 * xprop into a window's outer rectangle.
 */
#include "tests/support/XDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

// Passed to posix_spawnp so that children get the current environment, including the DISPLAY that
// Start sets.
extern char** environ;

namespace darvena::test {

using namespace std::chrono_literals;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "";
  // PATH "a:b" is read as "a" and then "b": the last entry has no colon after it, so end becomes
  // the size and start steps past it.
  for (size_t start = 0, end; start <= dirs.size(); start = end + 1) {
    end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

TChild::TChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp searches PATH for argv[0]; on failure pid_ stays -1, so Started is false and the
  // destructor does nothing.
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

TChild::~TChild() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  Wait(5s);
  // Wait forgets the process once it has ended, however it ended; only one still
  // running is killed (never pid -1, which would be every process).
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait(5s);
  }
}

std::optional<int> TChild::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    // The time is checked after waitpid, so even a zero limit looks once.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

std::string Capture(const std::string& command) {
  // An X tool that hangs (seldom: ImageMagick's import has, waiting on a busy
  // server) is ended after half a minute, and the test goes on with what it said.
  std::string quoted = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), so sh -c receives command
  // exactly: echo 'a' turns into 'echo '\''a'\'''.
  for (const char c : command)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string out;
  // timeout signals the command after 30 seconds and kills it 5 seconds later; standard error and
  // the exit status are dropped, and a failed popen gives empty text.
  if (FILE* pipe = ::popen(("timeout -k 5 30 sh -c " + quoted + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
      out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

bool Eventually(const std::function<bool()>& probe, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

int DisplayNumberFree(int from) {
  namespace fs = std::filesystem;
  // Both the socket and the lock file must be absent; starting from 99, the numbers 99 to 498 are
  // tried.
  for (int n = from; n < from + 400; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return n;
  return -1;
}

TManagedDisplay::TManagedDisplay(int Width, int Height, int FirstNumber) {
  int number = FirstNumber;
  for (int attempt = 0; attempt < 3; ++attempt) {
    number_ = DisplayNumberFree(number);
    if (number_ < 0) break;
    if (Start(Width, Height)) return;
    manager_.reset();
    server_.reset();
    // The next search starts past the number that failed, so a stuck number is not tried again.
    number = number_ + 1;
  }
  number_ = -1;
}

bool TManagedDisplay::Start(int Width, int Height) {
  namespace fs = std::filesystem;
  const std::string display = ":" + std::to_string(number_);
  server_ = std::make_unique<TChild>(std::vector<std::string>{
      "Xvfb", display, "-screen", "0", std::to_string(Width) + "x" + std::to_string(Height) + "x24",
      "-nolisten", "tcp"});
  // The server counts as up once its socket file appears.
  if (!server_->Started() ||
      !Eventually([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number_)); },
                  std::chrono::seconds(10)))
    return false;
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  // Held locally and moved into manager_ only on success, because Ready tests manager_; on failure
  // the local TChild ends openbox.
  auto manager = std::make_unique<TChild>(std::vector<std::string>{"openbox"});
  if (!manager->Started() ||
      !Eventually(
          [] {
            return Capture("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
          },
          std::chrono::seconds(10)))
    return false;
  manager_ = std::move(manager);
  return true;
}

TManagedDisplay::~TManagedDisplay() {
  manager_.reset();
  server_.reset();
  unsetenv("DISPLAY");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

int Field(const std::string& text, const std::string& label) {
  std::smatch m;
  // A real value of -1 reads the same as a missing label.
  if (!std::regex_search(text, m, std::regex(label + R"(:\s*(-?\d+))"))) return -1;
  return std::stoi(m[1]);
}

TFrame FrameOf(const std::string& window) {
  const std::string info = Capture("xwininfo -id " + window);
  const std::string extents = Capture("xprop -id " + window + " _NET_FRAME_EXTENTS");
  int l = 0, r = 0, t = 0, b = 0;
  std::smatch m;
  if (std::regex_search(extents, m, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) {
    l = std::stoi(m[1]);
    r = std::stoi(m[2]);
    t = std::stoi(m[3]);
    b = std::stoi(m[4]);
  }
  // _NET_FRAME_EXTENTS lists left, right, top, bottom: a client at (110,130) of 400x300 with
  // extents 10, 10, 30, 10 gives (100,100) and 420x340. Without the property the frame is just the
  // client.
  return {Field(info, "Absolute upper-left X") - l, Field(info, "Absolute upper-left Y") - t,
          Field(info, "Width") + l + r, Field(info, "Height") + t + b};
}

}  // namespace darvena::test

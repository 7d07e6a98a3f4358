// The installer's window on a real X display with a window manager (Xvfb and
// openbox), looked at with the X tools a user's desktop would use. Skipped when
// those programs are missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProgram.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0, end; start <= dirs.size(); start = end + 1) {
    end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A program started for the test, ended with it.
class TChild {
 public:
  explicit TChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!Wait(5s)) {
      ::kill(pid_, SIGKILL);
      Wait(5s);
    }
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  // Waits for the program to end; its exit code, or nothing on time-out or signal.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
      out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// Repeats `probe` until it holds or the time is up.
bool Eventually(const std::function<bool()>& probe, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

int DisplayNumberFree() {
  for (int n = 60; n < 200; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return n;
  return -1;
}

int Field(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + R"(:\s*(-?\d+))"))) return -1;
  return std::stoi(m[1]);
}

// The window's outer rectangle: the client window's place and size with the frame
// the window manager puts around it.
struct TFrame {
  int Left = -1, Top = -1, Width = -1, Height = -1;
  bool operator==(const TFrame&) const = default;
};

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
  return {Field(info, "Absolute upper-left X") - l, Field(info, "Absolute upper-left Y") - t,
          Field(info, "Width") + l + r, Field(info, "Height") + t + b};
}

TEST(SetupWindowOnDisplay, CentredTopmostWithoutCloseBoxUnderAWindowManager) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  const int number = DisplayNumberFree();
  ASSERT_GT(number, 0);
  const std::string display = ":" + std::to_string(number);

  TChild server({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(Eventually([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }));
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  TChild manager({"openbox"});
  ASSERT_TRUE(Eventually([] {
    return Capture("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
  }));

  const fs::path release =
      fs::temp_directory_path() / ("setup-window-release-" + std::to_string(::getpid()));
  fs::remove(release);
  const std::string caption = "Darvena probe on display " + std::to_string(number);
  TChild probe({(darvena::test::ProgramFolder() / "setup_window_probe").string(), "5", caption,
                "hold:" + release.string()});
  std::string window;
  ASSERT_TRUE(Eventually([&] {
    window = Capture("xdotool search --name '^" + caption + "$'");
    window = window.substr(0, window.find('\n'));
    return !window.empty();
  }));

  // Outer size 408 x 76 in the middle of a 1024 x 768 screen.
  const TFrame expected{308, 346, 408, 76};
  EXPECT_TRUE(Eventually([&] { return FrameOf(window) == expected; }))
      << "frame at " << FrameOf(window).Left << "," << FrameOf(window).Top << " size "
      << FrameOf(window).Width << "x" << FrameOf(window).Height;
  // Topmost, and no title bar of the window manager's (whose close box it would
  // keep): the window draws its own.
  EXPECT_NE(Capture("xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE"),
            std::string::npos);
  EXPECT_NE(Capture("xprop -id " + window + " _NET_FRAME_EXTENTS").find("= 0, 0, 0, 0"),
            std::string::npos);
  // The window manager's close key does not close it.
  Capture("xdotool windowactivate --sync " + window);
  Capture("xdotool key --clearmodifiers alt+F4");
  std::this_thread::sleep_for(500ms);
  EXPECT_NE(Capture("xwininfo -id " + window).find("IsViewable"), std::string::npos);

  std::ofstream(release).put('\n');
  EXPECT_EQ(probe.Wait(20s), std::optional<int>(5));
  fs::remove(release);
}

}  // namespace

// The real viewer on an X display with a window manager (Xvfb and openbox), looked
// at with the X tools of a desktop: where its window opens on small and dense
// screens, and the icon it gives the window manager. Skipped when those programs
// are missing.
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
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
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
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 250 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(20ms);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }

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

bool Eventually(const std::function<bool()>& probe, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// A display number no server uses, looked for from a place of this process's own
// so that tests run side by side do not pick the same one.
int DisplayNumberFree() {
  for (int n = 120 + ::getpid() % 400; n < 600; ++n)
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

// The window's outer rectangle, its frame included.
struct TFrame {
  int Left = -1, Top = -1, Width = -1, Height = -1;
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

// The main window opens whole on the screen, with the program's icon, on a screen
// it fits, on one too small for it, and on a dense one where Qt draws two device
// pixels for each pixel of the window.
TEST(ViewerOnDisplay, MainWindowOpensWholeOnTheScreen) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  darvena::test::TTempMachine machine;
  darvena::test::TScriptedMessageBoxes boxes;
  const struct {
    int width, height;
    std::vector<int> scales;
  } screens[] = {{1024, 768, {1, 2}}, {640, 480, {1}}, {1600, 1200, {2}}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    const int number = DisplayNumberFree();
    ASSERT_GT(number, 0);
    const std::string display = ":" + std::to_string(number);
    TChild server({"Xvfb", display, "-screen", "0",
                   std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24",
                   "-nolisten", "tcp"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(
        Eventually([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }));
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    TChild manager({"openbox"});
    ASSERT_TRUE(Eventually(
        [] {
          return Capture("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                 std::string::npos;
        },
        30s));
    for (const int scale : screen.scales) {
      SCOPED_TRACE("scale " + std::to_string(scale));
      setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
      TChild viewer({DARVENA_EXE});
      std::string window;
      ASSERT_TRUE(Eventually([&] {
        window = Capture("xdotool search --onlyvisible --name '^Дарвена$'");
        window = window.substr(0, window.find('\n'));
        return !window.empty();
      }));
      // Once the window manager has framed it, the frame lies inside the screen.
      TFrame frame;
      EXPECT_TRUE(Eventually(
          [&] {
            frame = FrameOf(window);
            return frame.Width > 0 && frame.Left >= 0 && frame.Top >= 0 &&
                   frame.Left + frame.Width <= screen.width &&
                   frame.Top + frame.Height <= screen.height;
          },
          5s))
          << "frame at " << frame.Left << "," << frame.Top << " size " << frame.Width << "x"
          << frame.Height;
      // Where it fits, it has the size it was made with, in the screen's pixels.
      if (screen.width >= 775 * scale + 40 && screen.height >= 512 * scale + 80) {
        const std::string info = Capture("xwininfo -id " + window);
        EXPECT_EQ(Field(info, "Width"), 775 * scale);
        EXPECT_EQ(Field(info, "Height"), 512 * scale);
      }
      EXPECT_NE(Capture("xprop -id " + window + " _NET_WM_ICON").find("Icon ("), std::string::npos);
      unsetenv("QT_SCALE_FACTOR");
    }
    unsetenv("DISPLAY");
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

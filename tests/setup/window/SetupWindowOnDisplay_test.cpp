// The installer's window on a real X display with a window manager (Xvfb and
// openbox), looked at with the X tools a user's desktop would use. Skipped when
// those programs are missing.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/XDisplay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/XDisplay.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using darvena::test::Capture;
using darvena::test::Eventually;
using darvena::test::Field;
using darvena::test::FrameOf;
using darvena::test::OnPath;
using darvena::test::TChild;
using darvena::test::TFrame;

TEST(SetupWindowOnDisplay, CentredTopmostWithoutCloseBoxUnderAWindowManager) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  darvena::test::TManagedDisplay display(1024, 768, 60);
  ASSERT_TRUE(display.Ready()) << "no display with a window manager came up";
  const int number = display.Number();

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

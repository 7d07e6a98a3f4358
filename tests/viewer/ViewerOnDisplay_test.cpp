// The real viewer on an X display with a window manager (Xvfb and openbox), looked
// at with the X tools of a desktop: where its window opens on small and dense
// screens, and the icon it gives the window manager. Skipped when those programs
// are missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"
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

// The main window opens whole on the screen, with the program's icon, on a screen
// it fits, on one too small for it, and on dense ones where Qt draws two device
// pixels for each pixel of the window: asked for by QT_SCALE_FACTOR, or by the
// desktop's font resolution (Xft.dpi 192), as X11 desktops set it.
TEST(ViewerOnDisplay, MainWindowOpensWholeOnTheScreen) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xrdb"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  darvena::test::TTempMachine machine;
  darvena::test::TScriptedMessageBoxes boxes;
  const struct {
    int width, height;
    std::vector<int> scales;
    bool fontDpi;  // the scale 2 comes from Xft.dpi, not from QT_SCALE_FACTOR
  } screens[] = {{1024, 768, {1, 2}, false},
                 {640, 480, {1}, false},
                 {1600, 1200, {2}, false},
                 {1600, 1200, {2}, true}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                 (screen.fontDpi ? " at Xft.dpi 192" : ""));
    darvena::test::TManagedDisplay display(screen.width, screen.height, 120 + ::getpid() % 400);
    ASSERT_TRUE(display.Ready()) << "no display with a window manager came up";
    if (screen.fontDpi) {
      const std::string resources = machine.Root().string() + "/Xresources";
      std::FILE* file = std::fopen(resources.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs("Xft.dpi: 192\n", file);
      std::fclose(file);
      ASSERT_EQ(std::system(("xrdb -nocpp -merge " + resources).c_str()), 0);
    }
    for (const int scale : screen.scales) {
      SCOPED_TRACE("scale " + std::to_string(scale) + (screen.fontDpi ? " by Xft.dpi" : ""));
      if (!screen.fontDpi) setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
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
        // (Read until it holds: the window manager may still be placing it.)
        std::string info;
        EXPECT_TRUE(Eventually(
            [&] {
              info = Capture("xwininfo -id " + window);
              return Field(info, "Width") == 775 * scale && Field(info, "Height") == 512 * scale;
            },
            5s))
            << info;
      }
      EXPECT_NE(Capture("xprop -id " + window + " _NET_WM_ICON").find("Icon ("), std::string::npos);
      unsetenv("QT_SCALE_FACTOR");
    }
  }
}

}  // namespace

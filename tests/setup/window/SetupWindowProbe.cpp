// setup_window_probe EXITCODE CAPTION MODE: a small installer program for the tests.
// It shows the setup window with CAPTION and the status "Probe status", sets the
// progress bar to 1 of 3, then by MODE:
//   ask        asks a Yes/No question and prints "answer=<result> application=<yes|no>"
//   hold:FILE  waits (at most 60 s) until FILE exists
//   throw      throws from the work
// and ends with EXITCODE.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/CommandLine.h"
#include "platform/MessageBox.h"
#include "setup/window/SetupProgram.h"
#include "setup/window/SetupWindow.h"

int main(int argc, char** argv) {
  return setup::RunSetupProgram(argc, argv, [] {
    const int exitCode = std::stoi(platform::ParamStr(1));
    const std::string mode = platform::ParamStr(3);
    setup::ShowStatus(platform::ParamStr(2), "Probe status");
    setup::SetProgressPos(0);
    setup::SetProgressRange(3);
    setup::SetProgressPos(1);
    if (mode == "ask") {
      const int answer =
          platform::MessageBoxA(nullptr, "Probe question", "Probe", platform::MB_YESNO);
      std::printf("answer=%d application=%s\n", answer,
                  qobject_cast<QApplication*>(QCoreApplication::instance()) ? "yes" : "no");
      std::fflush(stdout);
    } else if (mode.rfind("hold:", 0) == 0) {
      const std::filesystem::path release(mode.substr(5));
      for (int i = 0; i < 600 && !std::filesystem::exists(release); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else if (mode == "throw") {
      throw std::runtime_error("the probe's work failed");
    }
    return exitCode;
  });
}

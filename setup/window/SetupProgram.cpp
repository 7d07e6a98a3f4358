#include "setup/window/SetupProgram.h"

#include <QApplication>
#include <QMetaObject>
#include <exception>
#include <utility>

#include "common/ui/QtMessageBox.h"
#include "platform/CommandLine.h"
#include "platform/Thread.h"

namespace setup {
namespace {

// The installer's working thread: runs the work, then ends the application's event
// loop when there is one.
class TWorkThread : public platform::TThread {
 public:
  explicit TWorkThread(std::function<int()> work) : work_(std::move(work)) {}

  int ExitCode = 0;
  std::exception_ptr Failure;

 protected:
  void Execute() override {
    try {
      ExitCode = work_();
    } catch (...) {
      Failure = std::current_exception();
    }
    // Queued, so that it takes effect even when the loop has not begun yet.
    if (QCoreApplication* const app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }

 private:
  std::function<int()> work_;
};

// Whether Qt has a screen to show windows on, or the caller chose a platform.
bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
         !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int Finish(TWorkThread& work) {
  work.WaitFor();
  if (work.Failure) std::rethrow_exception(work.Failure);
  return work.ExitCode;
}

}  // namespace

int RunSetupProgram(int& argc, char** argv, std::function<int()> Work) {
  platform::InitCommandLine(argc, argv);
  TWorkThread work(std::move(Work));
  if (!HasDisplay()) {
    work.Start();
    return Finish(work);
  }
  // The window is laid out in pixels and does not scale with the screen's density.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication app(argc, argv);
  // Hiding the setup window or closing a message box must not end the program:
  // only the end of the work does.
  QApplication::setQuitOnLastWindowClosed(false);
  darvena::ui::InstallQtMessageBoxes();
  work.Start();
  QApplication::exec();
  const int code = Finish(work);
  return code;
}

}  // namespace setup

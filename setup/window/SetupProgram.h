// The frame of the installer's program: the application's thread runs the event
// loop that keeps the setup window alive, and the installer's work runs on a
// working thread of its own, which never pumps messages and reaches the window only
// through the window's operations and message boxes.
#pragma once

#include <functional>

namespace setup {

// Keeps the command line (InitCommandLine), creates the application in the calling
// thread (the process's main thread, which becomes the window's thread) with the
// Qt message boxes installed, runs Work on a working thread, ends the event loop
// when Work returns and returns Work's exit code. Work enters COM and runs the
// installer; the setup window ends with the program.
//
// Without a display (neither DISPLAY nor WAYLAND_DISPLAY, and no QT_QPA_PLATFORM
// chosen) no application is made: Work still runs on a working thread, the setup
// window's operations do nothing and message boxes go to the terminal.
//
// An exception escaping Work ends the event loop and is thrown on here.
int RunSetupProgram(int& argc, char** argv, std::function<int()> Work);

}  // namespace setup

// What tests that start X servers of their own share: starting and ending helper
// programs, reading the X tools' answers, waiting, and a window's outer rectangle.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace darvena::test {

// Whether program is found on PATH.
[[nodiscard]] bool OnPath(const std::string& program);

// A program started for the test (its standard streams on /dev/null), ended with
// it: asked with SIGTERM, killed when it does not end within five seconds.
class TChild {
 public:
  explicit TChild(const std::vector<std::string>& args);
  ~TChild();
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  // Waits for the program to end; its exit code, or nothing on time-out or signal.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

// What command (a shell command line) prints on its standard output; it is ended
// when it runs longer than 30 seconds.
std::string Capture(const std::string& command);

// Repeats probe until it holds or the time is up.
bool Eventually(const std::function<bool()>& probe,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

// The first display number from `from` on that no server uses; -1 when none is free.
[[nodiscard]] int DisplayNumberFree(int from);

// An X server (Xvfb) of the given size with openbox managing its windows, for the
// lifetime of the object; DISPLAY names it meanwhile (and QT_QPA_PLATFORM is
// unset, so that Qt programs open real windows there). A server or window manager
// that does not come up (seldom, on a loaded machine) is replaced by a fresh pair
// on the next free number, three times at most.
class TManagedDisplay {
 public:
  TManagedDisplay(int Width, int Height, int FirstNumber);
  ~TManagedDisplay();
  TManagedDisplay(const TManagedDisplay&) = delete;
  TManagedDisplay& operator=(const TManagedDisplay&) = delete;

  // Whether the server and its window manager came up.
  [[nodiscard]] bool Ready() const { return manager_ != nullptr; }
  // The display number (":N" names it).
  [[nodiscard]] int Number() const { return number_; }

 private:
  bool Start(int Width, int Height);
  int number_ = -1;
  std::unique_ptr<TChild> server_;
  std::unique_ptr<TChild> manager_;
};

// The number after "label:" in an X tool's answer; -1 when there is none.
[[nodiscard]] int Field(const std::string& text, const std::string& label);

// A window's outer rectangle: the client window's place and size with the frame the
// window manager puts around it.
struct TFrame {
  int Left = -1, Top = -1, Width = -1, Height = -1;
  bool operator==(const TFrame&) const = default;
};
[[nodiscard]] TFrame FrameOf(const std::string& window);

}  // namespace darvena::test

// The installer's program frame, run as a program: the work's exit code, message
// boxes from the working thread, and a run without any display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/CodePage.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/RunProgram.h"

namespace {

// Sets or removes an environment variable for its lifetime.
class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~TEnvironmentVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

darvena::test::TProgramRun RunProbe(const std::vector<std::string>& args) {
  return darvena::test::RunProgram(darvena::test::ProgramFolder() / "setup_window_probe", args);
}

TEST(SetupProgram, WorkRunsWithItsBoxesAndGivesTheExitCode) {
  struct {
    const char* name;
    std::optional<std::string> platform;
    const char* application;
  } cases[] = {
      // Windows on a screen nobody sees: the dialog front end stays out, the
      // scripted answers count.
      {"offscreen", "offscreen", "yes"},
      // No display at all: no application, the window does nothing, boxes still work.
      {"no display", std::nullopt, "no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEnvironmentVariable platform("QT_QPA_PLATFORM", c.platform);
    TEnvironmentVariable display("DISPLAY", std::nullopt);
    TEnvironmentVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    darvena::test::TScriptedMessageBoxes boxes("no");
    const auto run = RunProbe({"7", "Probe caption", "ask"});
    EXPECT_EQ(run.Code, 7) << run.Errors;
    EXPECT_EQ(run.Output, std::string("answer=7 application=") + c.application + "\n");
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, "Probe");
    EXPECT_EQ(shown[0].Answer, 7);
  }
}

TEST(SetupProgram, FailedWorkDoesNotEndQuietly) {
  const auto run = RunProbe({"0", "Probe caption", "throw"});
  EXPECT_NE(run.Code, 0);
  EXPECT_NE(run.Errors.find("the probe's work failed"), std::string::npos) << run.Errors;
}

}  // namespace

// The real program Darvena.exe as other processes of the machine see it: its running
// marker, its window that takes WM_QUIT, and its refusal to run from a damaged file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/KernelObjects.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/WindowClasses.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"
#include "tests/support/XDisplay.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using darvena::test::TTempMachine;

constexpr const char* kMarker = "darvena_memfile";
const std::string kProductKey = "\\Software\\Vel\\Darvena";

// Waits until Done() holds, up to Limit; true when it did.
template <typename TDone>
bool WaitFor(TDone Done, std::chrono::milliseconds Limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One run of the program, with the test's machine, message boxes and environment.
class TViewerProcess {
 public:
  TViewerProcess(const std::filesystem::path& program, const std::vector<std::string>& parameters,
                 const std::filesystem::path& folder) {
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), parameters.begin(), parameters.end());
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TViewerProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  TViewerProcess(const TViewerProcess&) = delete;
  TViewerProcess& operator=(const TViewerProcess&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }

  // Whether the process has ended, within the limit; its exit code then in ExitCode.
  bool Ended(std::chrono::milliseconds Limit = 20s) {
    return WaitFor(
        [this] {
          if (ended_) return true;
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
          ended_ = true;
          exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        Limit);
  }
  [[nodiscard]] int ExitCode() const { return exitCode_; }

 private:
  pid_t pid_ = 0;
  bool ended_ = false;
  int exitCode_ = -1;
};

class TProgramTest : public testing::Test {
 protected:
  TProgramTest() : Work(Machine.DriveC() / "Work") {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::filesystem::create_directories(Work);
  }

  // The main window of a viewer started after the window Other, once it is there.
  static platform::HWND WaitForWindow(platform::HWND Other = {}) {
    platform::HWND found{};
    WaitFor([&] {
      found = platform::FindWindow("TMainForm");
      return found != platform::HWND{} && found != Other;
    });
    return found == Other ? platform::HWND{} : found;
  }

  TTempMachine Machine;
  darvena::test::TScriptedMessageBoxes Boxes;
  std::filesystem::path Work;
};

TEST_F(TProgramTest, MarkerExistsExactlyWhileViewersRunAndTheyShareIt) {
  EXPECT_FALSE(platform::NamedObjectExists(kMarker));
  TViewerProcess first(DARVENA_EXE, {}, Work);
  ASSERT_TRUE(first.Started());
  const platform::HWND firstWindow = WaitForWindow();
  ASSERT_NE(firstWindow, platform::HWND{});
  {
    // What setup and uninstall do to learn that a viewer runs.
    const platform::TCreateMappingResult probe =
        platform::CreateFileMapping(kMarker, 64, platform::kPageReadWrite);
    EXPECT_EQ(probe.LastError, 183u);
  }

  TViewerProcess second(DARVENA_EXE, {}, Work);
  const platform::HWND secondWindow = WaitForWindow(firstWindow);
  ASSERT_NE(secondWindow, platform::HWND{});
  ASSERT_TRUE(platform::PostMessage(secondWindow, platform::WM_QUIT, 0, 0));
  ASSERT_TRUE(second.Ended());
  EXPECT_EQ(second.ExitCode(), 0);
  EXPECT_TRUE(platform::NamedObjectExists(kMarker));  // the first still holds it
  EXPECT_FALSE(first.Ended(0ms));

  ASSERT_TRUE(platform::PostMessage(firstWindow, platform::WM_QUIT, 0, 0));
  ASSERT_TRUE(first.Ended());
  EXPECT_EQ(first.ExitCode(), 0);
  EXPECT_FALSE(platform::NamedObjectExists(kMarker));
  const platform::TCreateMappingResult after =
      platform::CreateFileMapping(kMarker, 64, platform::kPageReadWrite);
  EXPECT_EQ(after.LastError, 0u);
}

TEST_F(TProgramTest, QuitMessageEndsTheViewerWithoutSavingTheSession) {
  {
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kProductKey, true));
    reg.WriteString("FileName1", "old.txt");
    reg.WriteBool("BlockFilter1", true);
    reg.WriteBool("WordWrap1", true);
    reg.WriteInteger("OpenFileNumber", 1);
  }
  darvena::test::WriteFileBytes(Work / "a.txt", "alpha\r\n");
  TViewerProcess viewer(DARVENA_EXE, {"a.txt", "missing.txt"}, Work);
  const platform::HWND window = WaitForWindow();
  ASSERT_NE(window, platform::HWND{});
  // The box about the missing file comes after a.txt has opened.
  ASSERT_TRUE(WaitFor([&] { return !Boxes.Boxes().empty(); }));
  EXPECT_EQ(Boxes.Boxes()[0].Text,
            platform::Utf8ToAnsi("Файл missing.txt, указанный в командной строке, не найден."));

  ASSERT_TRUE(platform::PostMessage(window, platform::WM_QUIT, 0, 0));
  ASSERT_TRUE(viewer.Ended());
  EXPECT_EQ(viewer.ExitCode(), 0);

  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kProductKey, false));
  EXPECT_EQ(reg.ReadString("FileName1"), "old.txt");
  EXPECT_EQ(reg.ReadInteger("OpenFileNumber"), 1);
  EXPECT_FALSE(reg.ValueExists("FileName2"));
}

TEST_F(TProgramTest, ACopyWithOneByteChangedRefusesToStart) {
  const std::filesystem::path folder = Machine.Root() / "copy";
  std::filesystem::create_directories(folder);
  const std::filesystem::path intact = folder / "Darvena.exe";
  const std::filesystem::path damaged = folder / "Damaged.exe";
  std::filesystem::copy_file(DARVENA_EXE, intact);
  std::filesystem::copy_file(DARVENA_EXE, damaged);
  // The viewer loads its rich-edit library from its own folder only.
  std::filesystem::copy_file(std::filesystem::path(DARVENA_EXE).parent_path() / "riched32.dll",
                             folder / "riched32.dll");
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    const auto middle = static_cast<std::streamoff>(std::filesystem::file_size(damaged) / 2);
    file.seekg(middle);
    const char byte = static_cast<char>(file.get());
    file.seekp(middle);
    file.put(static_cast<char>(byte ^ 0x01));
  }

  {
    // The copy as built starts and shows its window.
    TViewerProcess good(intact, {}, Work);
    const platform::HWND window = WaitForWindow();
    ASSERT_NE(window, platform::HWND{});
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_QUIT, 0, 0));
    ASSERT_TRUE(good.Ended());
  }

  TViewerProcess bad(damaged, {}, Work);
  ASSERT_TRUE(bad.Started());
  ASSERT_TRUE(bad.Ended());
  EXPECT_EQ(bad.ExitCode(), 0);
  EXPECT_EQ(platform::FindWindow("TMainForm"), platform::HWND{});
  EXPECT_TRUE(Boxes.Boxes().empty());
}

// Without a screen the program says so in one sentence and ends normally: with no
// display at all, and with one named where no X server listens.
TEST_F(TProgramTest, WithoutADisplayTheProgramSaysSoAndEnds) {
  const std::filesystem::path err = Work / "stderr.txt";
  for (const char* display : {"", ":87", "unix:87.0"}) {
    SCOPED_TRACE(display);
    const std::string command = "cd '" + Work.string() +
                                "' && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY='" +
                                display + "' '" + DARVENA_EXE + "' a.txt 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(darvena::test::ReadFileBytes(err),
              "Дарвена: нет экрана, на котором можно открыть окно.\n");
    EXPECT_EQ(platform::FindWindow("TMainForm"), platform::HWND{});
  }
}

// A named pipe, a device and a socket are no documents: each fails to load at once,
// given on the command line or found among the working folder's *.txt files.
TEST_F(TProgramTest, PipesDevicesAndSocketsFailToLoadAtOnce) {
  ASSERT_EQ(mkfifo((Work / "pipe.txt").c_str(), 0644), 0);
  const std::filesystem::path socketPath = Work / "socket.txt";
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(sock, 1), 0);
  {
    // Without parameters, the documents of the working folder.
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kProductKey, true));
    reg.WriteInteger("OpenAgain", 0);
    reg.WriteInteger("OpenWorkFolder", 1);
  }
  const auto failed = [](const char* name) {
    return platform::Utf8ToAnsi("Не удалось загрузить файл ") + name;
  };
  // The texts of the boxes shown after the first `from`.
  const auto texts = [this](size_t from) {
    std::vector<std::string> shown;
    const std::vector<platform::TMessageBoxRecord> boxes = Boxes.Boxes();
    for (size_t i = from; i < boxes.size(); ++i)
      shown.push_back(boxes[i].Text);
    return shown;
  };
  const struct {
    std::vector<std::string> Parameters;
    std::vector<std::string> Texts;
  } cases[] = {
      {{"pipe.txt", "Z:\\dev\\zero", "socket.txt"},
       {failed("pipe.txt"), failed("Z:\\dev\\zero"), failed("socket.txt")}},
      // The working folder's documents, found by name: one message each.
      {{}, {failed("pipe.txt"), failed("socket.txt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Parameters.size());
    const size_t before = Boxes.Boxes().size();
    TViewerProcess viewer(DARVENA_EXE, c.Parameters, Work);
    const platform::HWND window = WaitForWindow();
    ASSERT_NE(window, platform::HWND{});
    EXPECT_TRUE(WaitFor([&] { return texts(before).size() >= c.Texts.size(); }));
    std::vector<std::string> shown = texts(before);
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> expected = c.Texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_QUIT, 0, 0));
    ASSERT_TRUE(viewer.Ended());
  }
  close(sock);
}

// A machine folder that cannot be created: the viewer says so in a box and ends
// with 0, as it always does.
TEST_F(TProgramTest, UnwritableMachineIsToldAndEndsTheViewer) {
  darvena::test::WriteFileBytes(Machine.Root() / "plain-file", "");
  const std::string root = (Machine.Root() / "plain-file" / "machine").string();
  ASSERT_EQ(setenv("DARVENA_MACHINE", root.c_str(), 1), 0);
  TViewerProcess viewer(DARVENA_EXE, {}, Work);
  ASSERT_TRUE(viewer.Ended());
  EXPECT_EQ(viewer.ExitCode(), 0);
  const auto boxes = Boxes.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text,
            platform::Utf8ToAnsi("Не удалось создать папку машины " + root +
                                 ": укажите в DARVENA_MACHINE папку, доступную для записи."));
}

}  // namespace

// ---- The program on a real X display with a window manager (Xvfb and openbox) ----

namespace {

using darvena::test::Capture;
using darvena::test::OnPath;

// The test's own display, with openbox managing its windows; skipped without them.
class TOnDisplayTest : public TProgramTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    // Apart from the numbers other test programs on this machine start from.
    display_ = std::make_unique<darvena::test::TManagedDisplay>(
        1024, 768, 300 + static_cast<int>(getpid() % 500));
    ASSERT_TRUE(display_->Ready()) << "no display with a window manager came up";
  }
  void TearDown() override { display_.reset(); }

  // The visible windows of the viewer of this width, as xdotool names them.
  static std::string WindowOfWidth(int Width) {
    const std::string ids = Capture("xdotool search --onlyvisible --name .");
    std::size_t start = 0;
    while (start < ids.size()) {
      const std::size_t end = ids.find('\n', start);
      const std::string id = ids.substr(start, end - start);
      start = end == std::string::npos ? ids.size() : end + 1;
      if (id.empty()) continue;
      if (Capture("xwininfo -id " + id).find("Width: " + std::to_string(Width) + "\n") !=
          std::string::npos)
        return id;
    }
    return {};
  }

  // Closes the active window the way the user does, by the window manager's Alt+F4.
  static void CloseByWindowManager(const std::string& Window) {
    Capture("xdotool windowactivate --sync " + Window + " key alt+F4");
  }

  // A document of Megabytes megabytes of short lines.
  void WriteBigDoc(const std::string& Name, int Megabytes) {
    std::string line = "cat dog bird\r\n";
    std::string text;
    text.reserve(static_cast<std::size_t>(Megabytes) << 20);
    while (text.size() + line.size() <= (static_cast<std::size_t>(Megabytes) << 20))
      text += line;
    darvena::test::WriteFileBytes(Work / Name, text);
  }

 private:
  std::unique_ptr<darvena::test::TManagedDisplay> display_;
};

}  // namespace

TEST_F(TOnDisplayTest, ClosedDuringTheRestoreOfALargeDocumentItEndsAndKeepsTheSession) {
  darvena::test::WriteFileBytes(Work / "a.txt", "alpha\r\n");
  WriteBigDoc("big1.txt", 30);
  std::filesystem::copy_file(Work / "big1.txt", Work / "big2.txt");
  std::filesystem::copy_file(Work / "big1.txt", Work / "big3.txt");
  {
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kProductKey, true));
    reg.WriteString("FileName1", "a.txt");
    reg.WriteBool("BlockFilter1", false);
    reg.WriteBool("WordWrap1", false);
    for (int n = 2; n <= 4; ++n) {
      reg.WriteString("FileName" + std::to_string(n), "big" + std::to_string(n - 1) + ".txt");
      reg.WriteBool("BlockFilter" + std::to_string(n), true);
      reg.WriteBool("WordWrap" + std::to_string(n), false);
    }
    reg.WriteInteger("OpenFileNumber", 2);
  }
  TViewerProcess viewer(DARVENA_EXE, {}, Work);
  ASSERT_TRUE(viewer.Started());
  const platform::HWND registered = WaitForWindow();
  ASSERT_NE(registered, platform::HWND{});

  std::string main;
  ASSERT_TRUE(WaitFor([&] { return !(main = WindowOfWidth(775)).empty(); }));
  // The status box of the large document's load, painted at once.
  std::string box;
  ASSERT_TRUE(WaitFor([&] { return !(box = WindowOfWidth(257)).empty(); }, 20s));
  const std::string shot = (Work / "box.png").string();
  Capture("import -window " + box + " " + shot);
  const std::string colours = Capture("convert " + shot + " -format %k info:");
  EXPECT_GT(std::atoi(colours.c_str()), 4) << "the box shows " << colours << " colours";
  // No title bar of the window manager's, whose buttons would minimise or close it.
  EXPECT_NE(Capture("xprop -id " + box + " _NET_FRAME_EXTENTS").find("= 0, 0, 0, 0"),
            std::string::npos);

  CloseByWindowManager(main);
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(viewer.Ended(1s + 500ms));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s);
  EXPECT_EQ(viewer.ExitCode(), 0);
  EXPECT_FALSE(platform::NamedObjectExists(kMarker));
  EXPECT_EQ(platform::FindWindow("TMainForm"), platform::HWND{});

  // The session is the one the restore began with, not cut to what was loaded.
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kProductKey, false));
  EXPECT_EQ(reg.ReadString("FileName1"), "a.txt");
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(reg.ReadString("FileName" + std::to_string(n)),
              "big" + std::to_string(n - 1) + ".txt");
    EXPECT_TRUE(reg.ReadBool("BlockFilter" + std::to_string(n)));
    EXPECT_FALSE(reg.ReadBool("WordWrap" + std::to_string(n)));
  }
  EXPECT_EQ(reg.ReadInteger("OpenFileNumber"), 2);
}

TEST_F(TOnDisplayTest, ClosedDuringAFilterRunItEndsAndSavesTheSession) {
  WriteBigDoc("big.txt", 40);
  TViewerProcess viewer(DARVENA_EXE, {"big.txt"}, Work);
  ASSERT_TRUE(viewer.Started());
  ASSERT_NE(WaitForWindow(), platform::HWND{});
  std::string main;
  ASSERT_TRUE(WaitFor([&] { return !(main = WindowOfWidth(775)).empty(); }));
  // The load is over once its box has gone.
  ASSERT_TRUE(WaitFor([&] { return !WindowOfWidth(257).empty(); }));
  ASSERT_TRUE(WaitFor([&] { return WindowOfWidth(257).empty(); }));
  Capture("xdotool windowactivate --sync " + main + " type dog");
  Capture("xdotool key --window " + main + " Return");
  ASSERT_TRUE(WaitFor([&] { return !WindowOfWidth(257).empty(); }));
  CloseByWindowManager(main);
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(viewer.Ended(1s + 500ms));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s);
  EXPECT_FALSE(platform::NamedObjectExists(kMarker));
  EXPECT_EQ(platform::FindWindow("TMainForm"), platform::HWND{});

  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kProductKey, false));
  // The session keeps the full name that finds the document again from any folder.
  EXPECT_EQ(reg.ReadString("FileName1"), platform::ToWindowsPath(Work / "big.txt"));
  EXPECT_EQ(reg.ReadInteger("OpenFileNumber"), 1);
  EXPECT_FALSE(reg.ValueExists("FileName2"));
}

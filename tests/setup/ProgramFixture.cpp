/*
 * Drives the built setup and viewer programs as separate processes on the test's temporary
 * machine. The fixture constructor elevates the process, forces Qt offscreen, points XDG_DATA_HOME
 * inside the machine and sets an English locale. The destructor kills whatever Start launched and
 * any viewer still running from Program Files, then restores the environment. RunSetup recreates
 * the scripted boxes before each run so its result holds only that run's boxes, and running
 * processes are found by scanning /proc while WaitUntil polls every 20 ms.
 */
#include "tests/setup/ProgramFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Machine.h"
#include "platform/WindowClasses.h"

extern char** environ;

namespace setup::test {

using darvena::test::Digest;
using darvena::test::ReadFileBytes;
using darvena::test::WriteFileBytes;

// Done is checked before the deadline, so a condition that already holds returns true even with a
// zero limit. False comes only once the deadline has passed with Done still false.
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<pid_t> ProcessesOf(const std::filesystem::path& File) {
  std::vector<pid_t> found;
  std::error_code error;
  // The wanted path is resolved through symlinks so it can match the resolved absolute path that
  // /proc/<pid>/exe links to.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(File, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names under /proc are process directories; entries such as "self" or "sys"
    // are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    const std::filesystem::path exe =
        std::filesystem::read_symlink(entry.path() / "exe", linkError);
    // Processes whose exe link cannot be read, such as those that exited during the scan, are
    // skipped silently.
    if (!linkError && exe == wanted) found.push_back(std::stoi(name));
  }
  return found;
}

TSetupProgramTest::TSetupProgramTest() {
  // The test prepares the machine's registry as its administrator would.
  platform::SetProcessElevated(true);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("DARVENA_USER_IS_ADMIN");
  // Shortcuts are mirrored as desktop entries: keep them inside the test's machine.
  if (const char* xdg = getenv("XDG_DATA_HOME")) {
    hadXdg_ = true;
    oldXdg_ = xdg;
  }
  // Machine is a member, so it is built before this body runs and its root can already be used
  // here.
  setenv("XDG_DATA_HOME", (Machine.Root() / "xdg").c_str(), 1);
  SetUserLocale(false);
}

// Processes from Start are stopped first, then any viewer still running from Program Files is
// killed, and only then are the boxes and the environment reset.
TSetupProgramTest::~TSetupProgramTest() {
  for (pid_t pid : Started)
    Stop(pid);
  // A viewer setup started and a test left running.
  for (pid_t pid : ProcessesOf(ProgramFiles() / "Darvena" / "Darvena.exe"))
    kill(pid, SIGKILL);
  Boxes.reset();
  if (hadXdg_)
    setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  unsetenv("DARVENA_USER_IS_ADMIN");
}

void TSetupProgramTest::SetUserLocale(bool Russian) {
  TMachineRegistry user(platform::HKEY_CURRENT_USER);
  // The locale is written as eight hex digits under the current user's International key.
  user.WriteString("\\Control Panel\\International", "Locale", Russian ? "00000419" : "00000409");
}

std::vector<platform::TMessageBoxRecord> TSetupProgramTest::RunSetup(
    const std::string& Answers, const std::filesystem::path& Program) {
  // Resetting before emplace destroys the previous run's transcript before the new script is
  // built, so only one scripted instance exists at a time.
  Boxes.reset();
  Boxes.emplace(Answers);
  LastRun = darvena::test::RunProgram(Program, {}, true);
  return Boxes->Boxes();
}

bool TSetupProgramTest::ViewerStartedFrom(const std::filesystem::path& Folder) {
  std::vector<pid_t> viewers;
  // Both conditions must hold at once: a process from the folder is running and a TMainForm window
  // exists.
  if (!WaitUntil([&] {
        viewers = ProcessesOf(Folder / "Darvena.exe");
        return !viewers.empty() && platform::FindWindow("TMainForm") != platform::HWND{};
      }))
    return false;
  // Only the first matching process is checked for its working directory and command line.
  const pid_t pid = viewers.front();
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink(proc / "cwd", error),
            std::filesystem::weakly_canonical(Folder));
  // An empty command line: the program's name and nothing after it.
  const std::string commandLine = ReadFileBytes(proc / "cmdline");
  // /proc cmdline ends each argument with a NUL, so exactly one NUL means argv held the program
  // name alone.
  EXPECT_EQ(std::count(commandLine.begin(), commandLine.end(), '\0'), 1) << commandLine;

  // After WM_QUIT is posted, the method waits until no process from the folder remains. It returns
  // true even if that second wait times out, which only fails the expectation.
  EXPECT_TRUE(platform::PostMessage(platform::FindWindow("TMainForm"), platform::WM_QUIT, 0, 0));
  EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(Folder / "Darvena.exe").empty(); }));
  return true;
}

pid_t TSetupProgramTest::Start(const std::filesystem::path& Program,
                               const std::filesystem::path& Folder) {
  std::string program = Program.string();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // addchdir_np is a glibc extension that makes the child start in Folder.
  posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
  pid_t pid = 0;
  // On a failed spawn the pid becomes 0 and is not recorded, so the destructor never stops it.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  if (pid > 0) Started.push_back(pid);
  return pid;
}

void TSetupProgramTest::Stop(pid_t Pid) {
  // A child that has already exited is just reaped. Otherwise SIGCONT before SIGKILL also covers a
  // stopped process, and the blocking waitpid reaps it.
  if (waitpid(Pid, nullptr, WNOHANG) == Pid) return;
  kill(Pid, SIGCONT);
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
}

// Substitutes Version for every placeholder in the resource description and makes the icon path
// absolute, because the description is rewritten under the machine's "newer" folder. RCPACK_EXE
// then packs it onto the built viewer, and the packed file's bytes are returned.
std::string TSetupProgramTest::ViewerWithVersion(const std::string& Version) {
  std::ifstream in(std::filesystem::path(SOURCE_ROOT) / "resources" / "Darvena.res");
  std::stringstream text;
  text << in.rdbuf();
  std::string description = text.str();
  const std::string version = "${ProductVersion}";
  for (size_t at = 0; (at = description.find(version, at)) != std::string::npos;)
    description.replace(at, version.size(), Version);
  const std::string icon = "\"MAINICON.svg\"";
  description.replace(
      description.find(icon), icon.size(),
      "\"" + (std::filesystem::path(SOURCE_ROOT) / "resources/MAINICON.svg").string() + "\"");
  const std::filesystem::path folder = Machine.Root() / "newer";
  WriteFileBytes(folder / "Darvena.res", description);
  const std::filesystem::path output = folder / "Darvena.exe";
  const darvena::test::TProgramRun pack = darvena::test::RunProgram(
      RCPACK_EXE, {(folder / "Darvena.res").string(), DARVENA_EXE, "-o", output.string()}, true);
  EXPECT_EQ(pack.Code, 0) << pack.Output;
  return ReadFileBytes(output);
}

// The three files are compared by digest. The names are sorted so that directory order does not
// matter, and any extra file fails the check.
void TSetupProgramTest::ExpectInstalledFiles(const std::filesystem::path& Folder) {
  EXPECT_EQ(Digest(ReadFileBytes(Folder / "Darvena.exe")), Digest(ReadFileBytes(DARVENA_EXE)));
  EXPECT_EQ(Digest(ReadFileBytes(Folder / "Uninstall.exe")), Digest(ReadFileBytes(UNINSTALL_EXE)));
  EXPECT_EQ(Digest(ReadFileBytes(Folder / "riched32.dll")), Digest(ReadFileBytes(RICHED32_DLL)));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Darvena.exe", "Uninstall.exe", "riched32.dll"}));
}

}  // namespace setup::test

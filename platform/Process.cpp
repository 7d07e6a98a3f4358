/*
 * Starts programs for Windows-style callers. CreateProcess and ShellExecute turn a Windows-1251
 * command line or file into a TSpawn, resolving the program with FindProgram and ToPosixPath, and
 * Spawn forks and runs it. The Windows command line reaches the child in the kCommandLineVariable
 * environment entry, next to an optional elevation entry. The child reports any failure through a
 * close-on-exec pipe, so the caller gets errno before Spawn returns. TProcess holds one child's
 * pid and turns its wait status into an exit code, with a code given to Terminate taking
 * precedence.
 */
#include "platform/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/CommandLine.h"
#include "platform/Environment.h"
#include "platform/FileRights.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/WinPath.h"

// The process environment, copied entry by entry into each child's environment.
extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

// Everything a child needs, prepared before fork so that the child only makes
// system calls.
struct TSpawn {
  fs::path Program;               // POSIX path
  std::vector<std::string> Args;  // UTF-8
  std::string CommandLine;        // Windows-1251, handed over as written
  fs::path Folder;                // POSIX; empty keeps the caller's
  bool OwnConsole = false;        // no share in the caller's terminal
  bool Detached = false;          // not our child: never waited for
  bool Elevated = false;          // started with the caller's elevation handed on
  // Standard input, output and error for the child. A -1 keeps the inherited descriptor, or
  // /dev/null when OwnConsole is set.
  int Fds[3] = {-1, -1, -1};
};

bool IsRegularFile(const fs::path& posix) {
  struct stat st;
  return stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const fs::path& posix) {
  struct stat st;
  return stat(posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares the extension case-insensitively against each entry, which includes the dot, as in
// ".exe".
bool HasExt(std::string_view name, std::initializer_list<const char*> exts) {
  const std::string ext = ExtractFileExt(name);
  for (const char* e : exts)
    if (AnsiSameText(ext, e)) return true;
  return false;
}

// Any backslash, slash or colon counts as naming a folder or a drive, which turns FindProgram to a
// direct lookup instead of a search.
bool HasFolderPart(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// Finds the program a command line names (see CreateProcess).
std::optional<fs::path> FindProgram(std::string_view name, uint32_t& error) {
  // Tries the name as given, then with ".exe" added unless it already ends in .exe. "notepad"
  // tries "notepad" and then "notepad.exe".
  std::vector<std::string> names = {std::string(name)};
  if (!AnsiSameText(ExtractFileExt(name), ".exe")) names.push_back(std::string(name) + ".exe");
  error = kErrorFileNotFound;
  if (HasFolderPart(name)) {
    for (const std::string& n : names)
      if (auto posix = ToPosixPath(n); posix && IsRegularFile(*posix)) return posix;
    // The error tells a missing file apart from a missing folder along the path given.
    if (auto posix = ToPosixPath(name)) error = detail::MissingError(*posix);
    return std::nullopt;
  }
  // Windows-side search order: the folder of this module, the current directory, system32, then
  // the Windows folder. Empty entries are skipped.
  const std::string folders[] = {ExtractFilePath(GetModuleFileName()), GetCurrentDirectory(),
                                 layout::kSystem32, layout::kWindows};
  for (std::string folder : folders) {
    if (folder.empty()) continue;
    AddBackslash(folder);
    for (const std::string& n : names)
      if (auto posix = ToPosixPath(folder + n); posix && IsRegularFile(*posix)) return posix;
  }
  // Finally searches the host PATH, or a fixed default when PATH is unset. These are POSIX
  // folders, names are converted to UTF-8, and a match must also be executable.
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const fs::path folder(rest.substr(0, colon));
    // Empty PATH entries, as in "a::b", are skipped and not read as the current folder.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    for (const std::string& n : names) {
      const fs::path posix = folder / AnsiToUtf8(n);
      if (IsRegularFile(posix) && access(posix.c_str(), X_OK) == 0) return posix;
    }
  }
  return std::nullopt;
}

// In the child: sets it up and runs the program; on failure writes errno to
// report and ends. Only async-signal-safe calls here.
[[noreturn]] void RunChild(const TSpawn& s, char* const* argv, char* const* envp, int report) {
  // The exec'd program inherits the signal mask and ignored dispositions, so blocked signals and
  // an ignored SIGPIPE from the caller are reset here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  // A new session detaches the child from the caller's terminal.
  if (s.OwnConsole) setsid();
  for (int fd = 0; fd < 3; ++fd) {
    int from = s.Fds[fd];
    if (from < 0 && s.OwnConsole) from = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (from >= 0 && from != fd) dup2(from, fd);
  }
  // A chdir failure is reported in the same way as an exec failure.
  if (!s.Folder.empty() && chdir(s.Folder.c_str()) != 0) {
    const int err = errno;
    (void)!write(report, &err, sizeof err);
    _exit(127);
  }
  // On success, exec closes the report pipe's close-on-exec write end, and the parent reads
  // end-of-file.
  execve(s.Program.c_str(), argv, envp);
  const int err = errno;
  (void)!write(report, &err, sizeof err);
  _exit(127);
}

// Starts the program; the process id, or -errno on failure. A detached program
// is started through an intermediate process that ends at once, so it is never
// our child (and never left a zombie).
pid_t Spawn(const TSpawn& s) {
  // argv and envp point into strings that Spawn and s keep alive; after fork the child has its own
  // copy of that memory.
  std::vector<char*> argv;
  for (const std::string& a : s.Args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Comparing prefix characters matches "NAME=", so any inherited entry of that name is dropped
  // before the fresh one is appended.
  const std::string handOver = std::string(kCommandLineVariable) + "=" + AnsiToUtf8(s.CommandLine);
  const size_t prefix = std::strlen(kCommandLineVariable) + 1;
  // The child's elevation is what this process hands on now, whatever the
  // environment it was itself started with says.
  const std::string elevation = ChildElevationEntry(s.Elevated);
  const size_t elevationPrefix = std::strlen(kElevatedVariable) + 1;
  const std::string elevationName = std::string(kElevatedVariable) + "=";
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, handOver.c_str(), prefix) != 0 &&
        std::strncmp(*e, elevationName.c_str(), elevationPrefix) != 0)
      envp.push_back(*e);
  envp.push_back(const_cast<char*>(handOver.c_str()));
  // The elevation entry is present only when elevation is handed on and the user is an
  // administrator; otherwise the variable is absent in the child.
  if (!elevation.empty()) envp.push_back(const_cast<char*>(elevation.c_str()));
  envp.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -errno;
  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    close(report[0]);
    close(report[1]);
    return -err;
  }
  if (pid == 0) {
    close(report[0]);
    // The intermediate process forks the real child and exits at once. The grandchild is then
    // reparented, and it keeps the report pipe's write end, so the parent's read still waits for
    // its exec.
    if (s.Detached) {
      const pid_t inner = fork();
      if (inner < 0) {
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
      }
      if (inner > 0) _exit(0);
    }
    RunChild(s, argv.data(), envp.data(), report[1]);
  }
  close(report[1]);
  int err = 0;
  ssize_t n;
  // Zero bytes means the exec succeeded, and a full int is the child's errno. Reads interrupted by
  // signals are retried.
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // Reaps the intermediate process, which exits at once. The pid returned for a detached start is
  // that process, not the program.
  if (s.Detached) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A failed child has already called _exit(127); it is reaped here so that it leaves no zombie.
  if (n == static_cast<ssize_t>(sizeof err)) {
    if (!s.Detached) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return -err;
  }
  return pid;
}

// Maps errno from fork, chdir or exec to a Windows error code.
uint32_t SpawnError(int err) {
  switch (err) {
    case ENOENT:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case ENOEXEC:
      return kErrorBadExeFormat;
    default:
      return detail::WinErrorOf(err);
  }
}

std::vector<std::string> Utf8Args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args)
    out.push_back(AnsiToUtf8(a));
  return out;
}

// The command line that runs a batch file through the command interpreter, with
// the interpreter's program; empty when there is none.
std::string BatchCommandLine(std::string_view batchLine, fs::path& interpreter) {
  // ComSpec is read from the Windows-side environment and resolved like any program; the search
  // error is not used.
  const std::string comSpec = GetEnvironmentVariable("ComSpec").value_or("");
  uint32_t error;
  const auto found = comSpec.empty() ? std::nullopt : FindProgram(comSpec, error);
  if (!found) return {};
  interpreter = *found;
  // The whole original line goes after /c inside one extra pair of quotes.
  return QuoteArgument(comSpec) + " /c \"" + std::string(batchLine) + "\"";
}

}  // namespace

// The source is left with pid 0 and so no longer refers to the child.
TProcess::TProcess(TProcess&& other) noexcept
    : pid_(other.pid_),
      ended_(other.ended_),
      exitCode_(other.exitCode_),
      terminateCode_(other.terminateCode_) {
  other.pid_ = 0;
}

TProcess& TProcess::operator=(TProcess&& other) noexcept {
  if (this != &other) {
    pid_ = other.pid_;
    ended_ = other.ended_;
    exitCode_ = other.exitCode_;
    terminateCode_ = other.terminateCode_;
    other.pid_ = 0;
  }
  return *this;
}

// A code given to Terminate wins over the status, which would otherwise report the SIGKILL.
// Otherwise exit(3) gives 3, and death by signal 15 gives 128 + 15 = 143.
void TProcess::Reap(int status) {
  ended_ = true;
  if (terminateCode_)
    exitCode_ = *terminateCode_;
  else if (WIFEXITED(status))
    exitCode_ = static_cast<uint32_t>(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    exitCode_ = 128u + static_cast<uint32_t>(WTERMSIG(status));
}

// Returns false only when the timeout passes with the child still running.
bool TProcess::Wait(uint32_t timeoutMs) {
  if (!Valid()) return true;
  if (ended_) return true;
  int status = 0;
  if (timeoutMs == kInfinite) {
    pid_t r;
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r == pid_) {
      Reap(status);
    } else {
      // waitpid failed for a reason other than EINTR, for example because the child was already
      // reaped elsewhere, so it is treated as ended.
      ended_ = true;  // no longer ours to wait for
      exitCode_ = terminateCode_.value_or(0);
    }
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Polls with backoff: sleeps of 200 µs, 400, 800, and so on, doubling up to a 10 ms cap, never
  // sleeping past the deadline.
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      Reap(status);
      return true;
    }
    if (r < 0 && errno != EINTR) {
      ended_ = true;
      exitCode_ = terminateCode_.value_or(0);
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

// Polls once without blocking; while the child runs, the stored exitCode_ comes back unchanged.
uint32_t TProcess::ExitCode() {
  Wait(0);
  return exitCode_;
}

// The code is stored before Wait so that Reap reports it instead of the kill signal.
bool TProcess::Terminate(uint32_t exitCode) {
  if (!Valid() || ended_) return false;
  if (kill(pid_, SIGKILL) != 0) return false;
  terminateCode_ = exitCode;
  Wait();
  return true;
}

// The first argument names the program. For a .cmd or .bat file, the interpreter becomes the
// program and the arguments are split again from the rebuilt line.
TWinResult CreateProcess(std::string_view commandLine, const TStartupInfo& startup,
                         TProcess& process) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) return TWinResult::Fail(kErrorInvalidParameter);
  uint32_t error = 0;
  TSpawn s;
  s.CommandLine = commandLine;
  if (auto program = FindProgram(args[0], error))
    s.Program = *program;
  else
    return TWinResult::Fail(error);
  if (HasExt(s.Program.string(), {".cmd", ".bat"})) {
    s.CommandLine = BatchCommandLine(commandLine, s.Program);
    if (s.CommandLine.empty()) return TWinResult::Fail(kErrorFileNotFound);
    args = SplitCommandLine(s.CommandLine);
  }
  s.Args = Utf8Args(args);
  if (!startup.CurrentDirectory.empty()) {
    const auto folder = ToPosixPath(startup.CurrentDirectory);
    if (!folder || !IsFolder(*folder)) return TWinResult::Fail(kErrorDirectory);
    s.Folder = *folder;
  }
  // Either flag gives the child its own session, with /dev/null in place of standard handles that
  // were not set.
  s.OwnConsole = (startup.CreationFlags & (kCreateNewConsole | kDetachedProcess)) != 0;
  s.Elevated = ProcessElevated();
  s.Fds[0] = startup.StdInput;
  s.Fds[1] = startup.StdOutput;
  s.Fds[2] = startup.StdError;
  const pid_t pid = Spawn(s);
  // Spawn returns -errno on failure.
  if (pid < 0) return TWinResult::Fail(SpawnError(-pid));
  process = TProcess(pid);
  return TWinResult::Ok();
}

// Only an empty verb, "open" or "runas" is handled, and results are SE_ERR-style codes. The
// program is always detached and has its own session.
int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                 std::string_view directory, int /*showCommand: no windows to show here*/) {
  if (!verb.empty() && !AnsiSameText(verb, "open") && !AnsiSameText(verb, "runas"))
    return kSeErrNoAssoc;
  if (file.empty()) return kSeErrFileNotFound;

  TSpawn s;
  s.Detached = true;
  s.OwnConsole = true;
  // "runas" asks for administrator rights, which an administrator's program gets.
  s.Elevated = ProcessElevated() || AnsiSameText(verb, "runas");
  std::string folder(directory);
  if (folder.empty()) folder = GetCurrentDirectory();
  {
    const auto posix = ToPosixPath(folder);
    if (!posix || !IsFolder(*posix)) return kSeErrPathNotFound;
    s.Folder = *posix;
  }

  // A URL: a scheme of two or more characters (one letter is a drive), then ":".
  size_t scheme = 0;
  while (scheme < file.size() &&
         (IsAnsiLetter(static_cast<unsigned char>(file[scheme])) ||
          (scheme > 0 && (std::isdigit(static_cast<unsigned char>(file[scheme])) ||
                          std::strchr("+-.", file[scheme])))))
    ++scheme;
  const bool url = scheme >= 2 && scheme < file.size() && file[scheme] == ':';

  std::string document;  // what the desktop's handler gets (UTF-8)
  if (url) {
    document = AnsiToUtf8(file);
  } else {
    std::string full(file);
    // With no drive and no leading separator, the file is taken relative to the start folder.
    const bool relative = ExtractFileDrive(file).empty() && !IsPathSeparator(file[0]);
    if (relative) {
      std::string base = folder;
      AddBackslash(base);
      full = base + std::string(file);
    }
    auto posix = ToPosixPath(full);
    if (!posix) return kSeErrPathNotFound;
    struct stat st;
    // When the file does not exist, only a bare name is searched for as a program. Otherwise the
    // kind of missing part picks the error.
    if (stat(posix->c_str(), &st) != 0) {
      uint32_t error;
      std::optional<fs::path> program;
      if (!HasFolderPart(file)) program = FindProgram(file, error);
      if (!program)
        return detail::MissingError(*posix) == kErrorFileNotFound ? kSeErrFileNotFound
                                                                  : kSeErrPathNotFound;
      posix = program;
      full = ToWindowsPath(*program);
    }
    const std::string params = parameters.empty() ? "" : " " + std::string(parameters);
    // .exe and .com files run directly and .cmd and .bat files run through the interpreter. Any
    // other file leaves Args empty and goes to the default handler by its POSIX path.
    if (HasExt(full, {".exe", ".com"})) {
      s.Program = *posix;
      s.CommandLine = QuoteArgument(full) + params;
    } else if (HasExt(full, {".cmd", ".bat"})) {
      s.CommandLine = BatchCommandLine("\"" + full + "\"" + params, s.Program);
      if (s.CommandLine.empty()) return kSeErrFileNotFound;
    } else {
      document = posix->string();
    }
    if (!s.CommandLine.empty()) s.Args = Utf8Args(SplitCommandLine(s.CommandLine));
  }

  if (s.Args.empty()) {
    // The desktop's default handler.
    const char* handler = std::getenv("DARVENA_OPEN_HANDLER");
    const std::string name = handler && *handler ? handler : "xdg-open";
    uint32_t error;
    // A handler name containing "/" is used as a path, and other names are searched for. Either
    // way the result must be executable.
    const auto program = name.find('/') != std::string::npos
                             ? std::optional<fs::path>(fs::path(name))
                             : FindProgram(Utf8ToAnsi(name), error);
    if (!program || access(program->c_str(), X_OK) != 0) return kSeErrNoAssoc;
    s.Program = *program;
    s.Args = {name, document};
    s.CommandLine = Utf8ToAnsi(QuoteArgument(name) + " " + QuoteArgument(document));
  }

  // The child is detached, so only success or failure is used from Spawn's result.
  const pid_t pid = Spawn(s);
  if (pid > 0) return kShellExecuteOk;
  switch (-pid) {
    case ENOENT:
      return kSeErrFileNotFound;
    case EACCES:
    case EPERM:
      return kSeErrAccessDenied;
    case ENOEXEC:
      return kSeErrBadFormat;
    default:
      return kSeErrNoAssoc;
  }
}

}  // namespace platform

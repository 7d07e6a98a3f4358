/*
 * Launches glogg as a child process with an offscreen display and a scratch home, and times it
 * from the start of loading a file to its report of the file fully indexed, reading glogg's debug
 * log through a pipe. OnPath first decides whether glogg can be found at all. PeakOf reads the
 * child's peak memory from /proc once indexing is reported, while the child still runs. The child
 * is always stopped and reaped, and its scratch home removed, whether or not a result came within
 * the minute.
 */
#include "GloggPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {
namespace {

// The peak resident memory of process pid (VmHWM), in bytes; 0 when unknown.
double PeakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is given in kB, hence the factor 1024; atof skips the spaces after the six-character
    // label.
    if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) * 1024;
  }
  return 0;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  std::size_t from = 0;
  while (from <= folders.size()) {
    // The last folder has no colon after it, so npos is clamped to the end; from then becomes size
    // + 1 and the loop ends.
    const std::size_t to = std::min(folders.find(':', from), folders.size());
    const std::string candidate = folders.substr(from, to - from) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

}  // namespace

std::optional<TGloggOpening> OpenInGlogg(const std::filesystem::path& file) {
  if (!OnPath("glogg")) return std::nullopt;
  const auto home = std::filesystem::temp_directory_path() / "darvena-bench-glogg";
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // Both streams go into the one pipe, so the log lines are seen whichever stream glogg writes
    // them to.
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // -dd: glogg logs the start of the load and its progress, which tells when the
    // file is indexed.
    execlp("glogg", "glogg", "-m", "-n", "-dd", file.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec failed; _exit leaves the stdio buffers copied by fork unflushed.
    _exit(127);
  }
  // With its write end closed here, read returns 0 once the child has exited.
  close(out[1]);
  using TClock = std::chrono::steady_clock;
  const auto deadline = TClock::now() + std::chrono::minutes(1);
  std::optional<TClock::time_point> started;
  std::optional<TGloggOpening> result;
  std::string pending;
  char buffer[4096];
  while (!result && TClock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    // Waiting at most a second at a time keeps the deadline checked while glogg is silent.
    if (poll(&fd, 1, 1000) <= 0) continue;
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t eol;
    // Reads end at arbitrary points, so pending keeps an unfinished last line until its newline
    // arrives.
    while (!result && (eol = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      // Timing starts at the first loadFile line rather than at fork, leaving the process's
      // start-up out.
      if (!started && line.find("loadFile") != std::string::npos) started = TClock::now();
      if (started && line.find("Loading progress: 100") != std::string::npos) {
        const double seconds = std::chrono::duration<double>(TClock::now() - *started).count();
        result = TGloggOpening{seconds, PeakOf(pid)};
      }
    }
  }
  // Stopped and reaped even after a result, so no child outlives the bench.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  std::filesystem::remove_all(home);
  return result;
}

}  // namespace bench

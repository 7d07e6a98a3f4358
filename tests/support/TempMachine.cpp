#include "tests/support/TempMachine.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Machine.h"
#include "platform/Sha256.h"

namespace darvena::test {
namespace {

// Ends every process still running on the machine at Root (a viewer the installer
// started, a program a test left behind): those whose environment names it as
// their machine. Only this user's processes can be read, and this one is spared.
void EndProcessesOf(const std::filesystem::path& Root) {
  const std::string mark = "DARVENA_MACHINE=" + Root.string();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid <= 1 || pid == ::getpid()) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(environ, variable, '\0')) {
      if (variable == mark) {
        ::kill(pid, SIGKILL);
        break;
      }
    }
  }
}

}  // namespace

TTempMachine::TTempMachine() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "darvena-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary machine");
  root_ = tmpl;
  if (const char* old = getenv("DARVENA_MACHINE")) {
    hadMachine_ = true;
    oldMachine_ = old;
  }
  setenv("DARVENA_MACHINE", root_.c_str(), 1);
  if (const char* old = getenv("XDG_DATA_HOME")) {
    hadDataHome_ = true;
    oldDataHome_ = old;
  }
  setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
  oldCwd_ = std::filesystem::current_path();
}

TTempMachine::~TTempMachine() {
  std::error_code ec;
  std::filesystem::current_path(oldCwd_, ec);
  if (hadMachine_)
    setenv("DARVENA_MACHINE", oldMachine_.c_str(), 1);
  else
    unsetenv("DARVENA_MACHINE");
  if (hadDataHome_)
    setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  EndProcessesOf(root_);
  std::filesystem::remove_all(root_, ec);
  // Elevation is the process's, and a test that took it leaves with its machine:
  // the next test's machine starts with a process that is not elevated.
  platform::SetProcessElevated(false);
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Digest(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = std::to_string(bytes.size()) + " bytes, SHA-256 ";
  for (const char c : platform::Sha256(bytes)) {
    text += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
    text += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

}  // namespace darvena::test

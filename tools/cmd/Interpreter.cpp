/*
 * Runs cmd.exe-style command lines: `RunLine` expands environment variables and passes the line to
 * `RunCommands`. That step parses it into joined commands, honours the `IfOk`/`IfFailed` joins and
 * applies each command's redirections. `RunCommand` then dispatches to a built-in, a batch file or
 * an external program. Batch files run in `RunBatch`, which pushes a `TBatchFrame` onto
 * `batches_`, expands %-references per line with `ExpandBatchLine`, and echoes lines while
 * `EchoOn` is set. `RequestExit` shares `exitRequested_`, `exitCode_` and the innermost frame's
 * `Ended` with these loops. `chained_` carries a batch started without "call" so that it continues
 * in its caller's place.
 */
#include "tools/cmd/Interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "tools/cmd/Builtins.h"

namespace cmd {
namespace {

// Needs more than four characters, so a bare ".bat" does not count; the comparison ignores case.
bool EndsWithBatchExtension(const std::string& name) {
  const std::string lower = platform::AnsiLowerCase(name);
  return lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".cmd") == 0 ||
                              lower.compare(lower.size() - 4, 4, ".bat") == 0);
}

// The batch file a command's name stands for: the name itself when it ends in .cmd
// or .bat, else the name with one of them, looked for as given (relative names in
// the current folder). Empty when there is none.
std::string FindBatchFile(const std::string& name) {
  if (name.empty()) return {};
  if (EndsWithBatchExtension(name)) return platform::FileExists(name) ? name : std::string();
  for (const char* ext : {".bat", ".cmd"})
    if (platform::FileExists(name + ext)) return name + ext;
  return {};
}

bool IsNul(const std::string& target) {
  const std::string lower = platform::AnsiLowerCase(target);
  return lower == "nul" || lower == "nul:";
}

// The descriptors a command's redirections open, closed when it is done.
class TRedirected {
 public:
  ~TRedirected() {
    for (int fd : opened_)
      ::close(fd);
  }
  // Opens the target of a redirection; -1 (and the message) on failure.
  int Open(const TRedirection& r, std::string& message) {
    int fd;
    const bool input = r.Stream == 0;
    if (IsNul(r.Target)) {
      fd = ::open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    } else {
      uint32_t error = 0;
      const platform::TOpenMode mode = input      ? platform::TOpenMode::Read
                                       : r.Append ? platform::TOpenMode::OpenAppend
                                                  : platform::TOpenMode::CreateAlways;
      fd = platform::OpenFileDescriptor(r.Target, mode, &error);
      // An input file that cannot be found reports a missing file; an output target reports a
      // missing path.
      if (fd < 0)
        message = error == platform::kErrorAccessDenied ? "Access is denied."
                  : error == platform::kErrorSharingViolation
                      ? "The process cannot access the file because it is being used by "
                        "another process."
                  : input ? "The system cannot find the file specified."
                          : "The system cannot find the path specified.";
    }
    // Only descriptors that opened are recorded, so the destructor closes nothing invalid.
    if (fd >= 0) opened_.push_back(fd);
    return fd;
  }

 private:
  std::vector<int> opened_;
};

// Puts a redirected input where the built-in commands read (standard input) for
// one command, and the interpreter's own back afterwards.
class TStandardInput {
 public:
  explicit TStandardInput(int fd) {
    if (fd == STDIN_FILENO) return;
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(fd, STDIN_FILENO);
    std::cin.clear();
  }
  ~TStandardInput() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    std::cin.clear();
  }
  // A copy would restore and close `saved_` twice.
  TStandardInput(const TStandardInput&) = delete;
  TStandardInput& operator=(const TStandardInput&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

// The code is always stored. Outside a batch, or for a whole exit, everything stops; otherwise
// only the innermost batch is marked ended. The batch loop then stops after the current line, and
// `RunCommands` skips the line's remaining commands.
void TInterpreter::RequestExit(bool wholeInterpreter, int code) {
  exitCode_ = code;
  if (wholeInterpreter || batches_.empty())
    exitRequested_ = true;
  else
    batches_.back().Ended = true;
}

// Environment variables are expanded once, before parsing. Batch lines skip this, because
// `RunBatch` calls `RunCommands` on the line `ExpandBatchLine` produced.
int TInterpreter::RunLine(const std::string& line) {
  return RunCommands(platform::ExpandEnvironmentStrings(line));
}

// On failure no frame is pushed and `text` is left as it was. The frame's name is `invokedAs` when
// given, and `%0` shows it.
bool TInterpreter::EnterBatch(const std::string& path, const std::vector<std::string>& arguments,
                              const std::string& invokedAs, std::string& text) {
  uint32_t error = 0;
  const std::optional<std::string> bytes = platform::TryReadWholeFile(path, &error);
  if (!bytes) {
    TStream err(STDERR_FILENO);
    err.Write("The batch file cannot be found.\r\n");
    return false;
  }
  text = platform::ConvertFromOem(*bytes);
  batches_.push_back({invokedAs.empty() ? path : invokedAs, arguments, false});
  return true;
}

int TInterpreter::RunBatch(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& invokedAs) {
  // Past the depth limit every frame is marked ended, so each enclosing `RunBatch` stops after its
  // current line.
  if (batches_.size() >= kMaxCallDepth) {
    TStream err(STDERR_FILENO);
    err.Write("Batch files call one another more than " + std::to_string(kMaxCallDepth) +
              " levels deep; every batch file is ended.\r\n");
    for (TBatchFrame& frame : batches_)
      frame.Ended = true;
    return 1;
  }
  std::string text;
  if (!EnterBatch(path, arguments, invokedAs, text)) return 1;
  int code = 0;
  for (;;) {
    size_t pos = 0;
    // Lines end at CR, LF or CRLF: "a\r\nb\nc" gives "a", "b", "c". The loop stops on exit, exit
    // /b, chaining or a depth overflow.
    while (pos < text.size() && !exitRequested_ && !batches_.back().Ended) {
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end;
      if (pos < text.size() && text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;

      size_t first = line.find_first_not_of(" \t");
      // A leading ':' marks a label or a "::" note, so the line is skipped.
      if (first == std::string::npos || line[first] == ':') continue;  // blank, label, "::" note
      line = ExpandBatchLine(line, batches_.back());
      first = line.find_first_not_of(" \t");
      if (first == std::string::npos) continue;  // nothing left once expanded
      // A leading '@' suppresses the echo of that line only; the echo shows the current folder,
      // '>', then the line.
      const bool silent = line[first] == '@';
      if (EchoOn && !silent) {
        TStream out(STDOUT_FILENO);
        out.Write("\r\n" + platform::GetCurrentDirectory() + ">" + line.substr(first) + "\r\n");
      }
      // The batch's result is the code of its last line that ran.
      code = RunCommands(line);
    }
    // The frame is popped before chaining, so a chained batch takes the same depth and a file that
    // restarts itself loops rather than growing `batches_`.
    batches_.pop_back();
    // A batch file this one started without "call" goes on in its place, on this
    // same level: a file that starts itself so loops rather than nesting.
    if (!chained_ || exitRequested_) break;
    const TChainedBatch next = std::move(*chained_);
    chained_.reset();
    if (!EnterBatch(next.Path, next.Arguments, next.InvokedAs, text)) {
      code = 1;
      break;
    }
  }
  // Cleared on every way out, so a chain left pending by an exit is not picked up by a later
  // batch.
  chained_.reset();
  // An exit request's code wins over the last line's code.
  return exitRequested_ ? exitCode_ : code;
}

// With arguments {"a","b"}: "%1" gives "a", "%3" gives "", "%*" gives "a b" and "100%%" gives
// "100%". "50% off" gives "50 off", and "%10" gives "a0" because only one digit is read.
std::string TInterpreter::ExpandBatchLine(const std::string& line, const TBatchFrame& frame) const {
  // One pass, as a batch file is read: what a "%%" or a variable gives is never
  // expanded again, an undefined variable gives nothing and a lone "%" is dropped.
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 == line.size()) break;
    const char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '0' && next <= '9') {
      const size_t n = static_cast<size_t>(next - '0');
      if (n == 0)
        out += frame.InvokedAs;
      else if (n <= frame.Arguments.size())
        out += frame.Arguments[n - 1];
      ++i;
    } else if (next == '*') {
      for (size_t a = 0; a < frame.Arguments.size(); ++a)
        out += (a ? " " : "") + frame.Arguments[a];
      ++i;
    } else {
      // The text between this '%' and the next names the variable, and `i` moves past the closing
      // '%'.
      const size_t close = line.find('%', i + 1);
      if (close == std::string::npos) continue;  // a lone "%": dropped
      if (const auto value = platform::GetEnvironmentVariable(line.substr(i + 1, close - i - 1)))
        out += *value;
      i = close;
    }
  }
  return out;
}

int TInterpreter::RunCommands(const std::string& line) {
  TStream err(STDERR_FILENO);
  std::string error;
  const std::vector<TCommand> commands = ParseCommandLine(line, error);
  // An empty result means the parse failed, and the parser's message is shown.
  if (commands.empty()) {
    err.Write(error + "\r\n");
    return 1;
  }
  // Any pipe rejects the whole line with 255 before any command runs.
  for (const TCommand& c : commands)
    if (c.Join == TJoin::Pipe) {
      err.Write("Pipes are not supported by this command interpreter.\r\n");
      return 255;
    }
  int code = 0;
  for (const TCommand& c : commands) {
    // Makes "exit /b" stop the rest of its own line as well.
    if (exitRequested_ || (!batches_.empty() && batches_.back().Ended)) break;
    // A skipped command leaves `code` as it was, so the next join tests the last command that
    // actually ran.
    if (c.Join == TJoin::IfOk && code != 0) continue;
    if (c.Join == TJoin::IfFailed && code == 0) continue;
    TRedirected redirected;
    int fds[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    bool ok = true;
    for (const TRedirection& r : c.Redirections) {
      // Redirections apply in order: with ">out.txt 2>&1", stream 2 copies stream 1's new
      // descriptor, while "2>&1 >out.txt" leaves stream 2 on the original.
      if (r.DuplicateOf) {
        fds[r.Stream] = fds[r.DuplicateOf];
        continue;
      }
      std::string message;
      const int fd = redirected.Open(r, message);
      if (fd < 0) {
        err.Write(message + "\r\n");
        ok = false;
        break;
      }
      fds[r.Stream] = fd;
    }
    // A failed redirection skips the command with code 1, and the message goes to the
    // interpreter's own stderr.
    if (!ok) {
      code = 1;
      continue;
    }
    TStream out(fds[1]), cmdErr(fds[2]);
    code = RunCommand(c, fds[0], out, cmdErr);
    // A full disk on either stream is reported and forces a non-zero code.
    if (out.DiskFull() || cmdErr.DiskFull()) {
      err.Write("There is not enough space on the disk.\r\n");
      if (code == 0) code = 1;
    }
  }
  return code;
}

// Leading blanks and '@' are stripped. Built-ins are looked up first, so a batch file sharing a
// built-in's name is never reached by that name.
int TInterpreter::RunCommand(const TCommand& command, int in, TStream& out, TStream& err) {
  const size_t start = command.Text.find_first_not_of(" \t@");
  if (start == std::string::npos) return 0;
  const std::string text = command.Text.substr(start);
  const TCommandName name = ReadCommandName(text);
  const std::string rest = text.substr(name.RestStart);
  if (const TBuiltin builtin = FindBuiltin(name.Name)) {
    TBuiltinIo io{*this, out, err};
    TStandardInput input(in);
    return builtin(io, rest);
  }
  const bool call = platform::AnsiLowerCase(name.Name) == "call";
  // With "call", the target is the rest of the line; "call echo x" falls through and runs the
  // `echo` built-in.
  const std::string target = call ? text.substr(name.RestStart) : text;
  const TCommandName targetName = call ? ReadCommandName(target) : name;
  if (const std::string batch = FindBatchFile(targetName.Name); !batch.empty()) {
    std::vector<std::string> arguments = SplitArguments(target.substr(targetName.RestStart));
    if (!call && !batches_.empty()) {
      // A batch file started without "call" does not come back to the one that
      // started it: that one ends here and this one runs in its place.
      batches_.back().Ended = true;
      chained_ = TChainedBatch{batch, std::move(arguments), targetName.Name};
      return 0;
    }
    return RunBatch(batch, arguments, targetName.Name);
  }
  // Redirections were already applied through `in`, `out` and `err`, so the new command carries
  // none.
  if (call) return RunCommand(TCommand{TJoin::First, target, {}}, in, out, err);
  return RunProgram(text, in, out, err);
}

// Standard input is passed only when redirected, and the call waits without a limit for the
// program to end. A program that cannot be found returns `kNotRecognized` with cmd's message.
int TInterpreter::RunProgram(const std::string& text, int in, TStream& out, TStream& err) {
  platform::TStartupInfo startup;
  if (in != STDIN_FILENO) startup.StdInput = in;
  startup.StdOutput = out.Fd();
  startup.StdError = err.Fd();
  platform::TProcess process;
  const platform::TWinResult r = platform::CreateProcess(text, startup, process);
  if (!r) {
    if (r.Error == platform::kErrorFileNotFound || r.Error == platform::kErrorPathNotFound) {
      err.Write("'" + ReadCommandName(text).Name +
                "' is not recognized as an internal or external command,\r\n"
                "operable program or batch file.\r\n");
      return kNotRecognized;
    }
    if (r.Error == platform::kErrorAccessDenied) {
      err.Write("Access is denied.\r\n");
      return 1;
    }
    err.Write("The system cannot execute the specified program.\r\n");
    return 1;
  }
  process.Wait(platform::kInfinite);
  return static_cast<int>(process.ExitCode());
}

}  // namespace cmd

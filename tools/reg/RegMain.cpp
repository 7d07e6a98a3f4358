// reg QUERY | ADD | DELETE | EXPORT | IMPORT, as Windows' reg.exe takes them.

#include <iostream>
#include <string>
#include <vector>

#include "RegCommands.h"
#include "platform/CodePage.h"
#include "platform/CommandLine.h"
#include "platform/Machine.h"
#include "platform/RegistryKey.h"
#include "platform/WinPath.h"

using namespace platform;

namespace {

// Printed for /? or /help, which exits with 0, and when no arguments are given, which exits with
// 1.
constexpr const char* kUsage =
    "Usage:\n"
    "  reg query KEY [/v NAME | /ve] [/s] [/reg:32 | /reg:64]\n"
    "  reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f] [/reg:32 | /reg:64]\n"
    "  reg delete KEY [/v NAME | /ve | /va] [/f] [/reg:32 | /reg:64]\n"
    "  reg export KEY FILE [/y] [/reg:32 | /reg:64]\n"
    "  reg import FILE [/reg:32 | /reg:64]\n"
    "KEY is ROOT\\SUBKEY with ROOT one of HKLM, HKCU, HKU.\n"
    "TYPE is REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
    "REG_BINARY or REG_NONE.";

// A switch starts with '/' or '-', and its name is compared without regard to case, so /V, -v and
// /v all match "v".
bool IsSwitch(const std::string& arg, const char* name) {
  return (arg[0] == '/' || arg[0] == '-') && AnsiSameText(arg.substr(1), name);
}

// Takes apart the arguments after the command word; false with a message when they
// do not fit the command.
bool ParseOptions(const std::string& command, const std::vector<std::string>& args,
                  reg::TOptions* o, std::string* error) {
  // Arguments that are not switches are gathered here, and their order gives them their meaning:
  // the key first, then the file for export.
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the switch's value and moves i past it, so "/d 5" stores "5" and
    // the loop skips it; a switch given last has no value and fails.
    const auto takes = [&](std::string* into) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value.";
        return false;
      }
      *into = args[++i];
      return true;
    };
    std::string value;
    // "/tmp/x.reg" is a file name of this system, not a switch.
    const bool looksLikeSwitch =
        !a.empty() && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos));
    // An argument that does not look like a switch is kept as a plain argument.
    if (!looksLikeSwitch) {
      plain.push_back(a);
    } else if (IsSwitch(a, "reg:32")) {
      // A later /reg switch overrides an earlier one; when neither is given, main picks the 64-bit
      // view.
      o->view = KEY_WOW64_32KEY;
    } else if (IsSwitch(a, "reg:64")) {
      o->view = KEY_WOW64_64KEY;
    } else if (IsSwitch(a, "v") && command != "import" && command != "export") {
      if (!takes(&value)) return false;
      o->valueName = value;
    } else if (IsSwitch(a, "ve") && command != "import" && command != "export") {
      // An empty name stands for the key's default value, and it still counts as naming a value in
      // the /va check below.
      o->valueName = "";
    } else if (IsSwitch(a, "va") && command == "delete") {
      o->allValues = true;
    } else if (IsSwitch(a, "s") && command == "query") {
      o->recursive = true;
    } else if (IsSwitch(a, "s") && command == "add") {
      if (!takes(&o->separator)) return false;
    } else if (IsSwitch(a, "t") && command == "add") {
      if (!takes(&value)) return false;
      o->type = value;
    } else if (IsSwitch(a, "d") && command == "add") {
      if (!takes(&value)) return false;
      o->data = value;
    } else if ((IsSwitch(a, "f") && (command == "add" || command == "delete")) ||
               (IsSwitch(a, "y") && command == "export")) {
      // /f for add and delete and /y for export all set the same flag.
      o->force = true;
    } else {
      *error = "Invalid switch " + a + " for reg " + command + ".";
      return false;
    }
  }
  // Both /ve and /v set valueName, so either one together with /va is refused.
  if (o->valueName && o->allValues) {
    *error = "/v, /ve and /va exclude each other.";
    return false;
  }
  // Export takes a key and a file, and every other command takes exactly one plain argument.
  const size_t wanted = command == "export" ? 2 : 1;
  if (plain.size() != wanted) {
    *error = "Wrong number of arguments for reg " + command + ".";
    return false;
  }
  // Import's single argument is a file, so no key name is parsed.
  if (command == "import") {
    o->file = plain[0];
    return true;
  }
  if (command == "export") o->file = plain[1];
  return reg::ParseKeyName(plain[0], &o->key, error);
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitCommandLine(argc, argv);
  std::vector<std::string> args;
  // Arguments are turned into the ANSI code page so that they compare with the switch names and
  // keys.
  for (int i = 1; i < argc; ++i)
    args.push_back(Utf8ToAnsi(argv[i]));
  if (args.empty() || IsSwitch(args[0], "?") || IsSwitch(args[0], "help")) {
    std::cout << kUsage << '\n';
    return args.empty() ? 1 : 0;
  }
  // The command word is matched without regard to case.
  const std::string command = AnsiLowerCase(args[0]);
  if (command != "query" && command != "add" && command != "delete" && command != "export" &&
      command != "import") {
    reg::Fail("Unknown command " + args[0] + "; reg /? lists the commands.");
    return 1;
  }
  reg::TOptions options;
  std::string error;
  if (!ParseOptions(command, {args.begin() + 1, args.end()}, &options, &error))
    return reg::Fail(error + " Type \"reg " + command + " /?\" for usage.");
  if (!MachineAvailable())
    return reg::Fail("The machine folder " + Utf8ToAnsi(MachineRoot().string()) +
                     " cannot be created; set DARVENA_MACHINE to a folder that can be written.");
  if (!options.file.empty()) {
    // A Windows path names a file of the machine; any other is a file name of this
    // system, taken as it was given.
    if (!ExtractFileDrive(options.file).empty()) {
      const auto posix = ToPosixPath(options.file);
      if (!posix) return reg::Fail("The path " + options.file + " does not exist.");
      options.file = posix->string();
    } else {
      // A plain path goes back to its original UTF-8 spelling from argv; the search starts after
      // the command word.
      for (int i = 2; i < argc; ++i)
        if (Utf8ToAnsi(argv[i]) == options.file) {
          options.file = argv[i];
          break;
        }
    }
  }

  // The machine's administrator tool: it works with the rights of an elevated
  // command prompt, which only an administrator has.
  SetProcessElevated(MachineUserIsAdministrator());
  // A native program of the machine: the 64-bit view unless /reg:32 asks otherwise.
  if (options.view == 0) options.view = KEY_WOW64_64KEY;
  try {
    // Errors raised while the store is opened or a command runs are reported as a message through
    // reg::Fail.
    const auto store = OpenMachineRegistry();
    if (command == "query") return reg::RunQuery(store, options);
    if (command == "add") return reg::RunAdd(store, options);
    if (command == "delete") return reg::RunDelete(store, options);
    if (command == "export") return reg::RunExport(store, options);
    // Only import remains here, because main has already rejected any other command.
    return reg::RunImport(store, options);
  } catch (const EPlatformError& e) {
    return reg::Fail(e.what());
  } catch (const std::exception& e) {
    return reg::Fail(e.what());
  }
}

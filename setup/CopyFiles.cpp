#include "setup/CopyFiles.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "common/CommonUnit.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "setup/FileVersion.h"
#include "setup/InstallerMain.h"
#include "setup/window/SetupWindow.h"

namespace setup {

namespace {

using namespace darvena;

// How long the copying waits for each target to appear: 128 ms a try, at most 65
// tries (about 8.3 s).
constexpr std::chrono::milliseconds kTargetPollPeriod{128};
constexpr int kTargetPollLimit = 64;

constexpr uint32_t kOlderQuestionFlags =
    platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_TASKMODAL | platform::MB_TOPMOST;

std::string Ansi(std::string_view utf8) {
  return platform::Utf8ToAnsi(utf8);
}

void ReportFailure(const std::string& What) {
  ErrorBox("Can't install file " + What, Ansi("Не удается установить файл ") + What);
}

// Asks whether the installed newer file is to be replaced by the older one.
bool ReplaceNewerFile(const std::string& Target, const std::string& Installed,
                      const std::string& Fresh) {
  if (RussianUser) {
    const std::string text = Ansi("Устанавливаемый файл ") + Target + "\r\n" +
                             Ansi("более старой версии, чем уже установленный.\r\n\r\n") +
                             Ansi("Действительно ли Вы хотите заменить уже имеющийся\r\n") +
                             Ansi("файл версии ") + Installed + Ansi(" на более старый версии ") +
                             Fresh + "?";
    return platform::MessageBoxExA(nullptr, text, Ansi("Резонный вопрос"), kOlderQuestionFlags,
                                   platform::LANG_RUSSIAN) == platform::IDYES;
  }
  const std::string text = Target + " file installing is of older version\r\n" +
                           "than the same already installed.\r\n\r\n" +
                           "Do you really want to replace existing\r\n" + "new file version " +
                           Installed + " with an older file version " + Fresh + "?";
  return platform::MessageBoxA(nullptr, text, "Sound question", kOlderQuestionFlags) ==
         platform::IDYES;
}

// Replaces an installed program file with the payload through its "~" file, which
// takes the target's place in one rename: the folder never lacks the program. A
// target in use (a viewer still running) refuses the rename and stays as it was.
// False when the payload could not be written or put in place; a replacement the
// user declined is no failure.
bool ReplaceProgramFile(const std::string& Payload, const std::string& Target) {
  const std::string tilde = TildeName(Target);
  if (!platform::WriteWholeFile(tilde, Payload)) return false;

  const std::string fresh = FileVersionOf(tilde);
  const std::string installed = FileVersionOf(Target);
  const bool older = !installed.empty() && installed != fresh && OlderFileVersion(fresh, installed);
  bool replace = true;
  if (older) {
    HideWindow();
    replace = ReplaceNewerFile(Target, installed, fresh);
  }
  bool placed = true;
  if (replace) placed = static_cast<bool>(platform::MoveFile(tilde, Target, true));
  if (!replace || !placed) (void)platform::DeleteFile(tilde);
  if (older) ShowStatus(CopyingCaption(), Target);
  return placed;
}

// Waits until Target exists; reports Name.Type when it never appears.
void WaitForTarget(const std::string& Target, const std::string& Name, const std::string& Type) {
  int tries = 0;
  while (true) {
    std::this_thread::sleep_for(kTargetPollPeriod);
    ++tries;
    if (tries > kTargetPollLimit) {
      ReportFailure(Name + "." + Type);
      return;
    }
    if (platform::FileExists(Target)) return;
  }
}

}  // namespace

std::string TildeName(const std::string& Path) {
  std::string result = Path;
  size_t at = 0;
  if (Path.size() >= 2) {
    const size_t slash = Path.rfind('\\', Path.size() - 2);
    if (slash != std::string::npos) at = slash + 1;
  }
  result.insert(at, "~");
  return result;
}

std::string CopyingCaption() {
  if (RussianUser) return Ansi("Установка файлов ") + RusTitle + " " + VersionText;
  return EngTitle + " " + VersionText + " files copying...";
}

void InstallFile(const std::string& Name, const std::string& Type, const std::string& Target) {
  bool installed = false;
  try {
    // A payload that cannot be found writes nothing at all.
    const std::optional<std::string> payload = platform::LoadOwnResource(Type, Name);
    if (payload) {
      if (platform::FileExists(Target) && Type == "exe")
        installed = ReplaceProgramFile(*payload, Target);
      else
        installed = static_cast<bool>(platform::WriteWholeFile(Target, *payload));
    }
  } catch (...) {
    // Every fault while the payload is read or written is the one failure below.
    installed = false;
  }
  if (!installed) ReportFailure(Target);
}

void CopyFiles() {
  const int count = static_cast<int>(std::count(FileList.begin(), FileList.end(), ';'));
  ShowStatus(CopyingCaption(), "");
  SetProgressPos(0);
  SetProgressRange(count);
  for (int k = 1; k <= count; ++k) {
    const size_t end = FileList.find(';');
    const std::string entry = FileList.substr(0, end);
    const size_t dot = entry.rfind('.');
    const std::string name = dot == std::string::npos ? entry : entry.substr(0, dot);
    const std::string type = dot == std::string::npos ? "" : entry.substr(dot + 1);
    const std::string target = ProgramFolder + entry;

    SetStatusText(target);
    InstallFile(name, type, target);
    SetProgressPos(k);
    WaitForTarget(target, name, type);
    FileList.erase(0, end + 1);
  }
  HideWindow();
}

}  // namespace setup

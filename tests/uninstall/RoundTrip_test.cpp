// The round trip: setup.exe installs, the installed viewer runs, and the installed
// Uninstall.exe, found as a user finds it, removes everything while the viewer still
// runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/ShellLink.h"
#include "platform/WindowClasses.h"
#include "tests/uninstall/UninstallFixture.h"

namespace darvena::test {
namespace {

const std::string kEntry = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Darvena";
const std::string kFolder = "C:\\Program Files\\Darvena\\";

std::string ReadEntry(const std::string& Name) {
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(kEntry)) return {};
  return reg.ReadString(Name);
}

bool KeyExists(platform::HKEY Root, const std::string& Key) {
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(Root);
  return reg.KeyExists(Key);
}

// Every desktop entry the machine mirrors its menu and desktop shortcuts as.
std::vector<std::filesystem::path> DesktopEntries(const std::filesystem::path& Xdg) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(Xdg / "applications", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->path().extension() == ".desktop") found.push_back(it->path());
  return found;
}

struct TUser {
  uint32_t Lcid;
  const char* Title;          // UTF-8
  const char* UninstallLink;  // the menu group's shortcut to the uninstaller, UTF-8
  bool ThroughShortcut;       // found through the shortcut, else the uninstall entry
};

class TRoundTripTest : public TUninstallTest, public testing::WithParamInterface<TUser> {};

TEST_P(TRoundTripTest, SetupThenViewerThenUninstallLeavesNothingOfTheProduct) {
  const TUser& user = GetParam();
  SetUserLocale(user.Lcid);
  const std::string title = Ansi(user.Title);
  const std::string group = std::string(platform::layout::kCommonPrograms) + "\\" + title;
  const std::string desktopLink = "C:\\Users\\Public\\Desktop\\" + title + ".lnk";

  // Setup's question, then the uninstaller's question; the closing message takes OK.
  TScriptedMessageBoxes boxes("yes,yes");
  const TProgramRun setup = RunProgram(SETUP_EXE, {}, true);
  ASSERT_EQ(setup.Code, 0) << setup.Output;
  ASSERT_TRUE(platform::FileExists(kFolder + "Uninstall.exe"));
  ASSERT_TRUE(platform::DirectoryExists(group));
  ASSERT_TRUE(platform::FileExists(desktopLink));
  const std::size_t mirrored = DesktopEntries(Machine.Root() / "xdg").size();

  // Setup has started the installed viewer; it still runs when the user uninstalls.
  ASSERT_TRUE(WaitFor([] { return platform::FindWindow("TMainForm") != platform::HWND{}; }));
  ASSERT_TRUE(
      WaitFor([] { return KeyExists(platform::HKEY_CURRENT_USER, "\\Software\\Vel\\Darvena"); }));

  std::string uninstaller;
  if (user.ThroughShortcut) {
    const auto link = platform::DecodeShellLink(
        ReadFileBytes(Posix(group + "\\" + Ansi(user.UninstallLink) + ".lnk")));
    ASSERT_TRUE(link);
    uninstaller = link->Path;
  } else {
    uninstaller = ReadEntry("UninstallString");
  }
  EXPECT_EQ(platform::AnsiLowerCase(uninstaller), "c:\\program files\\darvena\\uninstall.exe");
  const TProgramRun run = RunUninstall(Posix(uninstaller));
  EXPECT_EQ(run.Code, 0) << run.Output;

  // Asked to quit before the first box, the viewer is gone.
  EXPECT_TRUE(WaitFor([] { return platform::FindWindow("TMainForm") == platform::HWND{}; }));
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].Flags, 0x00042124u);
  EXPECT_EQ(shown[2].Flags, 0x00042040u);

  EXPECT_FALSE(KeyExists(platform::HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_FALSE(KeyExists(platform::HKEY_CURRENT_USER, "\\Software\\Vel\\Darvena"));
  EXPECT_TRUE(KeyExists(platform::HKEY_CURRENT_USER, "\\Software\\Vel"));
  EXPECT_FALSE(platform::DirectoryExists(group));
  EXPECT_FALSE(platform::FileExists(desktopLink));
  EXPECT_TRUE(DesktopEntries(Machine.Root() / "xdg").empty()) << mirrored << " were mirrored";

  EXPECT_TRUE(WaitFor([] {
    return !platform::DirectoryExists(kFolder) && !platform::FileExists(BatchFile());
  })) << "the batch file did not remove the program folder";
  EXPECT_TRUE(platform::DirectoryExists("C:\\Program Files"));
}

INSTANTIATE_TEST_SUITE_P(Users, TRoundTripTest,
                         testing::Values(TUser{1033, "Darvena", "Uninstall the program", false},
                                         TUser{1049, "Дарвена", "Удаление программы", true}),
                         [](const testing::TestParamInfo<TUser>& param) {
                           return param.param.Lcid == 1049 ? "RussianThroughTheShortcut"
                                                           : "EnglishThroughTheEntry";
                         });

}  // namespace
}  // namespace darvena::test

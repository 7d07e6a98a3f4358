/*
 * Checks that shortcuts saved into the machine's program menu and desktop folders are mirrored as
 * host desktop entries under DataHome, and that shortcuts elsewhere are not. Each test builds a
 * temporary machine, fakes program files with MakeProgram, saves links through SaveLink and reads
 * the entry that DesktopEntryFor names, using Value to pick out keys. Later steps move, copy,
 * rename and delete links through the machine's own file calls and watch entries and icons appear
 * and vanish, with Entries counting every file left under DataHome. TComThread is made before any
 * link, and elevation is switched on where protected folders are written.
 */
#include "platform/DesktopMenu.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/ResourcesFormat.h"
#include "platform/ResourcesManifest.h"
#include "platform/ShellFileOperation.h"
#include "platform/WinPath.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ReadFileBytes;
using darvena::test::RunProgram;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;

namespace {

namespace fs = std::filesystem;

// "Дарвена" in Windows-1251 and in UTF-8.
const std::string kRus = "\xC4\xE0\xF0\xE2\xE5\xED\xE0";
// The UTF-8 spelling is what the host-side entry and folder names are expected to carry, while
// kRus is what the machine's calls are given.
const std::string kRusUtf8 = "\xD0\x94\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBD\xD0\xB0";
// The icon bytes are compared whole against the icon file that a desktop entry points to.
const std::string kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" "
    "height=\"16\"/></svg>";

// Walks PATH by hand, so an unset PATH becomes an empty string and the search simply finds
// nothing.
fs::path FindOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string folders = path ? path : "";
  // The bound is <= so the segment after the last colon is tried too; setting at to end + 1 past
  // the final segment ends the loop.
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const fs::path candidate = fs::path(folders.substr(at, end - at)) / name;
    // The end > at check skips empty segments such as "::" or a trailing colon, which would
    // otherwise test the bare name against the current folder.
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// A program file of the machine; with an icon, it carries MAINICON as an SVG image.
void MakeProgram(const TTempMachine& m, const std::string& winPath, bool withIcon) {
  // substr(3) drops the drive prefix "C:\", and the rest is turned into UTF-8 with slashes because
  // the file is written straight onto the host under DriveC.
  std::string relative = AnsiToUtf8(winPath.substr(3));
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const fs::path file = m.DriveC() / relative;
  WriteFileBytes(file,
                 "\x7f"
                 "ELF pretend program\n");
  // Adds the owner's execute bit so the pretend program is runnable on the host.
  fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
  if (withIcon)
    PackResources(file,
                  {{kRtIcon, "#1", 0, kSvg},
                   {kRtGroupIcon, "MAINICON", 0, EncodeIconGroup({{"#1", "svg", 0, 0, kSvg}})}},
                  file);
}

// Fills every field of a shell link the way the tests expect to find it again in the entry:
// working folder from the target's folder, a description with quotes and a backslash, and the
// target itself as the icon location.
HRESULT SaveLink(const std::string& linkPath, const std::string& target,
                 const std::string& arguments = "") {
  std::unique_ptr<TShellLink> link;
  if (HRESULT hr = CreateShellLink(link); FAILED(hr)) return hr;
  link->SetPath(target);
  std::string folder = ExtractFilePath(target);
  // ExtractFilePath keeps the trailing backslash, and RemoveBackslash drops it, so the working
  // folder and the Path key have no trailing separator.
  RemoveBackslash(folder);
  link->SetWorkingDirectory(folder);
  link->SetDescription(kRus + " \xE4\xEB\xFF \"text\" \\ files");  // для
  link->SetArguments(arguments);
  link->SetShowCmd(5);
  link->SetIconLocation(target, 0);
  return link->Save(linkPath, true);
}

std::string Value(const std::string& entry, const std::string& key) {
  // Searching for a newline before the key means the "[Desktop Entry]" header line is never
  // matched, and "=" after it stops a longer key that merely starts with the same letters from
  // matching.
  const size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "<none>";
  // The extra 2 skips the newline and the "=": for "\nName=Darvena\n" and key "Name", start points
  // at the "D".
  const size_t start = at + key.size() + 2;
  // If the value is on the last line with no newline, find returns npos and substr takes the rest
  // of the text.
  return entry.substr(start, entry.find('\n', start) - start);
}

void ExpectValid(const fs::path& entry) {
  const fs::path validate = FindOnPath("desktop-file-validate");
  // When the validator is missing this returns silently; only the first test turns that into a
  // skip.
  if (validate.empty()) return;  // the test that needs it says so
  const darvena::test::TProgramRun run = RunProgram(validate, {entry.string()}, true);
  EXPECT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(run.Output.find("error"), std::string::npos) << run.Output;
}

// Keeps COM initialised on this thread for the whole test and uninitialises it when the test's
// scope closes.
struct TComThread {
  TComThread() { EXPECT_TRUE(SUCCEEDED(CoInitialize())); }
  ~TComThread() { CoUninitialize(); }
};

// The error_code overload means a DataHome that was never created yields an empty list instead of
// throwing.
std::vector<fs::path> Entries(const TTempMachine& m) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(m.DataHome(), ec))
    if (e.is_regular_file()) found.push_back(e.path());
  return found;
}

}  // namespace

TEST(DesktopMenu, MenuShortcutsBecomeValidDesktopEntries) {
  if (FindOnPath("desktop-file-validate").empty())
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  TTempMachine m;
  TComThread com;
  // Elevation is needed because the desktop link goes under the common desktop and the programs
  // under Program Files.
  SetProcessElevated(true);
  const std::string folder = "C:\\Program Files\\" + kRus;
  const std::string viewer = folder + "\\Darvena.exe";
  const std::string uninstaller = folder + "\\Uninstall.exe";
  MakeProgram(m, viewer, true);
  MakeProgram(m, uninstaller, false);
  const std::string group = UserProfileFolder() + "\\" + layout::kPrograms + "\\" + kRus;
  ASSERT_TRUE(ForceDirectories(group));
  const std::string menuLink = group + "\\" + kRus + ".lnk";
  const std::string desktopLink = std::string(layout::kCommonDesktop) + "\\Darvena.lnk";
  const std::string oddLink = group + "\\Uninstall the program.lnk";
  // The arguments carry a quoted path with spaces, a percent sign, a dollar sign and backticks so
  // that Exec's quoting and escaping of each can be checked.
  ASSERT_EQ(SaveLink(menuLink, viewer, "\"C:\\My Docs\\a b.txt\" 100% $HOME `x`"), S_OK);
  ASSERT_EQ(SaveLink(desktopLink, viewer), S_OK);
  ASSERT_EQ(SaveLink(oddLink, uninstaller), S_OK);

  const std::optional<fs::path> entryPath = DesktopEntryFor(menuLink);
  ASSERT_TRUE(entryPath);
  EXPECT_EQ(entryPath->parent_path(), m.DataHome() / "applications" / "darvena-machine");
  const std::string entry = ReadFileBytes(*entryPath);
  ASSERT_FALSE(entry.empty());
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
  EXPECT_EQ(Value(entry, "Type"), "Application");
  EXPECT_EQ(Value(entry, "Name"), kRusUtf8);
  // The description's backslash comes out doubled in the Comment value.
  EXPECT_EQ(Value(entry, "Comment"), kRusUtf8 + " \xD0\xB4\xD0\xBB\xD1\x8F \"text\" \\\\ files");
  EXPECT_EQ(Value(entry, "Terminal"), "false");
  const fs::path programFolder = m.DriveC() / "Program Files" / kRusUtf8;
  EXPECT_EQ(Value(entry, "Path"), programFolder.string());
  // Exec must hold the quoted host path of the program, an environment setting of DARVENA_MACHINE
  // to this machine's root, and each argument quoted.
  const std::string exec = Value(entry, "Exec");
  EXPECT_NE(exec.find("\"" + (programFolder / "Darvena.exe").string() + "\""), std::string::npos)
      << exec;
  EXPECT_NE(exec.find("\"DARVENA_MACHINE=" + m.Root().string() + "\""), std::string::npos) << exec;
  // At run time the expected text is each argument in double quotes, with every backslash of
  // "C:\My Docs\a b.txt" written as four, % written as %%, and $ and ` each preceded by two
  // backslashes.
  EXPECT_NE(
      exec.find(" \"C:\\\\\\\\My Docs\\\\\\\\a b.txt\" \"100%%\" \"\\\\$HOME\" \"\\\\`x\\\\`\""),
      std::string::npos)
      << exec;
  const fs::path icon = Value(entry, "Icon");
  EXPECT_TRUE(icon.is_absolute()) << icon;
  EXPECT_EQ(icon.parent_path(), m.DataHome() / "icons" / "hicolor" / "scalable" / "apps");
  EXPECT_EQ(ReadFileBytes(icon), kSvg);
  ExpectValid(*entryPath);

  // A second link to the same program gets its own entry, named after the link file rather than
  // the description.
  const std::optional<fs::path> desktopEntry = DesktopEntryFor(desktopLink);
  ASSERT_TRUE(desktopEntry && fs::exists(*desktopEntry));
  EXPECT_NE(*desktopEntry, *entryPath);
  EXPECT_EQ(Value(ReadFileBytes(*desktopEntry), "Name"), "Darvena");
  ExpectValid(*desktopEntry);

  const std::optional<fs::path> oddEntry = DesktopEntryFor(oddLink);
  ASSERT_TRUE(oddEntry && fs::exists(*oddEntry));
  // The uninstaller was made without a MAINICON, so its entry carries no Icon key at all.
  EXPECT_EQ(Value(ReadFileBytes(*oddEntry), "Icon"), "<none>") << "the uninstaller has no icon";
  ExpectValid(*oddEntry);

  // Saving again rewrites the same entry.
  ASSERT_EQ(SaveLink(menuLink, viewer), S_OK);
  // The second save has no arguments, so "100%%" vanishing from Exec shows that the existing entry
  // was rewritten and not left or duplicated.
  EXPECT_EQ(Value(ReadFileBytes(*entryPath), "Exec").find("100%%"), std::string::npos);
  // Three entries plus two icon files: the viewer's two links each bring an icon, and the
  // uninstaller's brings none.
  EXPECT_EQ(Entries(m).size(), 5u) << "three entries and two icons";
  SetProcessElevated(false);
}

// Removing a link, whether by deleting its whole folder or the file alone, removes its entry and
// icon and leaves other links' entries in place.
TEST(DesktopMenu, EntriesGoWithTheirShortcuts) {
  TTempMachine m;
  TComThread com;
  SetProcessElevated(true);
  const std::string viewer = "C:\\Program Files\\" + kRus + "\\Darvena.exe";
  MakeProgram(m, viewer, true);
  const std::string group = std::string(layout::kCommonPrograms) + "\\" + kRus;
  // The link sits one folder deeper than the group, so mirroring is not limited to the menu's
  // direct subfolders.
  ASSERT_TRUE(ForceDirectories(group + "\\Deeper"));
  const std::string inGroup = group + "\\Deeper\\" + kRus + ".lnk";
  const std::string onDesktop = UserProfileFolder() + "\\" + layout::kDesktop + "\\Darvena.lnk";
  ASSERT_EQ(SaveLink(inGroup, viewer), S_OK);
  ASSERT_EQ(SaveLink(onDesktop, viewer), S_OK);
  const fs::path groupEntry = *DesktopEntryFor(inGroup);
  const fs::path desktopEntry = *DesktopEntryFor(onDesktop);
  ASSERT_TRUE(fs::exists(groupEntry));
  ASSERT_TRUE(fs::exists(desktopEntry));
  const fs::path groupIcon = Value(ReadFileBytes(groupEntry), "Icon");
  ASSERT_TRUE(fs::exists(groupIcon));

  TShFileOpStruct op;
  op.Func = FO_DELETE;
  // The source list is terminated by two NUL characters, as SHFileOperation expects for its list
  // of names.
  op.From = group + std::string(2, '\0');
  op.Flags = FOF_SILENT | FOF_NOCONFIRMATION;
  EXPECT_EQ(SHFileOperation(op), 0);
  EXPECT_FALSE(fs::exists(groupEntry));
  EXPECT_FALSE(fs::exists(groupIcon));
  EXPECT_TRUE(fs::exists(desktopEntry)) << "only the deleted shortcut's entry goes";

  ASSERT_TRUE(DeleteFile(onDesktop));
  EXPECT_FALSE(fs::exists(desktopEntry));
  EXPECT_TRUE(Entries(m).empty());
  SetProcessElevated(false);
}

// DesktopEntryFor yields the path an entry would have even when no entry exists, so each step
// checks on disk whether the entry is really there.
TEST(DesktopMenu, EntriesFollowShortcutsMovedAndCopied) {
  TTempMachine m;
  TComThread com;
  SetProcessElevated(true);
  const std::string viewer = "C:\\Program Files\\Darvena\\Darvena.exe";
  MakeProgram(m, viewer, true);
  const std::string group = std::string(layout::kCommonPrograms) + "\\Darvena";
  ASSERT_TRUE(ForceDirectories(group));
  const std::string outside = UserProfileFolder() + "\\Darvena.lnk";
  const std::string inGroup = group + "\\Darvena.lnk";
  const std::string renamed = group + "\\" + kRus + ".lnk";
  const std::string onDesktop = UserProfileFolder() + "\\" + layout::kDesktop + "\\Darvena.lnk";
  ASSERT_EQ(SaveLink(outside, viewer), S_OK);
  // The user's profile folder itself is neither menu nor desktop, so a link saved there gets no
  // entry.
  ASSERT_TRUE(Entries(m).empty());

  ASSERT_TRUE(MoveFile(outside, inGroup));
  EXPECT_TRUE(fs::exists(*DesktopEntryFor(inGroup))) << "moved into the menu";
  ASSERT_TRUE(MoveFile(inGroup, renamed));
  EXPECT_FALSE(fs::exists(*DesktopEntryFor(inGroup))) << "renamed in the menu";
  ASSERT_TRUE(fs::exists(*DesktopEntryFor(renamed)));
  EXPECT_NE(ReadFileBytes(*DesktopEntryFor(renamed)).find("Name=" + kRusUtf8), std::string::npos);
  ExpectValid(*DesktopEntryFor(renamed));
  ASSERT_TRUE(CopyFile(renamed, onDesktop, true));
  EXPECT_TRUE(fs::exists(*DesktopEntryFor(onDesktop))) << "copied onto the desktop";
  EXPECT_TRUE(fs::exists(*DesktopEntryFor(renamed))) << "the original stays";

  ASSERT_TRUE(MoveFile(renamed, outside));
  EXPECT_FALSE(fs::exists(*DesktopEntryFor(renamed))) << "moved out of the menu";
  // A file that only has the name of a shortcut gets no entry.
  ASSERT_TRUE(WriteWholeFile(outside, "not a shell link"));
  ASSERT_TRUE(MoveFile(outside, inGroup, true));
  EXPECT_FALSE(fs::exists(*DesktopEntryFor(inGroup)));
  ASSERT_TRUE(DeleteFile(onDesktop));
  EXPECT_TRUE(Entries(m).empty());
}

// A link outside the menu folders, a file with another extension, and a path that climbs out of
// Programs with ".." all yield no entry path at all.
TEST(DesktopMenu, ShortcutsElsewhereHaveNoEntry) {
  TTempMachine m;
  TComThread com;
  const std::string viewer = "C:\\Tools\\Darvena.exe";
  MakeProgram(m, viewer, true);
  ASSERT_TRUE(ForceDirectories("C:\\Temp"));
  const std::string programs = UserProfileFolder() + "\\" + layout::kPrograms;
  for (const std::string& link : {std::string("C:\\Temp\\Darvena.lnk"), programs + "\\Darvena.url",
                                  programs + "\\..\\x.lnk"}) {
    // Each file is created before the link is saved over it.
    ASSERT_TRUE(WriteWholeFile(link, "")) << link;
    ASSERT_EQ(SaveLink(link, viewer), S_OK) << link;
    EXPECT_FALSE(DesktopEntryFor(link)) << link;
  }
  EXPECT_TRUE(Entries(m).empty());
}

// DataHome is replaced by a plain file so no entry can be written, and the link save must still
// report S_OK and leave the link on disk.
TEST(DesktopMenu, AFailureToMirrorNeverFailsTheSave) {
  TTempMachine m;
  TComThread com;
  const std::string viewer = "C:\\Tools\\Darvena.exe";
  MakeProgram(m, viewer, true);
  WriteFileBytes(m.DataHome(), "a file where the data folder should be");
  const std::string link = UserProfileFolder() + "\\" + layout::kDesktop + "\\Darvena.lnk";
  EXPECT_EQ(SaveLink(link, viewer), S_OK);
  EXPECT_TRUE(FileExists(link));
  EXPECT_TRUE(DeleteFile(link));
}

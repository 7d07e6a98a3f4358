/*
 * Tests shell link support: per-thread COM apartment counting, which CreateShellLink depends on;
 * encoding and decoding link files; the TShellLink setters and their length limits; saving and
 * loading with storage error codes; and refusal of truncated or damaged files. Two fixed data
 * sets, one with Windows-1251 text, are round-tripped through EncodeShellLink and DecodeShellLink.
 * When lnkinfo is on PATH, saved files are also checked against its text dump. Tests that create
 * link objects first enter an apartment through TComThread, since CreateShellLink gives
 * CO_E_NOTINITIALIZED without one.
 */
#include "platform/ShellLink.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Machine.h"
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

// "Дарвена" in Windows-1251.
const std::string kRus = "\xC4\xE0\xF0\xE2\xE5\xED\xE0";

// Show command 5 and arguments holding a quoted path with spaces; the icon is the program itself
// at index 0.
TShellLinkData EnglishLink() {
  TShellLinkData d;
  d.Path = "C:\\Program Files\\Darvena\\Darvena.exe";
  d.WorkingDirectory = "C:\\Program Files\\Darvena";
  d.Description = "Darvena, the filtering viewer";
  d.Arguments = "-x \"C:\\My Docs\\a.txt\"";
  d.ShowCommand = 5;
  d.IconLocation = d.Path;
  d.IconIndex = 0;
  return d;
}

// All text is Windows-1251 and the arguments are empty, so the arguments field must be left out;
// the icon comes from another file at a nonzero index.
TShellLinkData RussianLink() {
  TShellLinkData d;
  d.Path = "C:\\Program Files\\" + kRus + "\\Darvena.exe";
  d.WorkingDirectory = "C:\\Program Files\\" + kRus;
  d.Description = kRus + " \xB9 1: \xE0\xE1\xE2 \xB8\xA8";  // № ё Ё
  d.Arguments = "";
  d.ShowCommand = 3;
  d.IconLocation = "C:\\Program Files\\" + kRus + "\\Uninstall.exe";
  d.IconIndex = 2;
  return d;
}

void ExpectSame(const TShellLinkData& a, const TShellLinkData& b) {
  EXPECT_EQ(a.Path, b.Path);
  EXPECT_EQ(a.WorkingDirectory, b.WorkingDirectory);
  EXPECT_EQ(a.Description, b.Description);
  EXPECT_EQ(a.Arguments, b.Arguments);
  EXPECT_EQ(a.ShowCommand, b.ShowCommand);
  EXPECT_EQ(a.IconLocation, b.IconLocation);
  EXPECT_EQ(a.IconIndex, b.IconIndex);
}

// Splits PATH at colons and returns the first folder whose entry is executable, or an empty path.
// Empty segments are skipped because end equals at. The loop runs while at <= size, so the text
// after the last colon is tried. For "/a::/b" it tries "/a", skips the empty segment at 3, tries
// "/b", and stops at 7.
fs::path FindOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const fs::path candidate = fs::path(folders.substr(at, end - at)) / name;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Reads four bytes at at as a little-endian value: bytes 4C 00 00 00 give 0x4C. Nothing is
// bounds-checked, so at + 4 must lie within the string.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The inverse of U32At; the four bytes must already exist, since they are overwritten, not
// appended.
void PutU32At(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Balances the apartment count on every exit path of a test, including a failed ASSERT.
struct TComThread {
  TComThread() { EXPECT_TRUE(SUCCEEDED(CoInitialize())); }
  ~TComThread() { CoUninitialize(); }
};

}  // namespace

TEST(Com, ApartmentIsCountedPerThread) {
  // The test starts with no apartment, so earlier tests on this thread must have balanced theirs.
  EXPECT_FALSE(ComInitialized());
  EXPECT_EQ(CoInitialize(), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  std::unique_ptr<TShellLink> link;
  EXPECT_EQ(CreateShellLink(link), S_OK);
  EXPECT_TRUE(link);

  // Another thread has an apartment of its own.
  std::thread([] {
    EXPECT_FALSE(ComInitialized());
    std::unique_ptr<TShellLink> other;
    EXPECT_EQ(CreateShellLink(other), CO_E_NOTINITIALIZED);
    EXPECT_FALSE(other);
  }).join();

  // Only S_OK and S_FALSE counted and the refused multithreaded request did not, so the apartment
  // lasts until the second CoUninitialize.
  CoUninitialize();
  EXPECT_TRUE(ComInitialized());  // one CoInitialize is not balanced yet
  CoUninitialize();
  EXPECT_FALSE(ComInitialized());
  // A failed creation also empties the pointer, so the object made earlier is gone.
  EXPECT_EQ(CreateShellLink(link), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(link);
  CoUninitialize();  // one too many changes nothing
  EXPECT_EQ(CoInitialize(), S_OK);
  CoUninitialize();
}

TEST(ShellLink, EncodedLinksDecodeToWhatWasSet) {
  TShellLinkData empty;
  empty.Path = "Z:\\usr\\bin\\true";
  // Full data, Windows-1251 data, a path alone, and a default record with no path at all.
  for (const TShellLinkData& d : {EnglishLink(), RussianLink(), empty, TShellLinkData{}}) {
    const std::string bytes = EncodeShellLink(d);
    // The header alone takes 0x4C bytes. Its first field repeats that size, and a fixed 16-byte
    // identifier follows.
    ASSERT_GE(bytes.size(), 0x4Cu);
    EXPECT_EQ(U32At(bytes, 0), 0x4Cu);
    EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00"
                                               "\x00\x00\x00\x46",
                                               16));
    EXPECT_NE(U32At(bytes, 0x14) & 0x80, 0u) << "strings are Unicode";
    // The show command is a 32-bit field at offset 0x3C of the header.
    EXPECT_EQ(U32At(bytes, 0x3C), static_cast<uint32_t>(d.ShowCommand));
    const std::optional<TShellLinkData> back = DecodeShellLink(bytes);
    ASSERT_TRUE(back) << d.Path;
    ExpectSame(*back, d);
  }
}

TEST(ShellLink, LnkinfoReadsWhatTheLinkSays) {
  const fs::path lnkinfo = FindOnPath("lnkinfo");
  if (lnkinfo.empty()) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  TTempMachine m;
  TComThread com;
  // Gives Save an existing parent folder inside the temporary machine.
  ASSERT_TRUE(ForceDirectories("C:\\Temp"));
  for (const TShellLinkData& d : {EnglishLink(), RussianLink()}) {
    std::unique_ptr<TShellLink> link;
    ASSERT_EQ(CreateShellLink(link), S_OK);
    EXPECT_EQ(link->SetPath(d.Path), S_OK);
    EXPECT_EQ(link->SetWorkingDirectory(d.WorkingDirectory), S_OK);
    EXPECT_EQ(link->SetDescription(d.Description), S_OK);
    EXPECT_EQ(link->SetArguments(d.Arguments), S_OK);
    EXPECT_EQ(link->SetShowCmd(d.ShowCommand), S_OK);
    EXPECT_EQ(link->SetIconLocation(d.IconLocation, d.IconIndex), S_OK);
    // The file is named after the program without its extension, plus .lnk.
    const std::string name = "C:\\Temp\\" + RemoveFileExt(ExtractFileName(d.Path)) + ".lnk";
    ASSERT_EQ(link->Save(name, true), S_OK);
    EXPECT_EQ(link->CurFile(), name);

    // The saved file's Windows path is mapped to a host path for the external program.
    const fs::path file = *ToPosixPath(name);
    const darvena::test::TProgramRun run = RunProgram(lnkinfo, {file.string()});
    ASSERT_EQ(run.Code, 0) << run.Output << run.Errors;
    const std::string& out = run.Output;
    // The dump prints UTF-8, so expected values are converted from Windows-1251. The tabs before
    // and the newline after pin the whole value, not just a prefix.
    EXPECT_NE(out.find("Local path\t\t\t: " + AnsiToUtf8(d.Path) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Working directory\t\t: " + AnsiToUtf8(d.WorkingDirectory) + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Description\t\t\t: " + AnsiToUtf8(d.Description) + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Icon location\t\t\t: " + AnsiToUtf8(d.IconLocation) + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Icon index\t\t\t: " + std::to_string(d.IconIndex) + "\n"),
              std::string::npos)
        << out;
    // The arguments line must appear exactly when the arguments are non-empty.
    EXPECT_EQ(out.find("Command line arguments") == std::string::npos, d.Arguments.empty()) << out;
    // lnkinfo 20181227 (Debian's) prints 0 for the show command and the hot key
    // whatever the header holds, so the show command is checked in the bytes.
    EXPECT_EQ(U32At(ReadFileBytes(file), 0x3C), static_cast<uint32_t>(d.ShowCommand));

    std::unique_ptr<TShellLink> back;
    ASSERT_EQ(CreateShellLink(back), S_OK);
    // A fresh object loads every field back, so the file alone carries them all.
    ASSERT_EQ(back->Load(name), S_OK);
    ExpectSame(back->Data(), d);
  }
}

TEST(ShellLink, SettersRefuseOverlongTexts) {
  TComThread com;
  std::unique_ptr<TShellLink> link;
  ASSERT_EQ(CreateShellLink(link), S_OK);
  // 3 + 257 gives 260 characters, the longest path accepted, and one more is refused. Descriptions
  // accept 1024 characters and refuse 1025, and 1025-character arguments are refused too.
  const std::string path260 = "C:\\" + std::string(257, 'a');
  const std::string path261 = path260 + "b";
  EXPECT_EQ(link->SetPath(path260), S_OK);
  EXPECT_EQ(link->SetPath(path261), E_INVALIDARG);
  EXPECT_EQ(link->SetWorkingDirectory(path261), E_INVALIDARG);
  EXPECT_EQ(link->SetIconLocation(path261, 1), E_INVALIDARG);
  EXPECT_EQ(link->SetDescription(std::string(1024, 'd')), S_OK);
  EXPECT_EQ(link->SetDescription(std::string(1025, 'd')), E_INVALIDARG);
  EXPECT_EQ(link->SetArguments(std::string(1025, 'a')), E_INVALIDARG);
  // A refused text leaves the old one.
  EXPECT_EQ(link->Data().Path, path260);
  EXPECT_EQ(link->Data().Description, std::string(1024, 'd'));
  // The refused SetIconLocation stored neither its path nor its index 1.
  EXPECT_EQ(link->Data().IconIndex, 0);
}

TEST(ShellLink, SaveAndLoadReportFileErrors) {
  TTempMachine m;
  TComThread com;
  std::unique_ptr<TShellLink> link;
  ASSERT_EQ(CreateShellLink(link), S_OK);
  ASSERT_EQ(link->SetPath("C:\\x.exe"), S_OK);
  // A missing parent folder gives STG_E_PATHNOTFOUND and leaves CurFile empty.
  EXPECT_EQ(link->Save("C:\\No such folder\\a.lnk", true), STG_E_PATHNOTFOUND);
  EXPECT_EQ(link->CurFile(), "");
  SetProcessElevated(false);
  EXPECT_EQ(link->Save("C:\\Program Files\\a.lnk", true), STG_E_ACCESSDENIED);
  EXPECT_FALSE(fs::exists(m.DriveC() / "Program Files" / "a.lnk"));

  EXPECT_EQ(link->Load("C:\\missing.lnk"), STG_E_FILENOTFOUND);
  // Padded past the 0x4C header size, so the refusal comes from the contents rather than the
  // length.
  WriteFileBytes(m.DriveC() / "bad.lnk",
                 "not a shell link at all, but long enough to be one" + std::string(100, 'x'));
  EXPECT_EQ(link->Load("C:\\bad.lnk"), STG_E_INVALIDHEADER);
  EXPECT_EQ(link->Data().Path, "C:\\x.exe") << "a failed load leaves the object as it was";
}

// Damaged link files, each made from a good one; none decodes, none crashes.
TEST(ShellLink, DamagedFilesDoNotDecode) {
  const std::string good = EncodeShellLink(RussianLink());
  ASSERT_TRUE(DecodeShellLink(good));
  // The link info follows the 0x4C-byte header directly, because the good file claims no ID list,
  // and it starts with its own size.
  const size_t linkInfo = 0x4C;
  const uint32_t linkInfoSize = U32At(good, linkInfo);
  // Offset of the first string's 16-bit character count.
  const size_t firstString = linkInfo + linkInfoSize;

  // Every truncation, from nothing to all but the last byte.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(DecodeShellLink(good.substr(0, size))) << "cut at " << size;

  struct TDamage {
    const char* What;
    size_t At;
    uint32_t Value;
  };
  // Each entry overwrites the 32-bit little-endian field at At with Value. The link info offsets
  // follow the labels: +4 its header size, +12 volume, +16 local path, +24 path suffix, +28
  // Unicode path.
  const TDamage damages[] = {
      {"header size", 0, 0x4D},
      {"header size zero", 0, 0},
      {"CLSID", 4, 0x00021402},
      {"link info size past the end", linkInfo, 0x7FFFFFFF},
      {"link info size below its header", linkInfo, 8},
      {"link info header size past the link info", linkInfo + 4, linkInfoSize + 4},
      {"volume offset past the link info", linkInfo + 12, linkInfoSize + 100},
      {"local path offset past the link info", linkInfo + 16, 0xFFFFFFF0},
      {"path suffix offset past the link info", linkInfo + 24, linkInfoSize},
      {"Unicode path offset past the link info", linkInfo + 28, linkInfoSize - 1},
      {"string count past the end", firstString, 0xFFFF},
      {"ID list claimed but absent", 0x14, U32At(good, 0x14) | 0x1},
      {"extra block past the end", good.size() - 4, 0x100},
  };
  for (const TDamage& d : damages) {
    std::string bad = good;
    // The string count is only 16 bits wide, so two bytes are written; a 32-bit write would also
    // damage the first characters.
    if (d.At == firstString) {
      bad[d.At] = static_cast<char>(d.Value & 0xFF);
      bad[d.At + 1] = static_cast<char>(d.Value >> 8);
    } else {
      PutU32At(bad, d.At, d.Value);
    }
    EXPECT_FALSE(DecodeShellLink(bad)) << d.What;
  }

  // Any single byte changed: decoded or refused, never read past the end (the
  // sanitizer build checks every read).
  for (size_t i = 0; i < good.size(); ++i)
    for (const char c : {'\x00', '\x7F', '\xFF'}) {
      // Each byte is set to 0x00, 0x7F and 0xFF in turn. The result is ignored; the decoder only
      // has to return.
      std::string changed = good;
      changed[i] = c;
      (void)DecodeShellLink(changed);
    }

  // A local path without its terminating zero.
  std::string unterminated = EncodeShellLink(EnglishLink());
  // Every zero from the Unicode path offset to the end of the link info is replaced, so no string
  // in that range ends before the block does.
  const uint32_t infoSize = U32At(unterminated, linkInfo);
  const uint32_t unicodeAt = U32At(unterminated, linkInfo + 28);
  for (size_t i = linkInfo + unicodeAt; i < linkInfo + infoSize; ++i)
    if (unterminated[i] == '\0') unterminated[i] = 'x';
  EXPECT_FALSE(DecodeShellLink(unterminated));
}

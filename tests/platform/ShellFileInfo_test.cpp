/*
 * Checks how SHGetFileInfo with SHGFI_EXETYPE classifies paths on a temporary machine. Built
 * programs and hand-made ELF executables are expected to give one of two fixed values. Shared
 * libraries, relocatable objects, truncated headers, text, scripts, folders, missing files,
 * unknown drives and an empty path are expected to give 0. Fixtures are written onto drive C
 * first, then a table of path and expected value is walked, and a request with the other flag
 * value 0x100 is expected to return 0.
 */
#include "platform/ShellFileInfo.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Machine.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ProgramFolder;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

constexpr uintptr_t kConsole = 0x4550;
constexpr uintptr_t kWindowed = 0x04004550;

// Passes no file attributes and asks only for the executable type; the info structure is never
// examined, only the returned value.
uintptr_t ExeType(const std::string& path) {
  TShFileInfo info;
  return SHGetFileInfo(path, 0, &info, sizeof info, SHGFI_EXETYPE);
}

// The headers of a small ELF file: its type, and optionally an interpreter.
std::string ElfFile(uint16_t type, bool interpreter) {
  // Zero-initialised, so every field not set below, such as the entry point and the section header
  // fields, stays 0.
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = type;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  // The single program header sits right after the 64-byte ELF header, so the returned string is
  // the two structures back to back.
  header.e_phoff = sizeof header;
  header.e_ehsize = sizeof header;
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = 1;
  Elf64_Phdr segment{};
  // Without an interpreter the one entry is a note, so the header count stays 1 either way and
  // only the segment type differs.
  segment.p_type = interpreter ? PT_INTERP : PT_NOTE;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(&segment), sizeof segment);
  return bytes;
}

}  // namespace

TEST(ShellFileInfo, ProgramsOfTheMachineAndWhatIsNoProgram) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path c = m.DriveC();
  WriteFileBytes(c / "notes.txt", "just text\r\n");
  WriteFileBytes(c / "script.cmd", "@echo off\r\n");
  WriteFileBytes(c / "exec.exe", ElfFile(ET_EXEC, false));
  WriteFileBytes(c / "pie.exe", ElfFile(ET_DYN, true));
  WriteFileBytes(c / "library.dll", ElfFile(ET_DYN, false));
  WriteFileBytes(c / "object.o", ElfFile(ET_REL, false));
  // The magic and two ident bytes only, far shorter than a full header.
  WriteFileBytes(c / "short.exe", std::string(ELFMAG) + "\2\1");
  const auto built = [](const char* name) { return ToWindowsPath(ProgramFolder() / name); };

  // Entries such as c:\\PIE.EXE, against the file written as pie.exe, expect the lookup to ignore
  // letter case. An ET_DYN file counts as a console program only when its segment names an
  // interpreter.
  const struct {
    std::string Path;
    uintptr_t Type;
  } cases[] = {
      {built("Darvena.exe"), kWindowed},            // links the Qt GUI, carries a manifest
      {built("elevation_probe_admin"), kWindowed},  // carries a manifest
      {built("cmd.exe"), kConsole},
      {built("reg"), kConsole},
      {"C:\\Windows\\System32\\cmd.exe", kConsole},  // the machine's copy
      {built("platform_tests"), kConsole},
      {"C:\\exec.exe", kConsole},
      {"c:\\PIE.EXE", kConsole},
      {built("riched32.dll"), 0},  // a shared library names no interpreter
      {"C:\\library.dll", 0},
      {"C:\\object.o", 0},
      {"C:\\short.exe", 0},
      {"C:\\notes.txt", 0},
      {"C:\\script.cmd", 0},
      {"C:\\Windows", 0},
      {"C:\\missing.exe", 0},
      {"Q:\\x.exe", 0},
      {"", 0},
  };
  for (const auto& t : cases)
    EXPECT_EQ(ExeType(t.Path), t.Type) << t.Path;

  // Other requests are not answered.
  TShFileInfo info;
  EXPECT_EQ(SHGetFileInfo(built("cmd.exe"), 0, &info, sizeof info, 0x100), 0u);
}

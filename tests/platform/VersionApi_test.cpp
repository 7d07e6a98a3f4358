/*
 * Tests the version resource API. GetFileVersionInfoSize reports the size of a file's version
 * block, GetFileVersionInfo copies the block into the caller's buffer, and VerQueryValue finds the
 * fixed info, the translation list or a string inside that copy. Fixtures are the viewer as built,
 * a program packed with PackResources from an encoded TVersionInfo, and files with no version. The
 * helpers keep the order the API needs: ask the size, allocate, fetch, then query. String lookups
 * are expected to ignore letter case in both the table key and the value name.
 */
#include "platform/VersionApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Machine.h"
#include "platform/ResourcesFormat.h"
#include "platform/ResourcesVersion.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ProgramFolder;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// The version block of a file, as a program reads it: size first, then the block.
std::vector<char> VersionBlock(const std::string& file) {
  // Seeded with 7 so the check below shows that the size call overwrites it with 0.
  uint32_t handle = 7;
  const uint32_t size = GetFileVersionInfoSize(file, &handle);
  EXPECT_EQ(handle, 0u);
  // Size 0 means no version block, which reaches callers as an empty vector.
  if (size == 0) return {};
  std::vector<char> block(size);
  EXPECT_TRUE(GetFileVersionInfo(file, handle, size, block.data()));
  return block;
}

// Returns the string without its terminating zero, or nullopt when the lookup fails; the value
// "xy" comes back with len 3.
std::optional<std::string> QueryText(const std::vector<char>& block, std::string_view subBlock) {
  const void* value = nullptr;
  uint32_t len = 0;
  if (!VerQueryValue(block.data(), subBlock, &value, &len)) return std::nullopt;
  const char* text = static_cast<const char*>(value);
  EXPECT_GE(len, 1u);
  EXPECT_EQ(text[len - 1], '\0');  // the length counts the zero
  return std::string(text, len - 1);
}

}  // namespace

// The viewer as built carries the version resource its description declares.
TEST(VersionApi, ReadsTheViewersVersion) {
  TTempMachine m;
  const std::string viewer = ToWindowsPath(ProgramFolder() / "Darvena.exe");
  const std::vector<char> block = VersionBlock(viewer);
  ASSERT_FALSE(block.empty());

  const void* value = nullptr;
  uint32_t len = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &len));
  // The root sub-block yields the fixed info structure, exactly its size.
  ASSERT_EQ(len, sizeof(TVsFixedFileInfo));
  TVsFixedFileInfo fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.Signature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.FileVersionMS, 0x00010004u);
  EXPECT_EQ(fixed.FileVersionLS, 0x00000006u);
  EXPECT_EQ(fixed.ProductVersionMS, 0x00010004u);
  EXPECT_EQ(fixed.FileFlags & kVsFfPrerelease, kVsFfPrerelease);
  EXPECT_EQ(fixed.FileType, kVftApp);

  ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &len));
  ASSERT_EQ(len, 4u);
  uint32_t translation = 0;
  std::memcpy(&translation, value, 4);
  EXPECT_EQ(translation, 0x04E30419u);  // Russian, code page 1251

  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\041904e3\\FileVersion"), "1.4.0.6");
  // An upper-case table key and a lower-case value name find the same string.
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\041904E3\\fileversion"), "1.4.0.6");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\041904e3\\CompanyName"), "Vel");
  // A wrong table, an absent name, paths that stop at a table or at StringFileInfo, a malformed
  // key, an unknown top-level name, and an empty path.
  for (const char* missing :
       {"\\StringFileInfo\\040904b0\\FileVersion", "\\StringFileInfo\\041904e3\\NoSuchValue",
        "\\StringFileInfo\\041904e3\\", "\\StringFileInfo\\041904e3",
        "\\StringFileInfo\\0419xxe3\\FileVersion", "\\StringFileInfo\\", "\\Other", ""})
    EXPECT_EQ(QueryText(block, missing), std::nullopt) << missing;

  // A buffer too small for the block is refused, not filled with part of it.
  std::vector<char> small(block.size() - 1, 'x');
  // Even one byte short is refused.
  EXPECT_FALSE(GetFileVersionInfo(viewer, 0, static_cast<uint32_t>(small.size()), small.data()));
}

// Several translations and tables, names and values of every length (the block
// pads each string to four bytes), and values with characters of Windows-1251.
TEST(VersionApi, FindsEveryStringOfEveryTable) {
  TTempMachine m;
  ProvisionMachine();
  TVersionInfo info;
  // The dotted version is split into the two 32-bit halves of the fixed file version.
  ASSERT_TRUE(ParseFixedVersion("2.0.1.300", info.Fixed.FileVersionMS, info.Fixed.FileVersionLS));
  // Each pair is language then code page. The block packs a pair as code page << 16 | language, so
  // {0x0409, 1252} gives 0x04E40409 and the table key 040904e4.
  info.Translations = {{0x0409, 1252}, {0x0419, 1251}};
  // Names and values of 0 to 3 characters check the four-byte padding after each string.
  info.Tables = {
      {{0x0409, 1252}, {{"FileVersion", "2.0.1.300"}, {"A", ""}, {"Ab", "x"}}},
      {{0x0419, 1251},
       {{"FileVersion", "2.0.1.300 beta"}, {"Abc", "xy"}, {"Comments", Utf8ToAnsi("Проба")}}}};
  const fs::path file = m.DriveC() / "prog.exe";
  WriteFileBytes(m.Root() / "image", "an image");
  // Writes prog.exe from the image with a single version resource in language 0x0419.
  PackResources(m.Root() / "image", {{kRtVersion, kVersionInfoId, 0x0419, EncodeVersionInfo(info)}},
                file);

  std::vector<char> block = VersionBlock("C:\\prog.exe");
  ASSERT_FALSE(block.empty());
  const void* value = nullptr;
  uint32_t len = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &len));
  ASSERT_EQ(len, 8u);
  uint32_t pairs[2];
  std::memcpy(pairs, value, 8);
  EXPECT_EQ(pairs[0], 0x04E40409u);
  EXPECT_EQ(pairs[1], 0x04E30419u);
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904e4\\FileVersion"), "2.0.1.300");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904e4\\A"), "");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904e4\\Ab"), "x");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\041904e3\\FileVersion"), "2.0.1.300 beta");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\041904e3\\Abc"), "xy");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\041904e3\\Comments"), Utf8ToAnsi("Проба"));
  // Comments exists only in the Russian table, and the English lookup does not fall back to it.
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904e4\\Comments"), std::nullopt);

  // The block holds everything it points at: a copy of it answers alike after the
  // original is gone.
  const std::vector<char> copy = block;
  block.assign(block.size(), '\0');
  EXPECT_EQ(QueryText(copy, "\\StringFileInfo\\041904e3\\Abc"), "xy");
}

TEST(VersionApi, FilesWithoutAVersionHaveNone) {
  TTempMachine m;
  WriteFileBytes(m.DriveC() / "notes.txt", "FileVersion 1.0\n");
  WriteFileBytes(m.Root() / "image", "an image");
  // The file gets a resource of another type and no version resource.
  PackResources(m.Root() / "image", {{"#24", "#1", 0, "DARVENA-MANIFEST 1\n"}},
                m.DriveC() / "manifest-only.exe");
  fs::create_directories(m.DriveC() / "folder");
  const std::string files[] = {
      ToWindowsPath(ProgramFolder() / "cmd.exe"),  // a program without resources
      "C:\\manifest-only.exe",
      "C:\\notes.txt",
      "C:\\folder",
      "C:\\missing.exe",
      "Q:\\x.exe",
      ""};
  // Each file must give size 0, reset the handle, accept a null handle pointer and refuse the
  // fetch.
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    uint32_t handle = 7;
    EXPECT_EQ(GetFileVersionInfoSize(file, &handle), 0u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(GetFileVersionInfoSize(file, nullptr), 0u);
    char buffer[256];
    EXPECT_FALSE(GetFileVersionInfo(file, 0, sizeof buffer, buffer));
  }
  // Something that is no version block is not read as one.
  const char junk[64] = "not a version block";
  const void* value = nullptr;
  uint32_t len = 0;
  // Bytes that form no version block make even the root lookup fail.
  EXPECT_FALSE(VerQueryValue(junk, "\\", &value, &len));
}

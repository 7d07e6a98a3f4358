// The batch file's lines, byte for byte, and the files it is given to delete.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "tests/support/TempMachine.h"
#include "uninstall/Removal.h"

namespace {

using uninstall::BatchLines;

// kDelay appears twice, once before the first del and once before rd, as the expected lists show.
const std::string kDelay = "ping 127.0.0.1 -n 3 > nul || ping ::1 -n 3 > nul";

std::string Ansi(const char* utf8) {
  return platform::Utf8ToAnsi(utf8);
}

// Eight lines: @echo off, delay, one del per file (three), delay, rd, and the batch deleting
// itself. With no files, the same pattern gives five.
TEST(BatchLines, ThreeInstalledFilesGiveEightLines) {
  const std::vector<std::string> expected{
      "@echo off",
      kDelay,
      "del \"C:\\Program Files\\Darvena\\Darvena.exe\"",
      "del \"C:\\Program Files\\Darvena\\Uninstall.exe\"",
      "del \"C:\\Program Files\\Darvena\\riched32.dll\"",
      kDelay,
      "rd \"C:\\Program Files\\Darvena\"",
      "del vel_unin.cmd",
  };
  EXPECT_EQ(
      BatchLines("C:\\Program Files\\Darvena\\", {"Darvena.exe", "Uninstall.exe", "riched32.dll"}),
      expected);
}

TEST(BatchLines, EmptyFolderGivesFiveLines) {
  const std::vector<std::string> expected{"@echo off", kDelay, kDelay, "rd \"D:\\Tools\\Darvena\"",
                                          "del vel_unin.cmd"};
  EXPECT_EQ(BatchLines("D:\\Tools\\Darvena\\", {}), expected);
}

// The input is Windows-1251 and the output is code page 866, so every Cyrillic byte is converted:
// П goes from 0xCF to 0x8F.
TEST(BatchLines, CyrillicPathsAreWrittenInTheOemCodePage) {
  const std::vector<std::string> lines =
      BatchLines(Ansi("C:\\Программы\\Дарвена\\"), {Ansi("Ёлка.txt")});
  ASSERT_EQ(lines.size(), 6u);
  // Code page 866: П р о г р а м м ы, Д а р в е н а, Ё л к а.
  const std::string folder =
      "C:\\\x8F\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB\\\x84\xA0\xE0\xA2\xA5\xAD\xA0";
  EXPECT_EQ(lines[2], "del \"" + folder + "\\\xF0\xAB\xAA\xA0.txt\"");
  EXPECT_EQ(lines[4], "rd \"" + folder + "\"");
}

// The batch interpreter expands %...%, so % is doubled. The & character, ^ and parentheses are
// left as they are, because the whole path stays inside double quotes.
TEST(BatchLines, PercentSignsAreDoubledAndAmpersandsStayInsideQuotes) {
  const std::vector<std::string> lines =
      BatchLines("C:\\Program Files\\100% Darvena\\", {"a%TEMP%b.txt", "x & y.txt", "^(1).txt"});
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "del \"C:\\Program Files\\100%% Darvena\\a%%TEMP%%b.txt\"");
  EXPECT_EQ(lines[3], "del \"C:\\Program Files\\100%% Darvena\\x & y.txt\"");
  EXPECT_EQ(lines[4], "del \"C:\\Program Files\\100%% Darvena\\^(1).txt\"");
  EXPECT_EQ(lines[6], "rd \"C:\\Program Files\\100%% Darvena\"");
}

// A folder holding a quote or a line break could end the quoted path, so neither del nor rd lines
// are written for it; only the fixed lines remain.
TEST(BatchLines, AFolderTheBatchLanguageCannotCarryGetsNoLines) {
  const std::vector<std::string> expected{"@echo off", kDelay, kDelay, "del vel_unin.cmd"};
  EXPECT_EQ(BatchLines("C:\\a\" & rd /s /q \"C:\\Users\\", {"x.txt"}), expected);
  EXPECT_EQ(BatchLines("C:\\Program Files\\Dar\r\nvena\\", {"x.txt"}), expected);
}

// Names are refused when they hold quotes, control characters, path separators or wildcards, when
// they hold bytes code page 866 lacks, and when they are empty. Names with %, & and Cyrillic
// letters are carried.
TEST(BatchLines, NamesTheBatchLanguageCannotCarry) {
  const struct {
    std::string Name;
    bool Carried;
  } cases[] = {
      {"Darvena.exe", true},
      {"a%b%c", true},
      {"a & b", true},
      {Ansi("Справка Ёё.txt"), true},
      {"x\"y", false},
      {"line\r\nbreak", false},
      {"line\nbreak", false},
      {"tab\there", false},
      {"bell\x07", false},
      {"del\x7F", false},
      {"..\\..\\boot.ini", false},
      {"a/b", false},
      {"*.*", false},
      {"a?c", false},
      {"per\x89mille", false},  // "‰": code page 866 lacks it
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uninstall::BatchCarriesFileName(c.Name), c.Carried) << c.Name;
}

// FilesForBatch deletes at once the files whose names the batch cannot carry and returns only the
// others. It does not descend into subfolders, so sub/inner.txt stays.
TEST(BatchLines, FilesTheBatchCannotNameAreDeletedAtOnceAndSubfoldersAreLeft) {
  darvena::test::TTempMachine machine;
  const std::filesystem::path folder = machine.DriveC() / "Prog";
  for (const char* name : {"ok.txt", "bad\"quote", "two\nlines", "a%b.txt"})
    darvena::test::WriteFileBytes(folder / name, "x");
  std::filesystem::create_directories(folder / "sub");
  darvena::test::WriteFileBytes(folder / "sub" / "inner.txt", "x");

  std::vector<std::string> names = uninstall::FilesForBatch("C:\\Prog\\");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a%b.txt", "ok.txt"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "bad\"quote"));
  EXPECT_FALSE(std::filesystem::exists(folder / "two\nlines"));
  EXPECT_TRUE(std::filesystem::exists(folder / "ok.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "sub" / "inner.txt"));
}

}  // namespace

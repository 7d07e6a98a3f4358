// A mapped document that another program cuts short while it is read: the read of
// a lost page ends the program with the message it was given and exit code 2,
// not with the system's SIGBUS.
#include "tools/darvena-filter/MappedFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempMachine.h"

namespace {

TEST(MappedFileDeathTest, AFileCutShortWhileReadEndsTheProgramWithItsMessage) {
  darvena::test::TTempMachine machine;
  const std::filesystem::path path = machine.Root() / "notes.txt";
  darvena::test::WriteFileBytes(path, std::string(1 << 20, 'x'));
  const std::unique_ptr<filtertool::TMappedFile> file =
      filtertool::TMappedFile::Open(path.string(), 1 << 30, "notes.txt went away\n");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Bytes().size(), 1u << 20);
  EXPECT_EXIT(
      {
        if (::truncate(path.c_str(), 0) != 0) _exit(3);
        volatile char c = file->Bytes()[(1 << 20) - 1];
        (void)c;
        _exit(0);
      },
      testing::ExitedWithCode(2), "notes.txt went away");
  // Unharmed, the mapping reads what the file holds.
  darvena::test::WriteFileBytes(path, "short");
  EXPECT_EQ(filtertool::TMappedFile::Open(path.string(), 1 << 30, "")->Bytes(), "short");
}

}  // namespace

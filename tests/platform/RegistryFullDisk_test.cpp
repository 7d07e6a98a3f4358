// The registry store on a full disk: a small tmpfs of its own, mounted in a mount
// namespace of the test process (skipped where mounting is not allowed).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/RegistryStore.h"
#include "tests/support/TempMachine.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Writes a file until the disk says it is full.
void FillDisk(const fs::path& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, "x", 1) > 0) {
  }
  close(fd);
}

std::string Read(const fs::path& file, const char* name) {
  const auto store = TRegistryStore::Open(file);
  std::string data = "(missing)";
  store->Read([&] {
    if (const auto key = store->FindSubkey(TRegistryStore::kMachineHive, "Kept"))
      if (const auto value = store->GetValue(*key, name)) data = value->data;
  });
  return data;
}

void Put(const fs::path& file, const char* name, const std::string& data) {
  const auto store = TRegistryStore::Open(file);
  store->Write([&] {
    store->SetValue(store->CreateSubkey(TRegistryStore::kMachineHive, "Kept"), name, 1, data);
  });
}

class RegistryFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = machine_.Root() / "disk";
    fs::create_directories(disk_);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }

  darvena::test::TTempMachine machine_;
  fs::path disk_;
  bool mounted_ = false;
};

// Reads work whatever the journal's companion files are: both there, the index file
// gone, or both gone after the journal was moved into the main file. A write fails
// with the store's error, and what was written before is all there once there is
// room again.
TEST_F(RegistryFullDisk, ReadsWorkAndWritesFailWithoutLoss) {
  const fs::path journaled = disk_ / "journaled.db";
  Put(journaled, "v", "in the journal");
  const fs::path flushed = disk_ / "flushed.db";
  Put(flushed, "v", "in the main file");
  TRegistryStore::Open(flushed)->Flush();
  fs::remove(flushed.string() + "-wal");
  fs::remove(flushed.string() + "-shm");
  ASSERT_TRUE(fs::exists(journaled.string() + "-wal"));
  FillDisk(disk_ / "filler");

  struct TCase {
    const char* State;
    fs::path File;
    const char* Expected;
    const char* RemoveFirst;  // a companion file removed before the read, or null
  } cases[] = {
      {"both companion files", journaled, "in the journal", nullptr},
      {"no index file", journaled, "in the journal", "-shm"},
      {"no companion files", flushed, "in the main file", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.State);
    if (c.RemoveFirst) fs::remove(c.File.string() + c.RemoveFirst);
    EXPECT_EQ(Read(c.File, "v"), c.Expected);
    EXPECT_THROW(Put(c.File, "w", std::string(64 * 1024, 'w')), ERegistryStoreError);
    EXPECT_EQ(Read(c.File, "v"), c.Expected);
  }

  fs::remove(disk_ / "filler");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.State);
    EXPECT_EQ(Read(c.File, "v"), c.Expected);
    Put(c.File, "w", "room again");
    EXPECT_EQ(Read(c.File, "w"), "room again");
  }
}

}  // namespace

/*
 * Tests named file-mapping objects made by CreateFileMapping. They check that a name exists
 * exactly as long as some process holds a handle to it, that a later creator opens the existing
 * object with kErrorAlreadyExists, how names and bad arguments are handled, and that racing
 * creators see a single creation. THolderProcess forks a child that creates the object, sends its
 * LastError up one pipe and then blocks on a second pipe. The parent ends the child by closing
 * that pipe or by SIGKILL, then reaps it. Every test first sets up a fresh TTempMachine.
 */
#include "platform/KernelObjects.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/PlatformError.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::TTempMachine;

namespace {

constexpr const char* kMarker = "darvena_memfile";

// A process of its own that creates the marker, tells what CreateFileMapping
// reported and then holds the marker until it is told to end (or killed).
class THolderProcess {
 public:
  // Returns only once the child's report has arrived, so a caller can check NamedObjectExists at
  // once with the child already holding the object.
  explicit THolderProcess(const char* name = kMarker) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      TCreateMappingResult r = CreateFileMapping(name, 64, kPageReadWrite);
      // 0xFFFFFFFF marks a call that gave no handle, kept apart from 0 (created) and
      // kErrorAlreadyExists (opened).
      uint32_t report = r.Handle.Valid() ? r.LastError : 0xFFFFFFFF;
      (void)!write(up[1], &report, sizeof report);
      char c;
      (void)!read(down[0], &c, 1);  // until the parent closes its end
      _exit(0);                     // no destructors: the handle dies with the process
    }
    close(up[1]);
    close(down[0]);
    toChild_ = down[1];
    // A short or failed read leaves 0xFFFFFFFE, unlike the child's no-handle report, so a test
    // shows which side failed.
    if (read(up[0], &created_, sizeof created_) != sizeof created_) created_ = 0xFFFFFFFE;
    close(up[0]);
  }
  // Reap sets pid_ to -1, so after EndNormally or Kill the destructor does nothing.
  ~THolderProcess() {
    if (pid_ > 0) Kill();
  }
  // What CreateFileMapping reported in the child.
  [[nodiscard]] uint32_t Created() const { return created_; }
  // Closing the only write end gives the child end-of-file, so it leaves through _exit; Reap then
  // waits for it to be gone before returning.
  void EndNormally() {
    close(toChild_);
    Reap();
  }
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);  // never kill(-1): that is every process
    close(toChild_);
    Reap();
  }

 private:
  void Reap() {
    int status;
    // Blocking here means a NamedObjectExists check right after the call cannot see the child
    // still alive.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int toChild_ = -1;
  uint32_t created_ = 0;
};

}  // namespace

TEST(KernelObjects, MarkerSeenExactlyWhileItsHolderLives) {
  TTempMachine m;
  EXPECT_FALSE(NamedObjectExists(kMarker));
  THolderProcess holder;
  EXPECT_EQ(holder.Created(), 0u);
  EXPECT_TRUE(NamedObjectExists(kMarker));
  {
    TCreateMappingResult r = CreateFileMapping(kMarker, 64, kPageReadWrite);
    EXPECT_TRUE(r.Handle.Valid());
    EXPECT_EQ(r.LastError, kErrorAlreadyExists);
  }
  EXPECT_TRUE(NamedObjectExists(kMarker));  // closing our handle left the holder's
  // SIGKILL runs no code in the child, yet the name must still vanish: the object is released with
  // the process.
  holder.Kill();
  EXPECT_FALSE(NamedObjectExists(kMarker));
  TCreateMappingResult again = CreateFileMapping(kMarker, 64, kPageReadWrite);
  EXPECT_EQ(again.LastError, 0u);
  EXPECT_TRUE(std::filesystem::exists(m.Root() / "objects"));
}

TEST(KernelObjects, TwoHoldersShareOneObject) {
  TTempMachine m;
  TCreateMappingResult mine = CreateFileMapping(kMarker, 64, kPageReadWrite);
  ASSERT_TRUE(mine.Handle.Valid());
  EXPECT_EQ(mine.LastError, 0u);
  THolderProcess other;
  EXPECT_EQ(other.Created(), kErrorAlreadyExists);
  mine.Handle.Close();
  EXPECT_TRUE(NamedObjectExists(kMarker));
  other.EndNormally();
  EXPECT_FALSE(NamedObjectExists(kMarker));
}

TEST(KernelObjects, HandlesInOneProcess) {
  TTempMachine m;
  TCreateMappingResult first = CreateFileMapping("Local\\obj", 64, kPageReadWrite);
  EXPECT_EQ(first.LastError, 0u);
  EXPECT_EQ(CreateFileMapping("obj", 64, kPageReadOnly).LastError, kErrorAlreadyExists);
  EXPECT_EQ(CreateFileMapping("Global\\obj", 64, kPageReadWrite).LastError, kErrorAlreadyExists);
  EXPECT_FALSE(NamedObjectExists("OBJ"));  // names are case-sensitive
  // The move leaves first.Handle invalid, and the object lives on through moved.
  TKernelHandle moved = std::move(first.Handle);
  EXPECT_FALSE(first.Handle.Valid());
  EXPECT_TRUE(NamedObjectExists("obj"));
  // Assigning an empty handle closes the last one, so the name disappears.
  moved = TKernelHandle();
  EXPECT_FALSE(NamedObjectExists("obj"));

  // Unnamed objects never collide: both calls report 0.
  TCreateMappingResult unnamed = CreateFileMapping("", 64, kPageReadWrite);
  EXPECT_TRUE(unnamed.Handle.Valid());
  EXPECT_EQ(unnamed.LastError, 0u);
  EXPECT_EQ(CreateFileMapping("", 64, kPageReadWrite).LastError, 0u);
  // A name no file system would take as it stands.
  const std::string odd = "../a/b c:\xC4\xE0";
  // The whole string, separators and all, is one name, so a prefix of it is not found.
  TCreateMappingResult o = CreateFileMapping(odd, 1, kPageReadWrite);
  EXPECT_EQ(o.LastError, 0u);
  EXPECT_TRUE(NamedObjectExists(odd));
  EXPECT_FALSE(NamedObjectExists("../a/b c:"));
}

TEST(KernelObjects, BadArguments) {
  TTempMachine m;
  struct TCase {
    const char* name;
    uint64_t size;
    uint32_t protect;
    uint32_t error;
  } cases[] = {
      {"x", 0, kPageReadWrite, kErrorInvalidParameter},
      {"x", 64, 0x99, kErrorInvalidParameter},
      {"x", 64, 0, kErrorInvalidParameter},
      {"Session\\x", 64, kPageReadWrite, kErrorPathNotFound},
      {"Global\\a\\b", 64, kPageReadWrite, kErrorPathNotFound},
  };
  // Each row must fail with no handle, and the final check shows that no object named x was left
  // behind.
  for (const auto& c : cases) {
    TCreateMappingResult r = CreateFileMapping(c.name, c.size, c.protect);
    EXPECT_FALSE(r.Handle.Valid()) << c.name;
    EXPECT_EQ(r.LastError, c.error) << c.name;
  }
  EXPECT_FALSE(NamedObjectExists("x"));
}

TEST(KernelObjects, ProcessesCreatingAtOnceSeeOneCreation) {
  TTempMachine m;
  constexpr int kProcesses = 6;
  int go[2], reports[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(reports), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = fork();
    // Each child blocks on go until the parent closes both ends, so all of them call
    // CreateFileMapping at about the same moment.
    if (pid == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // all start together when the parent closes the pipe
      TCreateMappingResult r = CreateFileMapping(kMarker, 64, kPageReadWrite);
      uint32_t report = r.Handle.Valid() ? r.LastError : 0xFFFFFFFF;
      (void)!write(reports[1], &report, sizeof report);
      pause();  // hold the marker until killed
      _exit(0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  close(reports[1]);
  int created = 0, opened = 0;
  uint32_t report;
  // Each child writes one 4-byte report; a pipe write this small is atomic, so reports never
  // interleave.
  for (int i = 0; i < kProcesses; ++i) {
    ASSERT_EQ(read(reports[0], &report, sizeof report), ssize_t(sizeof report));
    created += report == 0;
    opened += report == kErrorAlreadyExists;
  }
  close(reports[0]);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(opened, kProcesses - 1);
  EXPECT_TRUE(NamedObjectExists(kMarker));
  // Killing and reaping every child releases every handle, so the name must then be gone.
  for (pid_t pid : children) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_FALSE(NamedObjectExists(kMarker));
}

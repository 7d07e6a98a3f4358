/*
 * Exercises the machine's Windows-style file calls over a temporary machine, checking that drive
 * letters, either slash and any letter case reach the same host file under DriveC, and that each
 * failure returns the expected Windows error code. The tests write through WriteWholeFile and
 * friends, then look at the host side with ReadFileBytes, stat or Listing to prove what really
 * happened on disk. Most tests call ProvisionMachine first to lay out the machine's folders, and
 * the last test switches elevation off and on to check the write protection of system folders.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

#include "platform/CodePage.h"
#include "platform/HostNames.h"
#include "platform/Machine.h"
#include "tests/support/TempMachine.h"

using namespace platform;
using darvena::test::ReadFileBytes;
using darvena::test::TTempMachine;
using darvena::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// The names in a POSIX folder, sorted.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  // The error_code overload turns a missing folder into an empty set instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    names.insert(e.path().filename());
  return names;
}

}  // namespace

TEST(Files, WriteReadDeleteRoundTrip) {
  TTempMachine m;
  const std::string file = "C:\\Docs\\Notes.txt";
  // Writing into a folder that does not exist fails with path not found rather than creating the
  // folder.
  EXPECT_EQ(WriteWholeFile(file, "x").Error, kErrorPathNotFound);
  ASSERT_TRUE(CreateDirectory("C:\\Docs"));
  // Folder names compare without regard to case, so "c:\docs" is the folder just made;
  // CreateDirectory also makes only one level, which is why "A\B" fails.
  EXPECT_EQ(CreateDirectory("c:\\docs").Error, kErrorAlreadyExists);
  EXPECT_EQ(CreateDirectory("C:\\Docs\\A\\B").Error, kErrorPathNotFound);

  // The length argument keeps the embedded NUL: "line1" is 5 bytes, CR LF 2, then NUL, 0xFF and
  // 0xE0, 10 in all, where the plain char* constructor would stop at 7.
  const std::string bytes("line1\r\n\0\xff\xe0", 10);
  ASSERT_TRUE(WriteWholeFile(file, bytes));
  // Forward slashes and any case reach the same file.
  EXPECT_TRUE(FileExists("c:/DOCS/notes.TXT"));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(DirectoryExists("C:\\Docs\\"));
  EXPECT_FALSE(FileExists("C:\\Docs"));
  EXPECT_EQ(FileSize(file), 10);
  EXPECT_EQ(FileSize("C:\\Docs"), -1);
  EXPECT_EQ(FileSize("C:\\Docs\\none"), -1);
  EXPECT_EQ(ReadWholeFile("C:\\DOCS\\NOTES.TXT"), bytes);
  EXPECT_EQ(ReadFileBytes(m.DriveC() / "Docs" / "Notes.txt"), bytes);

  // A case-insensitive match replaces the existing file and keeps its spelling on disk, which
  // Listing then checks.
  ASSERT_TRUE(WriteWholeFile("c:\\docs\\NOTES.TXT", "new"));  // the same file, replaced
  EXPECT_EQ(ReadWholeFile(file), "new");
  EXPECT_EQ(Listing(m.DriveC() / "Docs"), std::set<std::string>{"Notes.txt"});  // no temporaries

  ASSERT_TRUE(DeleteFile("c:\\Docs\\notes.txt"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(DeleteFile(file).Error, kErrorFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\None\\a.txt").Error, kErrorPathNotFound);
  // DeleteFile refuses a folder with access denied, and a drive letter with no mapping gives path
  // not found.
  EXPECT_EQ(DeleteFile("C:\\Docs").Error, kErrorAccessDenied);
  EXPECT_EQ(WriteWholeFile("Q:\\a.txt", "x").Error, kErrorPathNotFound);

  // A file that reports no size is read to its end.
  EXPECT_NE(ReadWholeFile("Z:\\proc\\self\\cmdline").find("platform_tests"), std::string::npos);
}

// Each failing read must both throw an EPlatformError whose code and message match and, through
// TryReadWholeFile, return nothing and report the same code.
TEST(Files, ReadFailuresThrowWithTheirCodes) {
  TTempMachine m;
  ProvisionMachine();
  struct TCase {
    const char* path;
    uint32_t code;
  } cases[] = {
      {"C:\\missing.txt", kErrorFileNotFound},
      {"C:\\NoFolder\\missing.txt", kErrorPathNotFound},
      {"C:\\Windows", kErrorAccessDenied},
      {"R:\\a.txt", kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      (void)ReadWholeFile(c.path);
      // Reached only if the read returned instead of throwing.
      ADD_FAILURE() << "no failure";
    } catch (const EPlatformError& e) {
      EXPECT_EQ(e.Code(), c.code);
      // The message must name the path that failed.
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
    uint32_t error = 0;
    EXPECT_FALSE(TryReadWholeFile(c.path, &error));
    EXPECT_EQ(error, c.code);
  }
}

// Only a regular file has a whole content: a named pipe without a writer, a device
// and a socket are refused at once (a read would wait or never end).
TEST(Files, PipesDevicesAndSocketsAreNoFilesToRead) {
  TTempMachine m;
  ProvisionMachine();
  // A FIFO with no writer would block an ordinary read.
  ASSERT_EQ(mkfifo((m.DriveC() / "pipe").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (m.DriveC() / "socket").string();
  // sun_path has a fixed size, so a long temporary path would not fit; memcpy then copies the
  // terminating NUL as well.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // Binding creates the socket file inside C:, where the machine's calls can see it.
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const char* path : {"C:\\pipe", "C:\\socket", "Z:\\dev\\zero", "Z:\\dev\\null"}) {
    SCOPED_TRACE(path);
    uint32_t error = 0;
    EXPECT_FALSE(TryReadWholeFile(path, &error));
    // All four kinds are refused the same way, with access denied.
    EXPECT_EQ(error, kErrorAccessDenied);
  }
  close(sock);
}

TEST(Files, FilesOfTwoGigabytesAreRefused) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path big = m.DriveC() / "big.txt";
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // A sparse file of 2 GiB, 2147483648 bytes, is one more than the largest signed 32-bit value,
  // and takes no real disk space.
  ASSERT_EQ(ftruncate(fd, int64_t{2} * 1024 * 1024 * 1024), 0);  // sparse
  close(fd);
  // The size is still reported in full; only reading the content is refused.
  EXPECT_EQ(FileSize("C:\\big.txt"), int64_t{2} * 1024 * 1024 * 1024);
  try {
    (void)ReadWholeFile("C:\\big.txt");
    ADD_FAILURE() << "a 2 GiB file was read";
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Code(), kErrorFileTooLarge);
    EXPECT_NE(std::string(e.what()).find("2 GB"), std::string::npos);
  }
  uint32_t error = 0;
  EXPECT_FALSE(TryReadWholeFile("C:\\big.txt", &error));
  EXPECT_EQ(error, kErrorFileTooLarge);
}

TEST(Files, ReadOnlyFilesResistChangeUntilCleared) {
  TTempMachine m;
  ProvisionMachine();
  ASSERT_TRUE(WriteWholeFile("C:\\r.txt", "keep"));
  // A freshly written file carries just the archive attribute.
  EXPECT_EQ(GetFileAttributes("C:\\r.txt"), kFileAttributeArchive);
  ASSERT_TRUE(SetFileAttributes("C:\\r.txt", kFileAttributeReadOnly));
  // Setting read-only adds to the archive bit instead of replacing it, and the lookup ignores
  // case.
  EXPECT_EQ(GetFileAttributes("C:\\R.TXT"), kFileAttributeArchive | kFileAttributeReadOnly);
  EXPECT_EQ(WriteWholeFile("C:\\r.txt", "lost").Error, kErrorAccessDenied);
  EXPECT_EQ(DeleteFile("C:\\r.txt").Error, kErrorAccessDenied);
  uint32_t error = 0;
  EXPECT_EQ(OpenFileDescriptor("C:\\r.txt", TOpenMode::CreateAlways, &error), -1);
  EXPECT_EQ(error, kErrorAccessDenied);
  EXPECT_EQ(ReadWholeFile("C:\\r.txt"), "keep");
  // Clearing to normal lifts the protection, so delete succeeds and the attributes then read as
  // invalid.
  ASSERT_TRUE(SetFileAttributes("C:\\r.txt", kFileAttributeNormal));
  EXPECT_TRUE(DeleteFile("C:\\r.txt"));
  EXPECT_EQ(GetFileAttributes("C:\\r.txt"), kInvalidFileAttributes);
  EXPECT_EQ(GetFileAttributes("C:\\Windows"), kFileAttributeDirectory);
}

// Files written with an .exe name get execute permission on the host; other files get none.
TEST(Files, ProgramFilesAreWrittenRunnable) {
  TTempMachine m;
  ProvisionMachine();
  ASSERT_TRUE(WriteWholeFile("C:\\tool.exe", "#!/bin/sh\n"));
  ASSERT_TRUE(WriteWholeFile("C:\\text.txt", "x"));
  EXPECT_EQ(access((m.DriveC() / "tool.exe").c_str(), X_OK), 0);
  struct stat st;
  ASSERT_EQ(stat((m.DriveC() / "text.txt").c_str(), &st), 0);
  // The mask 0111 covers the execute bits of owner, group and others, so all three must be clear.
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST(Files, MoveAndCopy) {
  TTempMachine m;
  ProvisionMachine();
  ASSERT_TRUE(WriteWholeFile("C:\\a.txt", "A"));
  ASSERT_TRUE(WriteWholeFile("C:\\b.txt", "B"));
  // Without the replace flag an existing target fails with already exists, while CopyFile below
  // reports file exists for the same situation.
  EXPECT_EQ(MoveFile("C:\\a.txt", "C:\\b.txt").Error, kErrorAlreadyExists);
  EXPECT_EQ(MoveFile("C:\\none.txt", "C:\\c.txt").Error, kErrorFileNotFound);
  EXPECT_EQ(MoveFile("C:\\a.txt", "C:\\NoDir\\a.txt").Error, kErrorPathNotFound);
  ASSERT_TRUE(MoveFile("C:\\a.txt", "C:\\b.txt", true));
  EXPECT_FALSE(FileExists("C:\\a.txt"));
  EXPECT_EQ(ReadWholeFile("C:\\b.txt"), "A");

  // A new spelling of the same name renames it on disk.
  ASSERT_TRUE(MoveFile("C:\\b.txt", "C:\\B.TXT"));
  EXPECT_TRUE(fs::exists(m.DriveC() / "B.TXT"));
  EXPECT_FALSE(fs::exists(m.DriveC() / "b.txt"));

  // Folders move too.
  ASSERT_TRUE(CreateDirectory("C:\\Old"));
  ASSERT_TRUE(MoveFile("C:\\B.TXT", "C:\\old\\b.txt"));
  // Moving a folder takes its contents with it.
  ASSERT_TRUE(MoveFile("C:\\Old", "C:\\New"));
  EXPECT_TRUE(FileExists("C:\\New\\b.txt"));

  ASSERT_TRUE(CopyFile("C:\\New\\b.txt", "C:\\copy.txt", true));
  EXPECT_EQ(CopyFile("C:\\New\\b.txt", "C:\\copy.txt", true).Error, kErrorFileExists);
  ASSERT_TRUE(WriteWholeFile("C:\\New\\b.txt", "changed"));
  // With failIfExists false the copy overwrites the target.
  ASSERT_TRUE(CopyFile("C:\\New\\b.txt", "C:\\copy.txt", false));
  EXPECT_EQ(ReadWholeFile("C:\\copy.txt"), "changed");
  EXPECT_EQ(CopyFile("C:\\nothing", "C:\\x", false).Error, kErrorFileNotFound);
}

TEST(Files, FoldersAndTrees) {
  TTempMachine m;
  ProvisionMachine();
  // A trailing backslash is accepted, and forcing folders that already exist succeeds whatever the
  // case.
  ASSERT_TRUE(ForceDirectories("C:\\Tree\\Sub\\Deep\\"));
  EXPECT_TRUE(ForceDirectories("C:\\tree\\sub"));
  ASSERT_TRUE(WriteWholeFile("C:\\Tree\\Sub\\Deep\\f.txt", "x"));
  ASSERT_TRUE(SetFileAttributes("C:\\Tree\\Sub\\Deep\\f.txt", kFileAttributeReadOnly));
  // RemoveDirectory distinguishes a non-empty folder, a file and a missing name, each with its own
  // code.
  EXPECT_EQ(RemoveDirectory("C:\\Tree\\Sub").Error, kErrorDirNotEmpty);
  EXPECT_EQ(RemoveDirectory("C:\\Tree\\Sub\\Deep\\f.txt").Error, kErrorDirectory);
  EXPECT_EQ(RemoveDirectory("C:\\Tree\\None").Error, kErrorFileNotFound);
  ASSERT_TRUE(CreateDirectory("C:\\Tree\\Empty"));
  EXPECT_TRUE(RemoveDirectory("C:\\tree\\EMPTY"));
  EXPECT_FALSE(DirectoryExists("C:\\Tree\\Empty"));

  // DeleteTree removes the read-only file too; a second call on the gone folder reports file not
  // found.
  ASSERT_TRUE(DeleteTree("c:\\TREE"));
  EXPECT_FALSE(DirectoryExists("C:\\Tree"));
  EXPECT_EQ(DeleteTree("C:\\Tree").Error, kErrorFileNotFound);
}

TEST(Files, FindFilesByPatternInNameOrder) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path dir = m.DriveC() / "Docs";
  // Every file holds five bytes, which the size check below expects.
  for (const char* name :
       {"b.TXT", "a.txt", "c.rtf", ".hidden.txt", "noext", "a.txt.bak", "Заметки.txt"})
    WriteFileBytes(dir / name, "12345");
  // A folder whose name ends in .txt is listed by the *.txt masks too.
  fs::create_directories(dir / "Sub.txt");
  ASSERT_TRUE(SetFileAttributes("C:\\Docs\\a.txt", kFileAttributeReadOnly));
  // By name without regard to case, whatever order the host lists them in.
  const std::vector<std::string> order = {".",         "..",         ".hidden.txt", "a.txt",
                                          "a.txt.bak", "b.TXT",      "c.rtf",       "noext",
                                          "Sub.txt",   "Заметки.txt"};

  // The expected names of a mask: the folder's order, filtered by a predicate.
  auto expect = [&](const char* pattern, auto keep) {
    SCOPED_TRACE(pattern);
    std::vector<std::string> want;
    for (const std::string& n : order)
      if (keep(n)) want.push_back(Utf8ToAnsi(n));
    std::vector<std::string> got;
    for (const TFindData& f : FindFiles(pattern))
      got.push_back(f.Name);
    EXPECT_EQ(got, want);
  };
  auto endsTxt = [](const std::string& n) {
    // The size test means a name of exactly ".txt" would not count.
    return n.size() > 4 && AnsiSameText(n.substr(n.size() - 4), ".txt");
  };
  expect("C:\\Docs\\*.txt", endsTxt);
  expect("c:/DOCS/*.TXT", endsTxt);
  // "*.*" and "*" both match everything, including "noext" and the dot entries.
  expect("C:\\Docs\\*.*", [](const std::string&) { return true; });
  expect("C:\\Docs\\*", [](const std::string&) { return true; });
  // "?" stands for exactly one character, so only the one-letter stems match.
  expect("C:\\Docs\\?.txt", [](const std::string& n) { return n == "a.txt" || n == "b.TXT"; });
  expect("C:\\Docs\\noext.*", [](const std::string& n) { return n == "noext"; });
  // "*." matches only names without an extension.
  expect("C:\\Docs\\*.", [](const std::string& n) { return n == "noext"; });
  expect("C:\\Docs\\A.TXT", [](const std::string& n) { return n == "a.txt"; });
  expect("C:\\Docs\\*.doc", [](const std::string&) { return false; });
  // A missing folder lists nothing rather than failing.
  expect("C:\\Missing\\*.*", [](const std::string&) { return false; });

  ASSERT_TRUE(SetCurrentDirectory("C:\\Docs"));
  // A relative mask is read against the current folder.
  expect("*.rtf", [](const std::string& n) { return n == "c.rtf"; });

  for (const TFindData& f : FindFiles("C:\\Docs\\*.*")) {
    SCOPED_TRACE(f.Name);
    uint32_t want = kFileAttributeArchive;
    int64_t size = 5;
    // Folders report size 0 and only the directory attribute; a leading dot marks a file hidden.
    if (f.Name == "." || f.Name == ".." || f.Name == "Sub.txt") {
      want = kFileAttributeDirectory;
      size = 0;
    }
    if (f.Name == "a.txt") want |= kFileAttributeReadOnly;
    if (f.Name == ".hidden.txt") want |= kFileAttributeHidden;
    EXPECT_EQ(f.Attributes, want);
    EXPECT_EQ(f.Size, size);
    // LastWriteTime is in seconds since the Unix epoch, so it must lie within a minute of now.
    EXPECT_LE(std::abs(f.LastWriteTime - static_cast<int64_t>(time(nullptr))), 60);
  }

  // A drive's root lists no "." or "..".
  for (const TFindData& f : FindFiles("C:\\*.*"))
    EXPECT_NE(f.Name[0], '.') << f.Name;
}

// Names Windows-1251 cannot write keep the host's bytes: "αβ.txt" and "γδ.txt" are
// two names, each leading to its own file, and neither is reached by the lossy
// "??.txt" or by a name that differs in case only.
TEST(Files, NamesOutsideTheCodePageKeepTheirFiles) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path dir = m.DriveC() / "Greek";
  WriteFileBytes(dir / "αβ.txt", "alpha");
  WriteFileBytes(dir / "γδ.txt", "gamma");
  WriteFileBytes(dir / "Ж.txt", "zhe");
  std::vector<std::string> names;
  for (const TFindData& f : FindFiles("C:\\Greek\\*.txt"))
    names.push_back(f.Name);
  // Names outside the code page come back as a leading \x01 byte followed by the host's raw UTF-8
  // bytes, while "Ж" fits Windows-1251 and is converted.
  ASSERT_EQ(names, (std::vector<std::string>{"\x01αβ.txt", "\x01γδ.txt", Utf8ToAnsi("Ж.txt")}));
  for (const std::string& name : names) {
    SCOPED_TRACE(DisplayFileName(name));
    const auto bytes = TryReadWholeFile("C:\\GREEK\\" + name);
    ASSERT_TRUE(bytes);
    // AnsiToHostName drops the marker, and the path conversions in both directions agree with it.
    EXPECT_EQ(*bytes, ReadFileBytes(dir / AnsiToHostName(name)));
    EXPECT_EQ(ToPosixPath("C:\\Greek\\" + name), dir / AnsiToHostName(name));
    EXPECT_EQ(ToWindowsPath(dir / AnsiToHostName(name)), "C:\\Greek\\" + name);
  }
  // DisplayFileName shows the marked name with one "?" per character, but that text does not reach
  // the file.
  EXPECT_EQ(DisplayFileName("C:\\Greek\\" + names[1]), "C:\\Greek\\??.txt");
  EXPECT_FALSE(FileExists("C:\\Greek\\??.txt"));
  // A marked name is matched byte for byte, so changing the case of its letters or of its
  // extension misses the file.
  EXPECT_FALSE(FileExists("C:\\Greek\\\x01ΓΔ.txt"));
  EXPECT_FALSE(FileExists("C:\\Greek\\\x01γδ.TXT"));
  // Names within the code page still match without regard to case.
  EXPECT_TRUE(FileExists(Utf8ToAnsi("C:\\greek\\ж.TXT")));
  // A new file of such a name is made under its host name.
  ASSERT_TRUE(WriteWholeFile("C:\\Greek\\\x01ζη.txt", "zeta"));
  // The marker is not written to disk; the host file gets the plain UTF-8 name.
  EXPECT_EQ(ReadFileBytes(dir / "ζη.txt"), "zeta");
  // Each path component is marked on its own, so only the component outside the code page gets the
  // byte.
  EXPECT_EQ(HostPathToAnsi("/a/γ/Ж"), "/a/\x01γ/" + Utf8ToAnsi("Ж"));
}

TEST(Files, CurrentFolderAndFullNames) {
  TTempMachine m;
  ProvisionMachine();
  ASSERT_TRUE(ForceDirectories("C:\\Work\\Here"));
  ASSERT_TRUE(SetCurrentDirectory("c:\\WORK"));
  // The current folder is stored in its on-disk spelling and is also set as the host process's
  // working folder.
  EXPECT_EQ(GetCurrentDirectory(), "C:\\Work");
  EXPECT_EQ(fs::current_path(), m.DriveC() / "Work");
  ASSERT_TRUE(SetCurrentDirectory("here"));
  EXPECT_EQ(GetCurrentDirectory(), "C:\\Work\\Here");
  // Relative names, ".." included, are resolved against the current folder.
  ASSERT_TRUE(WriteWholeFile("..\\rel.txt", "r"));
  EXPECT_TRUE(FileExists("C:\\Work\\rel.txt"));
  // Existing parts take their on-disk spelling; a name that does not exist, like "new", is simply
  // folded away with "..".
  EXPECT_EQ(GetFullPathName("..\\REL.TXT"), "C:\\Work\\rel.txt");
  EXPECT_EQ(GetFullPathName("new\\..\\x.txt"), "C:\\Work\\Here\\x.txt");
  // An unmapped drive gives an empty string.
  EXPECT_EQ(GetFullPathName("M:\\x"), "");
  EXPECT_EQ(SetCurrentDirectory("C:\\Nowhere").Error, kErrorPathNotFound);
  // Setting the current folder to a file fails like a missing folder.
  EXPECT_EQ(SetCurrentDirectory("C:\\Work\\rel.txt").Error, kErrorPathNotFound);
  ASSERT_TRUE(SetCurrentDirectory("C:\\"));
  EXPECT_EQ(GetCurrentDirectory(), "C:\\");
  // Z: reaches the host's own tree, here /tmp.
  ASSERT_TRUE(SetCurrentDirectory("Z:\\tmp"));
  EXPECT_EQ(GetCurrentDirectory(), "Z:\\tmp");
}

TEST(Files, ModuleFileNameIsTheRunningProgram) {
  TTempMachine m;
  const std::string self = GetModuleFileName();
  // The running program lies outside C:, so its name is given through Z:.
  EXPECT_EQ(self.substr(0, 3), "Z:\\");
  EXPECT_TRUE(FileExists(self));
  EXPECT_EQ(ToPosixPath(self), fs::read_symlink("/proc/self/exe"));
}

TEST(Files, UnelevatedChangesToProtectedFoldersFailAndLeaveNothing) {
  TTempMachine m;
  ProvisionMachine();
  const fs::path c = m.DriveC();
  // Set up, elevated, something to change in each protected folder.
  SetProcessElevated(true);
  ASSERT_TRUE(ForceDirectories("C:\\Program Files\\Darvena"));
  ASSERT_TRUE(WriteWholeFile("C:\\Program Files\\Darvena\\Darvena.exe", "old"));
  SetProcessElevated(false);
  // The same Program Files reached through Z: and the host path must be protected too.
  const std::string viaZ = "Z:" + (c / "Program Files").string();

  // Each entry is its host path joined with the file's bytes, sorted, so any created, removed,
  // renamed or rewritten file changes the snapshot.
  auto snapshot = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(c))
      all.push_back(e.path().string() + (e.is_regular_file() ? ReadFileBytes(e.path()) : ""));
    std::sort(all.begin(), all.end());
    return all;
  };
  const auto before = snapshot();

  struct TCase {
    const char* what;
    std::function<TWinResult()> op;
  } cases[] = {
      {"write new", [] { return WriteWholeFile("C:\\Program Files\\x.txt", "x"); }},
      {"write lower case", [] { return WriteWholeFile("c:\\program files\\darvena\\y.txt", "x"); }},
      {"overwrite", [] { return WriteWholeFile("C:\\Program Files\\Darvena\\Darvena.exe", "n"); }},
      {"write via Z:", [&] { return WriteWholeFile(viaZ + "\\z.txt", "x"); }},
      {"x86", [] { return WriteWholeFile("C:\\Program Files (x86)\\x.txt", "x"); }},
      {"ProgramData", [] { return CreateDirectory("C:\\ProgramData\\Vel"); }},
      {"Windows", [] { return WriteWholeFile("C:\\Windows\\System32\\x.dll", "x"); }},
      {"Public", [] { return WriteWholeFile("C:\\Users\\Public\\Desktop\\a.lnk", "x"); }},
      {"mkdir", [] { return CreateDirectory("C:\\Program Files\\New"); }},
      {"force", [] { return ForceDirectories("C:\\Program Files\\A\\B"); }},
      {"delete", [] { return DeleteFile("C:\\Program Files\\Darvena\\Darvena.exe"); }},
      {"rmdir", [] { return RemoveDirectory("C:\\Program Files (x86)"); }},
      {"tree", [] { return DeleteTree("C:\\Program Files\\Darvena"); }},
      {"tree above", [] { return DeleteTree("C:\\Users"); }},
      {"tree drive", [] { return DeleteTree("C:\\"); }},
      {"move out",
       [] { return MoveFile("C:\\Program Files\\Darvena\\Darvena.exe", "C:\\Users\\d.exe"); }},
      {"attributes",
       [] {
         return SetFileAttributes("C:\\Program Files\\Darvena\\Darvena.exe",
                                  kFileAttributeReadOnly);
       }},
      {"copy in",
       [] {
         return CopyFile("C:\\Program Files\\Darvena\\Darvena.exe",
                         "C:\\Program Files\\Darvena\\Copy.exe", false);
       }},
      {"open",
       [] {
         uint32_t error = 0;
         const int fd = OpenFileDescriptor("C:\\Windows\\log.txt", TOpenMode::OpenAppend, &error);
         if (fd >= 0) close(fd);
         // Wraps the open's error code so this case fits the table like the others.
         return TWinResult{error};
       }},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(t.op().Error, kErrorAccessDenied);
  }
  // Every refused call must leave the drive exactly as it was.
  EXPECT_EQ(snapshot(), before);
  // The protection test ignores case and does not cover the user's profile.
  EXPECT_TRUE(WriteProtected("C:\\PROGRAM FILES\\x"));
  EXPECT_FALSE(WriteProtected(UserProfileFolder() + "\\x"));

  // Reading is allowed, and so is everything in the user's own profile.
  EXPECT_EQ(ReadWholeFile("C:\\Program Files\\Darvena\\Darvena.exe"), "old");
  EXPECT_TRUE(WriteWholeFile(UserProfileFolder() + "\\Desktop\\a.lnk", "x"));
  // Copying out of a protected folder into the profile is allowed, since only the target is
  // written.
  EXPECT_TRUE(CopyFile("C:\\Program Files\\Darvena\\Darvena.exe",
                       UserProfileFolder() + "\\Darvena.exe", false));

  // Elevated, the same operations work.
  SetProcessElevated(true);
  // Elevated, the same calls succeed, including a whole-tree delete inside Program Files.
  EXPECT_TRUE(WriteWholeFile("C:\\Program Files\\x.txt", "x"));
  EXPECT_TRUE(WriteWholeFile("C:\\Program Files\\Darvena\\Darvena.exe", "new"));
  EXPECT_TRUE(CreateDirectory("C:\\ProgramData\\Vel"));
  EXPECT_TRUE(DeleteTree("C:\\Program Files\\Darvena"));
}

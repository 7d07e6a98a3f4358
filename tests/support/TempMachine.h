// TTempMachine gives a test a machine of its own: a fresh temporary folder named by
// DARVENA_MACHINE for the lifetime of the object. Afterwards every process still
// running on the machine is ended, the folder removed, and the previous value of
// DARVENA_MACHINE and the current folder put back. XDG_DATA_HOME points into the
// same folder meanwhile, so that nothing a test does (the desktop menu's entries
// and icons) reaches the real home folder.
#pragma once

#include <filesystem>
#include <string>

namespace darvena::test {

class TTempMachine {
 public:
  TTempMachine();
  ~TTempMachine();
  TTempMachine(const TTempMachine&) = delete;
  TTempMachine& operator=(const TTempMachine&) = delete;

  // The machine folder.
  [[nodiscard]] const std::filesystem::path& Root() const { return root_; }
  // <machine>/drive_c.
  [[nodiscard]] std::filesystem::path DriveC() const { return root_ / "drive_c"; }
  // The XDG_DATA_HOME of the test: <machine>/xdg-data.
  [[nodiscard]] std::filesystem::path DataHome() const { return root_ / "xdg-data"; }

 private:
  std::filesystem::path root_;
  std::string oldMachine_;
  bool hadMachine_ = false;
  std::string oldDataHome_;
  bool hadDataHome_ = false;
  std::filesystem::path oldCwd_;
};

// Writes bytes to a POSIX path, creating its folders.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole POSIX file ("" when it is missing).
[[nodiscard]] std::string ReadFileBytes(const std::filesystem::path& path);
// Bytes as a test compares programs and other large files: their size and SHA-256
// digest, so that a difference is told in one line, not as a diff of megabytes.
[[nodiscard]] std::string Digest(const std::string& bytes);

}  // namespace darvena::test

// What kind of program a file is, read from its ELF headers without running it.
//
// A program of the machine is an ELF executable of this host: an ET_EXEC file, or
// an ET_DYN file that names a program interpreter (PT_INTERP), as a position-
// independent executable does; a shared library (riched32.dll) names none. The
// resources the build appends after the image do not change the headers.
//
// Windowed or console: a program has windows when it links the Qt GUI library
// (a DT_NEEDED entry libQt<n>Gui or libQt<n>Widgets) or carries a manifest resource,
// which only the windowed programs of the product carry. The command-line tools
// (cmd.exe, reg) have neither and are console programs.
#include "platform/ShellFileInfo.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/PlatformError.h"
#include "platform/PosixFd.h"
#include "platform/Resources.h"

namespace platform {
namespace {

constexpr uintptr_t kPeSignature = 0x4550;        // "PE"
constexpr uintptr_t kWindowedSubsystem = 0x0400;  // the subsystem version 4.0
constexpr uint64_t kMaxNeededBytes = 1u << 20;    // bounds what a damaged file makes us read
constexpr uint64_t kMaxProgramHeaders = 1u << 12;

bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  size_t done = 0;
  auto* bytes = static_cast<char*>(out);
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// What the headers say about the file.
struct TElfKind {
  bool Program = false;
  bool LinksQtGui = false;
};

template <typename Ehdr, typename Phdr, typename Dyn>
std::optional<TElfKind> ReadElf(int fd) {
  Ehdr header;
  if (!ReadAt(fd, 0, &header, sizeof header)) return std::nullopt;
  if (header.e_phentsize != sizeof(Phdr) || header.e_phnum > kMaxProgramHeaders)
    return std::nullopt;
  std::vector<Phdr> segments(header.e_phnum);
  if (!segments.empty() &&
      !ReadAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Phdr)))
    return std::nullopt;

  TElfKind kind;
  const Phdr* dynamic = nullptr;
  bool interpreter = false;
  for (const Phdr& p : segments) {
    if (p.p_type == PT_INTERP) interpreter = true;
    if (p.p_type == PT_DYNAMIC) dynamic = &p;
  }
  kind.Program = header.e_type == ET_EXEC || (header.e_type == ET_DYN && interpreter);
  if (!kind.Program || !dynamic || dynamic->p_filesz > kMaxNeededBytes) return kind;

  std::vector<Dyn> entries(dynamic->p_filesz / sizeof(Dyn));
  if (entries.empty() ||
      !ReadAt(fd, dynamic->p_offset, entries.data(), entries.size() * sizeof(Dyn)))
    return kind;
  uint64_t strtab = 0, strsz = 0;
  for (const Dyn& d : entries) {
    if (d.d_tag == DT_STRTAB) strtab = d.d_un.d_ptr;
    if (d.d_tag == DT_STRSZ) strsz = d.d_un.d_val;
  }
  if (strsz == 0 || strsz > kMaxNeededBytes) return kind;
  // DT_STRTAB is an address of the loaded image: the segment that maps it says
  // where it lies in the file.
  std::optional<uint64_t> at;
  for (const Phdr& p : segments)
    if (p.p_type == PT_LOAD && strtab >= p.p_vaddr && strtab + strsz <= p.p_vaddr + p.p_filesz)
      at = p.p_offset + (strtab - p.p_vaddr);
  if (!at) return kind;
  std::string strings(strsz, '\0');
  if (!ReadAt(fd, *at, strings.data(), strings.size())) return kind;
  for (const Dyn& d : entries) {
    if (d.d_tag != DT_NEEDED || d.d_un.d_val >= strsz) continue;
    const std::string name = strings.c_str() + d.d_un.d_val;
    if (name.rfind("libQt", 0) == 0 &&
        (name.find("Gui.so") != std::string::npos || name.find("Widgets.so") != std::string::npos))
      kind.LinksQtGui = true;
  }
  return kind;
}

std::optional<TElfKind> ReadElfKind(int fd) {
  unsigned char ident[EI_NIDENT];
  if (!ReadAt(fd, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return std::nullopt;
  // Only files of this host's byte order run here.
  const unsigned char hostData =
      std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != hostData) return std::nullopt;
  if (ident[EI_CLASS] == ELFCLASS64) return ReadElf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd);
  if (ident[EI_CLASS] == ELFCLASS32) return ReadElf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd);
  return std::nullopt;
}

bool CarriesManifest(const std::filesystem::path& posix) {
  try {
    return TProgramFile::OpenPosix(posix).FindResource("#24", "#1") != nullptr;
  } catch (const EPlatformError&) {
    return false;  // a file whose resources cannot be read carries none
  }
}

}  // namespace

uintptr_t SHGetFileInfo(std::string_view path, uint32_t /*fileAttributes*/, TShFileInfo* info,
                        uint32_t /*infoSize*/, uint32_t flags) {
  if (info) *info = TShFileInfo{};
  if (!(flags & SHGFI_EXETYPE)) return 0;
  const std::optional<std::filesystem::path> posix = ToPosixPath(path);
  if (!posix) return 0;
  const int raw = ::open(posix->c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) return 0;
  TPosixFd fd(raw);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const std::optional<TElfKind> kind = ReadElfKind(fd.Get());
  if (!kind || !kind->Program) return 0;
  const bool windowed = kind->LinksQtGui || CarriesManifest(*posix);
  return kPeSignature | (windowed ? kWindowedSubsystem << 16 : 0);
}

}  // namespace platform

// Desktop entries for the machine's menu and desktop shortcuts, in the freedesktop
// desktop entry format (nothing here needs more than its version 1.0).
#include "platform/DesktopMenu.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/CodePage.h"
#include "platform/CommandLine.h"
#include "platform/Machine.h"
#include "platform/PlatformError.h"
#include "platform/Resources.h"
#include "platform/ResourcesManifest.h"
#include "platform/Sha256.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The menu subfolder, and also the prefix of every icon file name ExtractIcon writes; RemoveEntry
// deletes only icons named with it.
constexpr const char* kMenuFolderName = "darvena-machine";
// Each key ends in "=", so a line matches only that key and not a longer key sharing its start;
// the X- keys are read back by ForgetDeletedShortcuts to find this machine's entries and their
// shortcuts.
constexpr const char* kMachineKey = "X-Darvena-Machine=";
constexpr const char* kLinkKey = "X-Darvena-Link=";
constexpr const char* kIconKey = "Icon=";

// A relative XDG_DATA_HOME is ignored, as the base directory rules require, and HOME is tried
// instead.
std::optional<fs::path> DataHome() {
  if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg);
  if (const char* home = getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".local" / "share";
  return std::nullopt;
}

// Compares whole elements, so "/a/bc" is not under "/a/b", and the folder itself counts as under
// itself; both paths should already be normalized.
bool IsUnder(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    // For the folder "/a/b/" the elements are "/", "a", "b" and an empty one, which is skipped
    // here.
    if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

bool InMenuFolder(const fs::path& link) {
  // Tests the four menu and desktop roots in turn; a root that has no POSIX form is skipped, and
  // the link must already be normalized.
  const std::string profile = UserProfileFolder() + "\\";
  for (const std::string& folder :
       {std::string(layout::kCommonPrograms), std::string(layout::kCommonDesktop),
        profile + layout::kPrograms, profile + layout::kDesktop}) {
    const std::optional<fs::path> posix = ToPosixPath(folder);
    if (posix && IsUnder(link, posix->lexically_normal())) return true;
  }
  return false;
}

// A value of type string: backslash, line breaks and tabs escaped.
std::string EscapeValue(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The reverse of EscapeValue, also reading \s as a space; an unknown escape keeps the character
// after the backslash, and a lone backslash at the end stays.
std::string UnescapeValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += value[i];
    }
  }
  return out;
}

// One argument of the Exec key, always quoted: inside the quotes ", `, $ and \ are
// escaped with a backslash, and % is doubled so that it is no field code.
std::string QuoteExecArgument(std::string_view utf8) {
  // For example 50% becomes "50%%" and a\b becomes "a\\b", each inside quotes.
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  return out + "\"";
}

// Two lowercase digits per byte, high half first: the byte 0xA7 gives "a7".
std::string Hex(std::string_view bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The entry's name: a digest of the machine and the shortcut's path, so that every
// shortcut of every machine has an entry of its own.
std::string EntryStem(const fs::path& link) {
  // Only the first 8 bytes of the digest are kept, so every stem is 16 hex digits.
  return Hex(Sha256(MachineRoot().string() + '\n' + link.string()).substr(0, 8));
}

bool WriteAtomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // The temporary file lies in the target's folder, so the rename stays within one file system and
  // a reader sees the old or the new file, never half of one; the process id keeps two writers
  // apart.
  const fs::path temporary = path.string() + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      fs::remove(temporary, ec);
      return false;
    }
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// A file that cannot be opened gives an empty text, which EntryValue reads as having no keys.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of a key in an entry's text, unescaped; empty when it has none.
std::string EntryValue(const std::string& text, std::string_view key) {
  std::istringstream lines(text);
  // The first line that starts with the key wins.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(key)) return UnescapeValue(std::string_view(line).substr(key.size()));
  return {};
}

// Removes an entry and the icon it names when that icon is one of ours.
void RemoveEntry(const fs::path& entry, const fs::path& dataHome) {
  std::error_code ec;
  const fs::path icon = EntryValue(ReadText(entry), kIconKey);
  // The icon is deleted only when it is absolute, lies under the data home's icons folder and
  // bears the name ExtractIcon gives this entry's icon, so another application's icon is left
  // alone.
  if (icon.is_absolute() && IsUnder(icon, dataHome / "icons") &&
      icon.stem().string() == std::string(kMenuFolderName) + "-" + entry.stem().string())
    fs::remove(icon, ec);
  fs::remove(entry, ec);
}

// Extracts the program's main icon next to the other applications' icons; empty
// when the program has none (or cannot be read).
std::optional<fs::path> ExtractIcon(std::string_view program, const fs::path& dataHome,
                                    const std::string& stem) {
  std::vector<TIconImage> images;
  try {
    // Exceptions of any other type propagate to the Guarded wrapper of MirrorShortcut.
    images = LoadIconGroup(TProgramFile::Open(program), "MAINICON");
  } catch (const EPlatformError&) {
    return std::nullopt;  // a missing or unreadable program has no icon
  }
  const TIconImage* best = nullptr;
  // The first SVG wins at once; failing that, the widest PNG; an image of any other format is
  // never chosen.
  for (const TIconImage& image : images) {
    if (image.Format == "svg") {
      best = &image;
      break;
    }
    if (image.Format == "png" && (!best || image.Width > best->Width)) best = &image;
  }
  if (!best) return std::nullopt;
  const std::string name = std::string(kMenuFolderName) + "-" + stem + "." + best->Format;
  // A 48 by 48 PNG goes to icons/hicolor/48x48/apps and an SVG to icons/hicolor/scalable/apps,
  // following the icon theme's layout by size.
  const std::string size = best->Format == "svg"
                               ? std::string("scalable")
                               : std::to_string(best->Width) + "x" + std::to_string(best->Height);
  const fs::path icon = dataHome / "icons" / "hicolor" / size / "apps" / name;
  if (!WriteAtomically(icon, best->Bytes)) return std::nullopt;
  return icon;
}

std::string EntryText(const fs::path& link, const TShellLinkData& data, const fs::path& target,
                      const std::optional<fs::path>& icon) {
  // The command starts with env, which sets DARVENA_MACHINE to this machine's root for the program
  // it runs.
  std::string exec = "env " + QuoteExecArgument("DARVENA_MACHINE=" + MachineRoot().string());
  const std::string ext = AnsiLowerCase(ExtractFileExt(data.Path));
  // A target that is not a program is handed to xdg-open, which opens it with the desktop's
  // application for its type.
  if (ext != ".exe" && ext != ".com") exec += " xdg-open";
  exec += " " + QuoteExecArgument(target.string());
  // The dummy "x" takes the program's place, whose splitting rules differ (backslashes literal),
  // so every real argument is split by the argument rules; index 0 is then dropped by the loop.
  std::vector<std::string> arguments = SplitCommandLine("x " + data.Arguments);
  for (size_t i = 1; i < arguments.size(); ++i)
    exec += " " + QuoteExecArgument(AnsiToUtf8(arguments[i]));

  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapeValue(link.stem().string()) + "\n";
  if (!data.Description.empty())
    text += "Comment=" + EscapeValue(AnsiToUtf8(data.Description)) + "\n";
  if (icon) text += kIconKey + EscapeValue(icon->string()) + "\n";
  // Exec is quoted first and then escaped as a string value, so one backslash in a path becomes
  // two inside the quotes and four in the file.
  text += "Exec=" + EscapeValue(exec) + "\n";
  // Path is written only when the working directory has a POSIX form.
  if (!data.WorkingDirectory.empty())
    if (const std::optional<fs::path> folder = ToPosixPath(data.WorkingDirectory))
      text += "Path=" + EscapeValue(folder->lexically_normal().string()) + "\n";
  text += "Terminal=false\n";
  text += kMachineKey + EscapeValue(MachineRoot().string()) + "\n";
  text += kLinkKey + EscapeValue(link.string()) + "\n";
  return text;
}

std::optional<fs::path> LinkPosix(std::string_view linkPath) {
  // The extension test ignores case, so ".LNK" counts; the result is normalized, so different
  // spellings of one shortcut give one digest and so one entry.
  if (!AnsiSameText(ExtractFileExt(linkPath), ".lnk")) return std::nullopt;
  const std::optional<fs::path> posix = ToPosixPath(linkPath);
  if (!posix || !InMenuFolder(posix->lexically_normal())) return std::nullopt;
  return posix->lexically_normal();
}

// The desktop menu never makes the file operation that keeps it up to date fail:
// whatever goes wrong while mirroring (a full disk, an unwritable home, a machine
// that cannot be provisioned) is swallowed here, and the entry is simply missing.
template <typename TWork>
void Guarded(TWork work) noexcept {
  try {
    work();
  } catch (...) {
  }
}

}  // namespace

std::optional<fs::path> DesktopMenuFolder() {
  const std::optional<fs::path> home = DataHome();
  if (!home) return std::nullopt;
  return *home / "applications" / kMenuFolderName;
}

std::optional<fs::path> DesktopEntryFor(std::string_view linkPath) {
  const std::optional<fs::path> folder = DesktopMenuFolder();
  const std::optional<fs::path> link = LinkPosix(linkPath);
  if (!folder || !link) return std::nullopt;
  return *folder / (EntryStem(*link) + ".desktop");
}

void MirrorShortcut(std::string_view linkPath, const TShellLinkData& link) {
  Guarded([&] {
    const std::optional<fs::path> home = DataHome();
    const std::optional<fs::path> posix = LinkPosix(linkPath);
    const std::optional<fs::path> entry = DesktopEntryFor(linkPath);
    if (!home || !posix || !entry) return;
    // The old entry and its icon go first, so a rewrite whose icon changes format or size leaves
    // no stale icon, and a shortcut that no longer qualifies loses its entry.
    if (fs::exists(*entry)) RemoveEntry(*entry, *home);
    const std::optional<fs::path> target = ToPosixPath(link.Path);
    // An empty target, a target without a POSIX form, or a file named only ".lnk" leaves no entry.
    if (link.Path.empty() || !target || RemoveFileExt(ExtractFileName(linkPath)).empty()) return;
    // Without an icon location the target program's own icon is used.
    const std::string iconSource = link.IconLocation.empty() ? link.Path : link.IconLocation;
    // The icon takes the entry's stem, which RemoveEntry checks before it deletes that icon.
    const std::optional<fs::path> icon = ExtractIcon(iconSource, *home, entry->stem().string());
    WriteAtomically(*entry, EntryText(*posix, link, target->lexically_normal(), icon));
  });
}

void MirrorShortcutFile(std::string_view linkPath) {
  Guarded([&] {
    const std::optional<fs::path> posix = LinkPosix(linkPath);
    if (!posix) return;
    // The file is read from its POSIX path; a file that does not decode is not mirrored, and any
    // entry it already has stays as it was.
    const std::optional<TShellLinkData> link = DecodeShellLink(ReadText(*posix));
    if (link) MirrorShortcut(linkPath, *link);
  });
}

void ForgetDeletedShortcuts() {
  Guarded([] {
    const std::optional<fs::path> home = DataHome();
    const std::optional<fs::path> folder = DesktopMenuFolder();
    if (!home || !folder) return;
    std::error_code ec;
    const std::string machine = MachineRoot().string();
    std::vector<fs::path> gone;
    // With an error code, a missing menu folder gives an empty loop instead of an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(*folder, ec)) {
      if (e.path().extension() != ".desktop") continue;
      const std::string text = ReadText(e.path());
      // Entries of other machines are skipped, because their shortcuts live in those machines'
      // folders.
      if (EntryValue(text, kMachineKey) != machine) continue;
      const std::string link = EntryValue(text, kLinkKey);
      struct stat st;
      // Only a sure absence (ENOENT) marks an entry as gone; any other lstat error keeps it, lstat
      // counts a dangling symbolic link as present, and an entry without a link key is kept.
      if (!link.empty() && lstat(link.c_str(), &st) != 0 && errno == ENOENT)
        gone.push_back(e.path());
    }
    // Removal waits until the scan has ended, so the folder is not changed while it is being
    // iterated.
    for (const fs::path& entry : gone)
      RemoveEntry(entry, *home);
  });
}

}  // namespace platform

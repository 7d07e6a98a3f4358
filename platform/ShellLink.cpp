// Shell link files: the header, a LinkInfo for the target (the local path in the
// ANSI code page and in Unicode), the string data in Unicode, and an empty extra
// data section. Reading checks every size, offset and count against the bytes.
#include "platform/ShellLink.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/DesktopMenu.h"
#include "platform/Files.h"

namespace platform {
namespace {

// The setters reject longer texts, so every string EncodeShellLink writes stays far below the
// 0xFFFF characters a StringData count can hold, and PutString's cut never applies.
constexpr size_t kMaxPath = 260;
constexpr size_t kMaxInfoTip = 1024;

// The first field of every link file and the offset where the sections after the header begin;
// DecodeShellLink rejects any other value here.
constexpr uint32_t kHeaderSize = 0x4C;
// Written at offset 4 by EncodeShellLink and compared byte for byte there by DecodeShellLink.
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// LinkFlags.
constexpr uint32_t kHasLinkTargetIdList = 0x1;
// EncodeShellLink sets only LinkInfo, Name, WorkingDir, Arguments, IconLocation and IsUnicode;
// DecodeShellLink also steps over an ID list and reads a relative path that other writers may
// include.
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasName = 0x4;
constexpr uint32_t kHasRelativePath = 0x8;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;

// Offsets inside the header.
constexpr size_t kFlagsAt = 0x14;
constexpr size_t kAttributesAt = 0x18;
constexpr size_t kIconIndexAt = 0x38;
constexpr size_t kShowCommandAt = 0x3C;

// LinkInfo.
constexpr uint32_t kLinkInfoHeaderSize = 0x24;  // with the Unicode offsets
// The shorter LinkInfo header has seven 32-bit fields and no Unicode offsets; ReadLinkInfo accepts
// it and then keeps the ANSI path.
constexpr uint32_t kMinLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kVolumeIdSize = 0x10;

constexpr uint32_t kFileAttributeArchiveBit = 0x20;

// Little-endian, as every integer in the file is, whatever the host's byte order.
void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Overwrites bytes already in place, so out must hold at least at + 4 bytes; EncodeShellLink sizes
// the header first for this.
void SetU32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Windows-1251 text as UTF-16LE code units, without a terminator.
std::string Utf16Of(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (unsigned char c : ansi)
    PutU16(out, static_cast<uint16_t>(AnsiToUnicode(c)));
  return out;
}

// UTF-16LE code units as Windows-1251; what the code page lacks becomes "?".
std::string AnsiOfUtf16(std::string_view units) {
  std::string out;
  out.reserve(units.size() / 2);
  // A trailing odd byte is not a whole code unit and is dropped.
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    const char32_t u = static_cast<unsigned char>(units[i]) |
                       (static_cast<char32_t>(static_cast<unsigned char>(units[i + 1])) << 8);
    const int c = UnicodeToAnsi(u);
    out += c < 0 ? '?' : static_cast<char>(c);
  }
  return out;
}

// A StringData entry: the count of characters, then the UTF-16 characters. A text
// longer than a count can say is cut (the setters never let one through).
void PutString(std::string& out, std::string_view ansi) {
  ansi = ansi.substr(0, 0xFFFF);
  PutU16(out, static_cast<uint16_t>(ansi.size()));
  out += Utf16Of(ansi);
}

// Offsets are computed before anything is written. For path "C:\a" (4 bytes): volume 36, base
// 36+16+1 = 53, suffix 53+4+1 = 58, Unicode base 59, Unicode suffix 59+5*2 = 69, size 71.
std::string LinkInfoOf(std::string_view path) {
  const uint32_t volumeAt = kLinkInfoHeaderSize;
  const uint32_t baseAt = volumeAt + kVolumeIdSize + 1;
  const uint32_t suffixAt = baseAt + static_cast<uint32_t>(path.size()) + 1;
  const uint32_t baseUnicodeAt = suffixAt + 1;
  const uint32_t suffixUnicodeAt = baseUnicodeAt + static_cast<uint32_t>(path.size() + 1) * 2;
  const uint32_t size = suffixUnicodeAt + 2;

  std::string info;
  PutU32(info, size);
  PutU32(info, kLinkInfoHeaderSize);
  PutU32(info, kVolumeIdAndLocalBasePath);
  PutU32(info, volumeAt);
  PutU32(info, baseAt);
  PutU32(info, 0);  // no network location
  PutU32(info, suffixAt);
  PutU32(info, baseUnicodeAt);
  PutU32(info, suffixUnicodeAt);
  // VolumeID: a fixed drive without serial number and with an empty label.
  PutU32(info, kVolumeIdSize + 1);
  PutU32(info, kDriveFixed);
  PutU32(info, 0);
  PutU32(info, kVolumeIdSize);
  // The empty volume label.
  info += '\0';
  info += path;
  info += '\0';
  info += '\0';  // empty common path suffix
  info += Utf16Of(path);
  // The first zero unit ends the Unicode path; the second is the empty Unicode suffix at
  // suffixUnicodeAt.
  PutU16(info, 0);
  PutU16(info, 0);
  return info;
}

// A bounds-checked reader over the bytes of a link file.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}

  // Written as a subtraction so that a huge offset or count cannot wrap at + count around and pass
  // the check.
  [[nodiscard]] bool Has(size_t at, size_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  [[nodiscard]] bool U16(size_t at, uint32_t& v) const {
    if (!Has(at, 2)) return false;
    v = Byte(at) | (Byte(at + 1) << 8);
    return true;
  }
  [[nodiscard]] bool U32(size_t at, uint32_t& v) const {
    if (!Has(at, 4)) return false;
    v = Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) | (Byte(at + 3) << 24);
    return true;
  }
  // substr throws std::out_of_range when at is past the end, so callers check Has first; a count
  // past the end is shortened.
  [[nodiscard]] std::string_view Slice(size_t at, size_t count) const {
    return bytes_.substr(at, count);
  }

 private:
  [[nodiscard]] uint32_t Byte(size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string_view bytes_;
};

// A zero-terminated ANSI string that starts at "at" and ends inside area.
bool AnsiStringAt(std::string_view area, size_t at, std::string& out) {
  // The terminator must lie inside area; a string that runs off the end counts as unreadable, not
  // as truncated.
  if (at >= area.size()) return false;
  const size_t nul = area.find('\0', at);
  if (nul == std::string_view::npos) return false;
  out.assign(area.substr(at, nul - at));
  return true;
}

// A zero-terminated UTF-16 string that starts at "at" and ends inside area.
bool UnicodeStringAt(std::string_view area, size_t at, std::string& out) {
  // Steps in whole code units from at, so a zero high byte next to a zero low byte of the
  // following unit never ends the string; with at past the end the loop does not run and the call
  // fails.
  for (size_t i = at; i + 1 < area.size(); i += 2)
    if (area[i] == '\0' && area[i + 1] == '\0') {
      out = AnsiOfUtf16(area.substr(at, i - at));
      return true;
    }
  return false;
}

// The target path a LinkInfo holds: its Unicode path when it has one, else the
// ANSI one, each followed by the common path suffix.
bool ReadLinkInfo(std::string_view info, std::string& path) {
  TReader r(info);
  uint32_t headerSize = 0, flags = 0, volumeAt = 0, baseAt = 0, suffixAt = 0;
  // Offset 20, the network location, is not read, since only local paths are taken.
  if (!r.U32(4, headerSize) || !r.U32(8, flags) || !r.U32(12, volumeAt) || !r.U32(16, baseAt) ||
      !r.U32(24, suffixAt))
    return false;
  // Offsets are taken relative to info, so the header must fit in the slice the caller cut out.
  if (headerSize < kMinLinkInfoHeaderSize || headerSize > info.size()) return false;
  std::string suffix;
  // The ANSI suffix is read first because it is the whole result when the local path flag is
  // clear.
  if (suffixAt != 0 && !AnsiStringAt(info, suffixAt, suffix)) return false;
  if ((flags & kVolumeIdAndLocalBasePath) == 0) {
    path = suffix;
    return true;
  }
  uint32_t volumeSize = 0;
  // The VolumeID must start after the header and fit in the LinkInfo; its contents are not used.
  if (volumeAt < headerSize || !r.U32(volumeAt, volumeSize) || volumeSize < kVolumeIdSize ||
      !r.Has(volumeAt, volumeSize))
    return false;
  std::string base;
  if (!AnsiStringAt(info, baseAt, base)) return false;
  uint32_t baseUnicodeAt = 0, suffixUnicodeAt = 0;
  // The Unicode base replaces the ANSI one when present; the ANSI suffix stays unless a Unicode
  // suffix offset is given as well.
  if (headerSize >= kLinkInfoHeaderSize && r.U32(28, baseUnicodeAt) && r.U32(32, suffixUnicodeAt) &&
      baseUnicodeAt != 0) {
    if (!UnicodeStringAt(info, baseUnicodeAt, base)) return false;
    if (suffixUnicodeAt != 0 && !UnicodeStringAt(info, suffixUnicodeAt, suffix)) return false;
  }
  path = base + suffix;
  return true;
}

// Maps Windows errors to the storage codes Save reports for a missing folder or denied access; any
// other error becomes its HRESULT form.
HRESULT SaveError(uint32_t error) {
  switch (error) {
    case kErrorPathNotFound:
      return STG_E_PATHNOTFOUND;
    case kErrorAccessDenied:
      return STG_E_ACCESSDENIED;
    default:
      return HResultFromWin32(error);
  }
}

}  // namespace

std::string EncodeShellLink(const TShellLinkData& data) {
  uint32_t flags = kIsUnicode;
  if (!data.Path.empty()) flags |= kHasLinkInfo;
  if (!data.Description.empty()) flags |= kHasName;
  if (!data.WorkingDirectory.empty()) flags |= kHasWorkingDir;
  if (!data.Arguments.empty()) flags |= kHasArguments;
  if (!data.IconLocation.empty()) flags |= kHasIconLocation;

  // The header is zero-filled first, so fields not set below (times, file size, hot key) are
  // written as 0.
  std::string out(kHeaderSize, '\0');
  SetU32(out, 0, kHeaderSize);
  std::memcpy(out.data() + 4, kLinkClsid, sizeof kLinkClsid);
  SetU32(out, kFlagsAt, flags);
  SetU32(out, kAttributesAt, kFileAttributeArchiveBit);
  // A negative icon index goes in as its two's complement and comes back out of DecodeShellLink as
  // the same int32.
  SetU32(out, kIconIndexAt, static_cast<uint32_t>(data.IconIndex));
  SetU32(out, kShowCommandAt, static_cast<uint32_t>(data.ShowCommand));

  if (flags & kHasLinkInfo) out += LinkInfoOf(data.Path);
  if (flags & kHasName) PutString(out, data.Description);
  if (flags & kHasWorkingDir) PutString(out, data.WorkingDirectory);
  if (flags & kHasArguments) PutString(out, data.Arguments);
  if (flags & kHasIconLocation) PutString(out, data.IconLocation);
  PutU32(out, 0);  // the terminal block: no extra data
  return out;
}

std::optional<TShellLinkData> DecodeShellLink(std::string_view bytes) {
  TReader r(bytes);
  uint32_t headerSize = 0, flags = 0, iconIndex = 0, showCommand = 0;
  // Has(0, kHeaderSize) guards the memcmp below, which reads 16 bytes at offset 4.
  if (!r.U32(0, headerSize) || headerSize != kHeaderSize || !r.Has(0, kHeaderSize)) return {};
  if (std::memcmp(bytes.data() + 4, kLinkClsid, sizeof kLinkClsid) != 0) return {};
  if (!r.U32(kFlagsAt, flags) || !r.U32(kIconIndexAt, iconIndex) ||
      !r.U32(kShowCommandAt, showCommand))
    return {};

  TShellLinkData data;
  data.IconIndex = static_cast<int32_t>(iconIndex);
  data.ShowCommand = static_cast<int32_t>(showCommand);
  size_t at = kHeaderSize;

  // The ID list is skipped, not parsed; its 16-bit size does not count the size field itself.
  if (flags & kHasLinkTargetIdList) {
    uint32_t idListSize = 0;
    if (!r.U16(at, idListSize) || !r.Has(at + 2, idListSize)) return {};
    at += 2 + idListSize;
  }
  if (flags & kHasLinkInfo) {
    uint32_t infoSize = 0;
    if (!r.U32(at, infoSize) || infoSize < kMinLinkInfoHeaderSize || !r.Has(at, infoSize))
      return {};
    if (!ReadLinkInfo(r.Slice(at, infoSize), data.Path)) return {};
    at += infoSize;
  }

  // With IsUnicode clear, each string counts single ANSI bytes, which are copied as they are.
  const size_t unitSize = (flags & kIsUnicode) ? 2 : 1;
  const auto readString = [&](std::string& out) {
    uint32_t count = 0;
    // count is at most 0xFFFF, so count * unitSize cannot overflow, and Has bounds the slice
    // before it is read.
    if (!r.U16(at, count) || !r.Has(at + 2, count * unitSize)) return false;
    const std::string_view text = r.Slice(at + 2, count * unitSize);
    out = unitSize == 2 ? AnsiOfUtf16(text) : std::string(text);
    at += 2 + count * unitSize;
    return true;
  };
  std::string relativePath;
  if ((flags & kHasName) && !readString(data.Description)) return {};
  if ((flags & kHasRelativePath) && !readString(relativePath)) return {};
  if ((flags & kHasWorkingDir) && !readString(data.WorkingDirectory)) return {};
  if ((flags & kHasArguments) && !readString(data.Arguments)) return {};
  if ((flags & kHasIconLocation) && !readString(data.IconLocation)) return {};
  // A relative path stands in for the target only when no LinkInfo path was found.
  if (data.Path.empty()) data.Path = relativePath;

  // Extra data blocks, up to the terminal block (a size below 4).
  for (;;) {
    // The file must end with a terminal block of at least four bytes; without one the bytes are
    // rejected.
    uint32_t blockSize = 0;
    if (!r.U32(at, blockSize)) return {};
    // Any size below 4, usually 0, is the terminal block that ends the list.
    if (blockSize < 4) break;
    if (!r.Has(at, blockSize)) return {};
    at += blockSize;
  }
  return data;
}

HRESULT TShellLink::SetPath(std::string_view path) {
  // The length limit counts bytes of the ANSI text.
  if (path.size() > kMaxPath) return E_INVALIDARG;
  data_.Path = path;
  return S_OK;
}

HRESULT TShellLink::SetWorkingDirectory(std::string_view folder) {
  if (folder.size() > kMaxPath) return E_INVALIDARG;
  data_.WorkingDirectory = folder;
  return S_OK;
}

HRESULT TShellLink::SetDescription(std::string_view text) {
  if (text.size() > kMaxInfoTip) return E_INVALIDARG;
  data_.Description = text;
  return S_OK;
}

HRESULT TShellLink::SetArguments(std::string_view text) {
  if (text.size() > kMaxInfoTip) return E_INVALIDARG;
  data_.Arguments = text;
  return S_OK;
}

HRESULT TShellLink::SetShowCmd(int showCommand) {
  data_.ShowCommand = showCommand;
  return S_OK;
}

HRESULT TShellLink::SetIconLocation(std::string_view path, int index) {
  if (path.size() > kMaxPath) return E_INVALIDARG;
  data_.IconLocation = path;
  data_.IconIndex = index;
  return S_OK;
}

// Save writes the file through WriteWholeFile before touching the object, so a failed write leaves
// CurFile unchanged.
HRESULT TShellLink::Save(std::string_view fileName, bool remember) {
  if (fileName.empty()) return E_INVALIDARG;
  if (const TWinResult r = WriteWholeFile(fileName, EncodeShellLink(data_)); !r)
    return SaveError(r.Error);
  const std::string fullName = GetFullPathName(fileName);
  // The full path is computed even when not remembered, since MirrorShortcut always receives it.
  if (remember) curFile_ = fullName;
  MirrorShortcut(fullName, data_);
  return S_OK;
}

HRESULT TShellLink::Load(std::string_view fileName, uint32_t /*mode*/) {
  uint32_t error = 0;
  // The error code is kept so that missing file, missing folder and denied access each map to
  // their own storage code.
  const std::optional<std::string> bytes = TryReadWholeFile(fileName, &error);
  if (!bytes) {
    if (error == kErrorFileNotFound) return STG_E_FILENOTFOUND;
    if (error == kErrorPathNotFound) return STG_E_PATHNOTFOUND;
    if (error == kErrorAccessDenied) return STG_E_ACCESSDENIED;
    return HResultFromWin32(error);
  }
  std::optional<TShellLinkData> data = DecodeShellLink(*bytes);
  if (!data) return STG_E_INVALIDHEADER;
  // data_ changes only after DecodeShellLink succeeds, so a failed Load leaves the object as it
  // was.
  data_ = std::move(*data);
  curFile_ = GetFullPathName(fileName);
  return S_OK;
}

HRESULT CreateShellLink(std::unique_ptr<TShellLink>& link) {
  // Emptied first, so the caller holds no object whenever the result is a failure.
  link.reset();
  if (!ComInitialized()) return CO_E_NOTINITIALIZED;
  link = std::make_unique<TShellLink>();
  return S_OK;
}

}  // namespace platform

// The version block that GetFileVersionInfo fills and VerQueryValue reads. It holds
// everything itself, so VerQueryValue hands out pointers into it. All numbers are
// 32-bit, in the host's byte order, each at an offset that is a multiple of 4:
//
//   0   "DVI1"                      the mark of a block of this layout
//   4   size                        the whole block in bytes
//   8   TVsFixedFileInfo            52 bytes, what "\" gives
//   60  translation count N
//   64  N translations              language in the low word, code page in the high
//   ..  table count T, then T tables:
//         language | code page << 16, string count S, then S strings:
//           name length, value length (bytes, each with its zero), the name, the
//           value, then zeros up to the next multiple of 4
#include "platform/VersionApi.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/CodePage.h"
#include "platform/ResourcesVersion.h"

namespace platform {
namespace {

constexpr char kMark[4] = {'D', 'V', 'I', '1'};
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kFixedOffset = kHeaderSize;
constexpr uint32_t kTranslationsOffset = kFixedOffset + sizeof(TVsFixedFileInfo) + 4;

static_assert(sizeof(TVsFixedFileInfo) == 52);

void Put32(std::string& out, uint32_t v) {
  out.append(reinterpret_cast<const char*>(&v), 4);
}

void PutText(std::string& out, const std::string& text) {
  out += text;
  out.push_back('\0');
}

void Pad(std::string& out) {
  while (out.size() % 4)
    out.push_back('\0');
}

std::string EncodeBlock(const TVersionInfo& info) {
  std::string out(kMark, 4);
  Put32(out, 0);  // the size, filled at the end
  TVsFixedFileInfo fixed;
  fixed.FileVersionMS = info.Fixed.FileVersionMS;
  fixed.FileVersionLS = info.Fixed.FileVersionLS;
  fixed.ProductVersionMS = info.Fixed.ProductVersionMS;
  fixed.ProductVersionLS = info.Fixed.ProductVersionLS;
  fixed.FileFlagsMask = info.Fixed.FileFlagsMask;
  fixed.FileFlags = info.Fixed.FileFlags;
  fixed.FileOS = info.Fixed.FileOS;
  fixed.FileType = info.Fixed.FileType;
  fixed.FileSubtype = info.Fixed.FileSubtype;
  out.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
  Put32(out, static_cast<uint32_t>(info.Translations.size()));
  for (const TTranslation& t : info.Translations)
    Put32(out, t.Language | static_cast<uint32_t>(t.CodePage) << 16);
  Put32(out, static_cast<uint32_t>(info.Tables.size()));
  for (const TStringTable& table : info.Tables) {
    Put32(out, table.Key.Language | static_cast<uint32_t>(table.Key.CodePage) << 16);
    Put32(out, static_cast<uint32_t>(table.Strings.size()));
    for (const TVersionString& s : table.Strings) {
      // A value with a zero byte in it ends there, as a C string would.
      const std::string name = s.Name.substr(0, s.Name.find('\0'));
      const std::string value = s.Value.substr(0, s.Value.find('\0'));
      Put32(out, static_cast<uint32_t>(name.size() + 1));
      Put32(out, static_cast<uint32_t>(value.size() + 1));
      PutText(out, name);
      PutText(out, value);
      Pad(out);
    }
  }
  const auto size = static_cast<uint32_t>(out.size());
  std::memcpy(out.data() + 4, &size, 4);
  return out;
}

std::optional<std::string> BlockOf(std::string_view file) {
  std::optional<TVersionInfo> info = GetFileVersionInfo(file);
  if (!info) return std::nullopt;
  return EncodeBlock(*info);
}

// Reads the block in order, never past its size.
class TReader {
 public:
  TReader(const char* block, uint32_t size, uint32_t at) : block_(block), size_(size), at_(at) {}
  bool Read32(uint32_t& v) {
    if (at_ > size_ || size_ - at_ < 4) return false;
    std::memcpy(&v, block_ + at_, 4);
    at_ += 4;
    return true;
  }
  bool Skip(uint32_t bytes) {
    if (at_ > size_ || size_ - at_ < bytes) return false;
    at_ += bytes;
    return true;
  }
  [[nodiscard]] uint32_t At() const { return at_; }

 private:
  const char* block_;
  uint32_t size_;
  uint32_t at_;
};

uint32_t Rounded(uint32_t n) {
  return (n + 3) & ~3u;
}

// The language and code page of "041904e3".
std::optional<uint32_t> TableKey(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    const char l = static_cast<char>(c | 0x20);
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (l >= 'a' && l <= 'f')
      digit = static_cast<uint32_t>(l - 'a' + 10);
    else
      return std::nullopt;
    v = v << 4 | digit;
  }
  return (v >> 16) | (v & 0xFFFF) << 16;  // language low, code page high
}

bool QueryString(const char* block, uint32_t size, uint32_t key, std::string_view name,
                 const void** buffer, uint32_t* len) {
  TReader r(block, size, kTranslationsOffset - 4);
  uint32_t translations = 0, tables = 0;
  if (!r.Read32(translations) || translations > size / 4 || !r.Skip(translations * 4) ||
      !r.Read32(tables))
    return false;
  for (uint32_t t = 0; t < tables; ++t) {
    uint32_t tableKey = 0, strings = 0;
    if (!r.Read32(tableKey) || !r.Read32(strings)) return false;
    for (uint32_t s = 0; s < strings; ++s) {
      uint32_t nameLen = 0, valueLen = 0;
      if (!r.Read32(nameLen) || !r.Read32(valueLen) || nameLen == 0 || valueLen == 0 ||
          nameLen > size || valueLen > size)
        return false;
      const uint32_t at = r.At();
      if (!r.Skip(Rounded(nameLen + valueLen))) return false;
      const std::string_view stored(block + at, nameLen - 1);
      if (tableKey == key && AnsiSameText(stored, name)) {
        *buffer = block + at + nameLen;
        *len = valueLen;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

uint32_t GetFileVersionInfoSize(std::string_view file, uint32_t* handle) {
  if (handle) *handle = 0;
  const std::optional<std::string> block = BlockOf(file);
  return block ? static_cast<uint32_t>(block->size()) : 0;
}

bool GetFileVersionInfo(std::string_view file, uint32_t /*handle*/, uint32_t len, void* data) {
  if (!data) return false;
  const std::optional<std::string> block = BlockOf(file);
  // A buffer too small for the block is refused rather than filled with a cut one
  // that VerQueryValue would read past.
  if (!block || block->size() > len) return false;
  std::memcpy(data, block->data(), block->size());
  return true;
}

bool VerQueryValue(const void* block, std::string_view subBlock, const void** buffer,
                   uint32_t* len) {
  if (!block || !buffer || !len) return false;
  const auto* bytes = static_cast<const char*>(block);
  uint32_t size = 0;
  if (std::memcmp(bytes, kMark, 4) != 0) return false;
  std::memcpy(&size, bytes + 4, 4);
  if (size < kTranslationsOffset) return false;

  if (subBlock == "\\") {
    *buffer = bytes + kFixedOffset;
    *len = sizeof(TVsFixedFileInfo);
    return true;
  }
  if (AnsiSameText(subBlock, "\\VarFileInfo\\Translation")) {
    uint32_t count = 0;
    std::memcpy(&count, bytes + kTranslationsOffset - 4, 4);
    if (count == 0 || count > (size - kTranslationsOffset) / 4) return false;
    *buffer = bytes + kTranslationsOffset;
    *len = count * 4;
    return true;
  }
  constexpr std::string_view kStrings = "\\StringFileInfo\\";
  if (subBlock.size() <= kStrings.size() ||
      !AnsiSameText(subBlock.substr(0, kStrings.size()), kStrings))
    return false;
  subBlock.remove_prefix(kStrings.size());
  const size_t slash = subBlock.find('\\');
  if (slash == std::string_view::npos) return false;
  const std::optional<uint32_t> key = TableKey(subBlock.substr(0, slash));
  const std::string_view name = subBlock.substr(slash + 1);
  if (!key || name.empty()) return false;
  return QueryString(bytes, size, *key, name, buffer, len);
}

}  // namespace platform

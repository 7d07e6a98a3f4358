#include "viewer/DocumentEncoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/CodePageTables.h"

namespace viewer {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The Windows-1251 byte of every code point of the Basic Multilingual Plane; 0 where
// the code page has none (and for U+0000 itself, which IsAnsi tells apart).
class TAnsiFromBmp {
 public:
  TAnsiFromBmp() {
    for (int b = 1; b < 256; ++b) {
      const char16_t u = platform::tables::kAnsiToUnicode[b];
      if (u != 0xFFFF) bytes_[u] = static_cast<unsigned char>(b);
    }
  }
  // The byte for U, or -1.
  [[nodiscard]] int Find(char32_t u) const {
    if (u == 0) return 0;
    if (u >= bytes_.size() || bytes_[u] == 0) return -1;
    return bytes_[u];
  }

 private:
  std::array<unsigned char, 0x10000> bytes_{};
};

const TAnsiFromBmp& AnsiFromBmp() {
  static const TAnsiFromBmp table;
  return table;
}

// Appends code point U to the text being written at Out, counting a replacement.
inline void PutCode(char*& Out, char32_t U, const TAnsiFromBmp& Table, std::size_t& Replaced) {
  const int b = Table.Find(U);
  if (b < 0) {
    *Out++ = kReplacementChar;
    ++Replaced;
  } else {
    *Out++ = static_cast<char>(b);
  }
}

inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The length of the well-formed UTF-8 sequence at P (before End) whose first byte is
// not ASCII, or 0 when it is malformed. The ranges of the second byte exclude
// overlong forms, surrogates and code points beyond U+10FFFF.
inline int Utf8SequenceLength(const unsigned char* P, const unsigned char* End) {
  const unsigned char b0 = P[0];
  int length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (End - P < length) return 0;
  if (P[1] < low || P[1] > high) return 0;
  for (int k = 2; k < length; ++k)
    if ((P[k] & 0xC0) != 0x80) return 0;
  return length;
}

inline char32_t Utf8Code(const unsigned char* P, int Length) {
  switch (Length) {
    case 2:
      return (static_cast<char32_t>(P[0] & 0x1F) << 6) | (P[1] & 0x3F);
    case 3:
      return (static_cast<char32_t>(P[0] & 0x0F) << 12) |
             (static_cast<char32_t>(P[1] & 0x3F) << 6) | (P[2] & 0x3F);
    default:
      return (static_cast<char32_t>(P[0] & 0x07) << 18) |
             (static_cast<char32_t>(P[1] & 0x3F) << 12) |
             (static_cast<char32_t>(P[2] & 0x3F) << 6) | (P[3] & 0x3F);
  }
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Valid UTF-8 from Begin to End that holds at least one multi-byte sequence.
//
// Cyrillic text is made of ASCII and two-byte sequences; eight bytes of such text
// are checked at once. In each word every continuation byte must follow a lead byte
// (the previous word's last byte counts for the first), no other byte may have its
// two top bits set, and no lead may be C0 or C1 (overlong forms). Any other word
// (three- and four-byte sequences, faults) is checked one sequence at a time from
// the sequence boundary before it.
bool IsMultiByteUtf8(const unsigned char* P, const unsigned char* End) {
  std::uint64_t seen = 0;  // continuation bytes met in words checked at once
  bool multiByte = false;
  std::uint64_t carry = 0;  // 0x80 when the byte before P opened a two-byte sequence
  while (P < End) {
    if (End - P >= 8) {
      const std::uint64_t v = Load8(P);
      const std::uint64_t bit7 = v & kHighBits;
      const std::uint64_t bit6 = (v << 1) & kHighBits;
      const std::uint64_t bit5 = (v << 2) & kHighBits;
      const std::uint64_t cont = bit7 & ~bit6;
      const std::uint64_t lead = bit7 & bit6;
      const std::uint64_t low = v & (0x1E * kOnes);
      const std::uint64_t lowZero = ~(((low & (0x7F * kOnes)) + 0x7F * kOnes) | low) & kHighBits;
      if ((lead & (bit5 | lowZero)) == 0 && cont == ((lead << 8) | carry)) {
        seen |= cont;
        carry = lead >> 56;
        P += 8;
        continue;
      }
      // Back to the boundary of the sequence the previous word opened.
      if (carry != 0) --P;
      carry = 0;
    } else if (carry != 0) {
      --P;
      carry = 0;
    }
    if (*P < 0x80) {
      ++P;
      continue;
    }
    const int length = Utf8SequenceLength(P, End);
    if (length == 0) return false;
    multiByte = true;
    P += length;
  }
  // A lead byte at the very end was left open: UTF-8 it is not.
  if (carry != 0) return false;
  return multiByte || seen != 0;
}

// UTF-8 from Text[From] on, in place; each malformed byte becomes one replacement.
std::size_t DecodeUtf8(std::string& Text, std::size_t From) {
  const TAnsiFromBmp& table = AnsiFromBmp();
  std::size_t replaced = 0;
  auto* p = reinterpret_cast<const unsigned char*>(Text.data()) + From;
  const auto* end = reinterpret_cast<const unsigned char*>(Text.data()) + Text.size();
  char* out = Text.data();
  while (p < end) {
    if (*p < 0x80) {
      *out++ = static_cast<char>(*p++);
      continue;
    }
    const int length = Utf8SequenceLength(p, end);
    if (length == 0) {
      *out++ = kReplacementChar;
      ++replaced;
      ++p;
      continue;
    }
    PutCode(out, Utf8Code(p, length), table, replaced);
    p += length;
  }
  Text.resize(static_cast<std::size_t>(out - Text.data()));
  return replaced;
}

// UTF-16 from Text[From] on, in place. An unpaired surrogate and a last odd byte
// each become one replacement; a pair becomes one character (which Windows-1251
// never has).
std::size_t DecodeUtf16(std::string& Text, std::size_t From, bool BigEndian) {
  const TAnsiFromBmp& table = AnsiFromBmp();
  std::size_t replaced = 0;
  auto* p = reinterpret_cast<const unsigned char*>(Text.data()) + From;
  const auto* end = reinterpret_cast<const unsigned char*>(Text.data()) + Text.size();
  const auto unit = [BigEndian](const unsigned char* q) -> char32_t {
    return BigEndian ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0];
  };
  char* out = Text.data();
  while (end - p >= 2) {
    const char32_t u = unit(p);
    p += 2;
    if (u >= 0xD800 && u <= 0xDBFF && end - p >= 2) {
      const char32_t low = unit(p);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p += 2;
        *out++ = kReplacementChar;
        ++replaced;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      *out++ = kReplacementChar;
      ++replaced;
      continue;
    }
    PutCode(out, u, table, replaced);
  }
  if (p < end) {
    *out++ = kReplacementChar;
    ++replaced;
  }
  Text.resize(static_cast<std::size_t>(out - Text.data()));
  return replaced;
}

// A single-byte code page given by its table of code points, in place.
std::size_t DecodeSingleByte(std::string& Text, const char16_t (&CodePoints)[256]) {
  const TAnsiFromBmp& table = AnsiFromBmp();
  std::array<int, 256> map{};
  for (int b = 0; b < 256; ++b)
    map[b] = table.Find(CodePoints[b]);
  std::size_t replaced = 0;
  for (char& c : Text) {
    const int b = map[static_cast<unsigned char>(c)];
    if (b < 0) {
      c = kReplacementChar;
      ++replaced;
    } else {
      c = static_cast<char>(b);
    }
  }
  return replaced;
}

bool StartsWith(std::string_view Bytes, std::string_view Mark) {
  return Bytes.substr(0, Mark.size()) == Mark;
}

}  // namespace

TTextEncoding DetectTextEncoding(std::string_view Bytes) {
  if (StartsWith(Bytes, kUtf8Mark)) return TTextEncoding::Utf8Bom;
  if (StartsWith(Bytes, kUtf16LeMark)) return TTextEncoding::Utf16Le;
  if (StartsWith(Bytes, kUtf16BeMark)) return TTextEncoding::Utf16Be;
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
  return IsMultiByteUtf8(p, p + Bytes.size()) ? TTextEncoding::Utf8 : TTextEncoding::Cp1251;
}

TDecodedText DecodeDocumentText(std::string& Bytes, TInputEncoding Wanted) {
  TDecodedText decoded;
  switch (Wanted) {
    case TInputEncoding::Auto:
      decoded.Encoding = DetectTextEncoding(Bytes);
      break;
    case TInputEncoding::Cp1251:
      decoded.Encoding = TTextEncoding::Cp1251;
      break;
    case TInputEncoding::Utf8:
      decoded.Encoding =
          StartsWith(Bytes, kUtf8Mark) ? TTextEncoding::Utf8Bom : TTextEncoding::Utf8;
      break;
    case TInputEncoding::Utf16:
      // Without a mark, little-endian: the order Windows writes.
      decoded.Encoding =
          StartsWith(Bytes, kUtf16BeMark) ? TTextEncoding::Utf16Be : TTextEncoding::Utf16Le;
      break;
    case TInputEncoding::Koi8r:
      decoded.Encoding = TTextEncoding::Koi8r;
      break;
    case TInputEncoding::Cp866:
      decoded.Encoding = TTextEncoding::Cp866;
      break;
  }
  switch (decoded.Encoding) {
    case TTextEncoding::Cp1251:
      break;
    case TTextEncoding::Utf8:
      decoded.Replaced = DecodeUtf8(Bytes, 0);
      break;
    case TTextEncoding::Utf8Bom:
      decoded.Replaced = DecodeUtf8(Bytes, kUtf8Mark.size());
      break;
    case TTextEncoding::Utf16Le:
    case TTextEncoding::Utf16Be: {
      const bool big = decoded.Encoding == TTextEncoding::Utf16Be;
      const bool marked = StartsWith(Bytes, big ? kUtf16BeMark : kUtf16LeMark);
      decoded.Replaced = DecodeUtf16(Bytes, marked ? 2 : 0, big);
      break;
    }
    case TTextEncoding::Koi8r:
      decoded.Replaced = DecodeSingleByte(Bytes, platform::tables::kKoi8rToUnicode);
      break;
    case TTextEncoding::Cp866:
      decoded.Replaced = DecodeSingleByte(Bytes, platform::tables::kOemToUnicode);
      break;
  }
  return decoded;
}

const char* EncodingName(TTextEncoding Encoding) {
  switch (Encoding) {
    case TTextEncoding::Cp1251:
      return "Windows-1251";
    case TTextEncoding::Utf8:
      return "UTF-8";
    case TTextEncoding::Utf8Bom:
      return "UTF-8 BOM";
    case TTextEncoding::Utf16Le:
      return "UTF-16 LE";
    case TTextEncoding::Utf16Be:
      return "UTF-16 BE";
    case TTextEncoding::Koi8r:
      return "KOI8-R";
    case TTextEncoding::Cp866:
      return "CP866";
  }
  return "";
}

std::optional<TInputEncoding> InputEncodingByName(std::string_view Name) {
  std::string name(Name);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name == "auto") return TInputEncoding::Auto;
  if (name == "cp1251" || name == "windows-1251") return TInputEncoding::Cp1251;
  if (name == "utf-8" || name == "utf8") return TInputEncoding::Utf8;
  if (name == "utf-16" || name == "utf16") return TInputEncoding::Utf16;
  if (name == "koi8-r" || name == "koi8r") return TInputEncoding::Koi8r;
  if (name == "cp866" || name == "ibm866") return TInputEncoding::Cp866;
  return std::nullopt;
}

std::string DecodedTextNote(const TDecodedText& Decoded) {
  std::string note = EncodingName(Decoded.Encoding);
  if (Decoded.Replaced > 0) {
    note += platform::Utf8ToAnsi(", не показано символов: ") + std::to_string(Decoded.Replaced) +
            platform::Utf8ToAnsi(" (вместо них «") + kReplacementChar + platform::Utf8ToAnsi("»)");
  }
  return note;
}

}  // namespace viewer

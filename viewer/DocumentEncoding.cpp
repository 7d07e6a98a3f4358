/*
 * Converts a plain-text document's bytes into Windows-1251 in place. DecodeDocumentText picks the
 * encoding, by request or through DetectTextEncoding, then one of three decoders rewrites the
 * string. Each writes at an output pointer that starts at the string's beginning and never passes
 * the read pointer, since every output byte consumes at least one input byte; the UTF decoders
 * then trim the string. All three map code points to bytes through one shared reverse table, built
 * on first use, and count each character they cannot carry.
 */
#include "viewer/DocumentEncoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/CodePageTables.h"
#include "viewer/Utf8Validity.h"

namespace viewer {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The Windows-1251 byte of every code point of the Basic Multilingual Plane; 0 where
// the code page has none (and for U+0000 itself, which IsAnsi tells apart).
class TAnsiFromBmp {
 public:
  // Byte 0 is skipped so that a zero entry can mean "no byte", and entries equal to 0xFFFF are
  // left out; when two bytes share a code point, the higher byte wins.
  TAnsiFromBmp() {
    for (int b = 1; b < 256; ++b) {
      const char16_t u = platform::tables::kAnsiToUnicode[b];
      if (u != 0xFFFF) bytes_[u] = static_cast<unsigned char>(b);
    }
  }
  // The byte for U, or -1.
  [[nodiscard]] int Find(char32_t u) const {
    // U+0000 is the one code point whose byte is zero, so it is answered before the table, where
    // zero means none.
    if (u == 0) return 0;
    // Code points beyond the Basic Multilingual Plane fall outside the table and give -1, as
    // unmapped ones do.
    if (u >= bytes_.size() || bytes_[u] == 0) return -1;
    return bytes_[u];
  }

 private:
  std::array<unsigned char, 0x10000> bytes_{};
};

const TAnsiFromBmp& AnsiFromBmp() {
  // A function-local static: the 64 KiB table is built once, on first use, and C++ makes that
  // initialisation thread-safe.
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

// Called only with a length from Utf8SequenceLength, after ASCII is handled; any length but 2 or 3
// is read as four bytes. Example: D0 9F gives (0x10 << 6) | 0x1F = 0x41F.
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

// UTF-8 from Text[From] on, in place; each malformed byte becomes one replacement.
std::size_t DecodeUtf8(std::string& Text, std::size_t From) {
  const TAnsiFromBmp& table = AnsiFromBmp();
  std::size_t replaced = 0;
  // Reading starts after a mark at From while writing starts at index 0, which is how the mark is
  // dropped.
  auto* p = reinterpret_cast<const unsigned char*>(Text.data()) + From;
  const auto* end = reinterpret_cast<const unsigned char*>(Text.data()) + Text.size();
  char* out = Text.data();
  while (p < end) {
    // Runs of ASCII eight bytes at a time; the word is taken before it is written,
    // so the writing behind the reading never overlaps what is still to be read.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        std::memcpy(out, &word, sizeof word);
        out += sizeof word;
        p += sizeof word;
        continue;
      }
    }
    if (*p < 0x80) {
      *out++ = static_cast<char>(*p++);
      continue;
    }
    // Two-byte sequences (Cyrillic, Latin letters with marks, quotes, №) without
    // the general check: C2..DF and a continuation are always well-formed.
    if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      PutCode(out, (static_cast<char32_t>(p[0] & 0x1F) << 6) | (p[1] & 0x3F), table, replaced);
      p += 2;
      continue;
    }
    // A length of 0 marks a malformed sequence: only its first byte is consumed and replaced, so
    // decoding picks up again at the next byte.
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
  // Output is never longer than input, so the resize only trims the string.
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
  // Assembles one 16-bit unit in the chosen byte order; e.g. bytes 1F 04 read little-endian give
  // 0x041F.
  const auto unit = [BigEndian](const unsigned char* q) -> char32_t {
    return BigEndian ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0];
  };
  char* out = Text.data();
  while (end - p >= 2) {
    const char32_t u = unit(p);
    p += 2;
    // A high surrogate followed by a low one is consumed as a pair. Without a low one it falls
    // through to the next test, which replaces it alone and leaves the following unit to be read
    // by itself.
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
  // Mapping all 256 bytes once keeps the per-byte loop to one array lookup.
  std::array<int, 256> map{};
  for (int b = 0; b < 256; ++b)
    map[b] = table.Find(CodePoints[b]);
  std::size_t replaced = 0;
  // One byte in, one byte out, so the length is unchanged and nothing is resized.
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
  return IsMultiByteUtf8(Bytes) ? TTextEncoding::Utf8 : TTextEncoding::Cp1251;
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
      // A UTF-8 reading asked for by name still drops a leading mark rather than converting it.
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
    // Windows-1251 is already the program's text: the bytes stay and Replaced stays 0.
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
      // A mark is skipped only when it matches the chosen order; with Utf16 asked for and no mark,
      // decoding starts at byte 0, little-endian.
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
  // Only ASCII letters are lowered, so "UTF-8" and "Utf8" both match.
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
    // The literals are written in UTF-8 and converted, so the whole note is Windows-1251, the
    // encoding the reader sees.
    note += platform::Utf8ToAnsi(", не показано символов: ") + std::to_string(Decoded.Replaced) +
            platform::Utf8ToAnsi(" (вместо них «") + kReplacementChar + platform::Utf8ToAnsi("»)");
  }
  return note;
}

}  // namespace viewer

// The encoding of a plain-text document and the conversion of its bytes into the
// program's Windows-1251 text. Decided once, when the document is loaded; rich text
// keeps its own rules and never comes here. No Qt.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// What a document's bytes were read as.
enum class TTextEncoding { Cp1251, Utf8, Utf8Bom, Utf16Le, Utf16Be, Koi8r, Cp866 };

// What the reader asks for: Auto decides by the bytes (DetectTextEncoding); the
// others read the bytes in the named encoding whatever they hold.
enum class TInputEncoding { Auto, Cp1251, Utf8, Utf16, Koi8r, Cp866 };

struct TDecodedText {
  TTextEncoding Encoding = TTextEncoding::Cp1251;
  // Characters Windows-1251 lacks and malformed bytes or code units, each replaced
  // by one kReplacementChar.
  std::size_t Replaced = 0;
};

// The character that stands for each one the code page cannot hold. A question
// mark: visible in every font, never a letter or digit (so it never joins or
// extends a word the filter looks for), and what Windows itself puts in place of a
// character a code page lacks.
inline constexpr char kReplacementChar = '?';

// A byte-order mark decides (UTF-8, UTF-16 LE, UTF-16 BE); without one, bytes that
// are valid UTF-8 holding at least one multi-byte sequence are UTF-8; anything else
// is Windows-1251, byte for byte. Reads the bytes once, without copying them.
[[nodiscard]] TTextEncoding DetectTextEncoding(std::string_view Bytes);

// Turns Bytes, in place, into Windows-1251 text read as Wanted asks; a mark that
// chose the encoding is dropped. Line breaks stay as they are, so the load treats
// them as in any document. Throws nothing: the text never grows.
TDecodedText DecodeDocumentText(std::string& Bytes, TInputEncoding Wanted = TInputEncoding::Auto);

// The encoding's name as people write it ("UTF-8", "Windows-1251").
[[nodiscard]] const char* EncodingName(TTextEncoding Encoding);

// The encoding by the name darvena-filter accepts (auto, cp1251, utf-8, utf-16,
// koi8-r, cp866, in either case, a few common spellings), or nothing.
[[nodiscard]] std::optional<TInputEncoding> InputEncodingByName(std::string_view Name);

// For the person reading the document (Windows-1251): the encoding it was read in
// and, when characters were replaced, how many, e.g. "UTF-8, не показано символов: 3
// (вместо них «?»)".
[[nodiscard]] std::string DecodedTextNote(const TDecodedText& Decoded);

}  // namespace viewer

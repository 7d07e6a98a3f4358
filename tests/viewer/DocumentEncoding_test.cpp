// How a plain-text document's bytes are read: the encoding decided by marks and by
// the bytes, and the conversion into Windows-1251 with its replacements.
#include "viewer/DocumentEncoding.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "tests/support/EncodedNotes.h"

using namespace viewer;
using platform::Utf8ToAnsi;

namespace {

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

}  // namespace

TEST(DocumentEncoding, MarksAndBytesDecide) {
  const std::string russian = "Мои заметки: «ёлка» — №5, 10 €…\r\n";
  struct TCase {
    const char* Name;
    std::string Bytes;
    TInputEncoding Wanted;
    TTextEncoding Encoding;
    std::string Text;  // UTF-8 here; Windows-1251 after the load
    std::size_t Replaced;
  } cases[] = {
      // Windows-1251, and ASCII alone, stay byte for byte.
      {"cp1251", Utf8ToAnsi(russian), TInputEncoding::Auto, TTextEncoding::Cp1251, russian, 0},
      {"ascii", "plain\r\ntext", TInputEncoding::Auto, TTextEncoding::Cp1251, "plain\r\ntext", 0},
      {"empty", "", TInputEncoding::Auto, TTextEncoding::Cp1251, "", 0},
      {"utf-8", russian, TInputEncoding::Auto, TTextEncoding::Utf8, russian, 0},
      {"utf-8 mark", "\xEF\xBB\xBF" + russian, TInputEncoding::Auto, TTextEncoding::Utf8Bom,
       russian, 0},
      {"utf-16 le", "\xFF\xFE" + Utf16(u"Мои «заметки»\r\n", false), TInputEncoding::Auto,
       TTextEncoding::Utf16Le, "Мои «заметки»\r\n", 0},
      {"utf-16 be", "\xFE\xFF" + Utf16(u"Мои «заметки»\r\n", true), TInputEncoding::Auto,
       TTextEncoding::Utf16Be, "Мои «заметки»\r\n", 0},
      // Marks alone make empty documents in their encodings.
      {"utf-8 mark alone", "\xEF\xBB\xBF", TInputEncoding::Auto, TTextEncoding::Utf8Bom, "", 0},
      {"utf-16 mark alone", "\xFF\xFE", TInputEncoding::Auto, TTextEncoding::Utf16Le, "", 0},
      // Invalid UTF-8 after a mark: each bad byte becomes one "?", nothing else moves
      // (a lone continuation byte, a cut-off sequence, an overlong form, a surrogate).
      {"bad utf-8 after mark",
       "\xEF\xBB\xBF"
       "a\x80"
       "b\xE2\x82"
       "c\xC0\xAF"
       "d\xED\xA0\x80"
       "е",
       TInputEncoding::Auto, TTextEncoding::Utf8Bom, "a?b??c??d???е", 8},
      // The same bytes without a mark are Windows-1251.
      {"bad utf-8 without mark", "\xD0\xBA\xD0", TInputEncoding::Auto, TTextEncoding::Cp1251,
       "Рє"
       "\xD0",
       0},
      // Odd length: the last byte alone becomes one "?".
      {"utf-16 odd length", "\xFF\xFE" + Utf16(u"да", false) + "x", TInputEncoding::Auto,
       TTextEncoding::Utf16Le, "да?", 1},
      // Unpaired surrogates, high and low, each one "?"; a pair (an emoji) one "?".
      {"utf-16 surrogates",
       "\xFE\xFF" + Utf16(u"a\xD83D"
                          "b\xDE00"
                          "c\U0001F600"
                          "\xD83D",
                          true),
       TInputEncoding::Auto, TTextEncoding::Utf16Be, "a?b?c??", 4},
      // Greek and an emoji in UTF-8: one "?" each.
      {"greek and emoji", "Кот αβγ 😀!", TInputEncoding::Auto, TTextEncoding::Utf8, "Кот ??? ?!", 4},
      // Asked for by name.
      {"forced cp1251", "\xEF\xBB\xBF" + Utf8ToAnsi("Кот"), TInputEncoding::Cp1251,
       TTextEncoding::Cp1251,
       "п»ї"
       "Кот",
       0},
      {"forced utf-8", "ascii", TInputEncoding::Utf8, TTextEncoding::Utf8, "ascii", 0},
      {"forced utf-16 no mark", Utf16(u"Кот", false), TInputEncoding::Utf16, TTextEncoding::Utf16Le,
       "Кот", 0},
      {"koi8-r", "\xEB\xCF\xD4 \xA3\xCC\xCB\xC1 \x95", TInputEncoding::Koi8r, TTextEncoding::Koi8r,
       "Кот ёлка ?", 1},
      {"cp866", "\x8A\xAE\xE2 \xF1\xAB\xAA\xA0 \xFC \xB0", TInputEncoding::Cp866,
       TTextEncoding::Cp866, "Кот ёлка № ?", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Wanted == TInputEncoding::Auto) {
      EXPECT_EQ(DetectTextEncoding(c.Bytes), c.Encoding);
    }
    std::string bytes = c.Bytes;
    const TDecodedText decoded = DecodeDocumentText(bytes, c.Wanted);
    EXPECT_EQ(decoded.Encoding, c.Encoding);
    EXPECT_EQ(bytes, c.Encoding == TTextEncoding::Cp1251 && c.Wanted == TInputEncoding::Auto
                         ? c.Bytes
                         : Utf8ToAnsi(c.Text));
    EXPECT_EQ(decoded.Replaced, c.Replaced);
  }
}

// Cyrillic text is checked eight bytes at a time: a fault or a longer sequence at
// any place in or across those words is told as iconv tells it.
TEST(DocumentEncoding, AgreesWithIconvAtEveryOffset) {
  const std::string text = "Серый кот, пёс и ёж: 12 строк\r\n";
  const char* inserts[] = {"\xFF",
                           "\x80",
                           "\xD0",
                           "\xC0\xAF",
                           "\xC1\xBF",
                           "\xE2\x80",
                           "\xE2\x80\x94",
                           "\xF0\x9F\x98\x80",
                           "\xED\xA0\x80",
                           "\xD1\x91",
                           "\xF4\x90\x80\x80",
                           "\xE0\x80\xAF"};
  for (const char* insert : inserts) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::string bytes = text.substr(0, at) + insert + text.substr(at);
      SCOPED_TRACE(testing::Message() << "offset " << at << " insert " << insert);
      EXPECT_EQ(DetectTextEncoding(bytes),
                darvena::test::IconvReadsUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Cp1251);
    }
  }
}

TEST(DocumentEncoding, OneBadByteAtTheEndMakesALargeFileWindows1251) {
  std::string bytes;
  const std::string line = "Строка русского текста в UTF-8\r\n";
  while (bytes.size() < 16 * 1024 * 1024)
    bytes += line;
  EXPECT_EQ(DetectTextEncoding(bytes), TTextEncoding::Utf8);
  bytes += '\xFF';
  const std::string original = bytes;
  const TDecodedText decoded = DecodeDocumentText(bytes);
  EXPECT_EQ(decoded.Encoding, TTextEncoding::Cp1251);
  EXPECT_EQ(bytes, original);
}

TEST(DocumentEncoding, NoteNamesTheEncodingAndTheLoss) {
  EXPECT_EQ(DecodedTextNote({TTextEncoding::Utf8, 0}), "UTF-8");
  EXPECT_EQ(DecodedTextNote({TTextEncoding::Utf16Be, 3}),
            Utf8ToAnsi("UTF-16 BE, не показано символов: 3 (вместо них «?»)"));
  EXPECT_EQ(InputEncodingByName("KOI8-R"), TInputEncoding::Koi8r);
  EXPECT_EQ(InputEncodingByName("utf-32"), std::nullopt);
}

/*
 * Holds one Cyrillic text with CRLF line ends and re-encodes it through iconv into each encoding a
 * test feeds the filter, putting a mark in front where the fixture calls for one.
 */
#include "tests/support/EncodedNotes.h"

#include <iconv.h>

#include <stdexcept>

namespace darvena::test {
namespace {

// Throws rather than returning nothing, so a fixture that cannot be encoded stops the test instead
// of yielding empty bytes.
std::string FromUtf8(const char* to, const std::string& utf8) {
  std::optional<std::string> out = Iconv(to, "UTF-8", utf8);
  if (!out) throw std::runtime_error(std::string("iconv to ") + to);
  return *out;
}

}  // namespace

const std::string& RussianNotes() {
  static const std::string notes =
      "Мои заметки\r\n"
      "Серый кот спит на печи.\r\n"
      "\r\n"
      "Пёс и кот живут дружно, ёж приходит в гости.\r\n"
      "Купить коту рыбы: 3 кг!\r\n"
      "\r\n"
      "Ёлка в лесу, пёс во дворе.\r\n";
  return notes;
}

std::vector<TEncodedNotes> EncodedNotes() {
  const std::string& notes = RussianNotes();
  return {
      {"cp1251", false, FromUtf8("CP1251", notes)},
      {"utf-8", false, notes},
      {"utf-8", false, "\xEF\xBB\xBF" + notes},
      {"utf-16", false, "\xFF\xFE" + FromUtf8("UTF-16LE", notes)},
      {"utf-16", false, "\xFE\xFF" + FromUtf8("UTF-16BE", notes)},
      {"koi8-r", true, FromUtf8("KOI8-R", notes)},
      {"cp866", true, FromUtf8("CP866", notes)},
  };
}

std::optional<std::string> Iconv(const char* To, const char* From, const std::string& In) {
  iconv_t cd = iconv_open(To, From);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  // Leaves room for each byte to grow fourfold, plus some slack, because the whole text goes
  // through one iconv call and any fault there returns nothing.
  std::string out(16 + In.size() * 4, '\0');
  char* src = const_cast<char*>(In.data());
  size_t srcLeft = In.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  // dstLeft is the unused tail: converting "ab" to UTF-32LE fills 8 of the 24 bytes and leaves 16,
  // so out shrinks to 8.
  out.resize(out.size() - dstLeft);
  return out;
}

bool IconvReadsUtf8(const std::string& Bytes) {
  return Iconv("UTF-32LE", "UTF-8", Bytes).has_value();
}

}  // namespace darvena::test

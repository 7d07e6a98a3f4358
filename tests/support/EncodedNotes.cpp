#include "tests/support/EncodedNotes.h"

#include <iconv.h>

#include <stdexcept>

namespace darvena::test {
namespace {

std::string Iconv(const char* to, const std::string& utf8) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(16 + utf8.size() * 4, '\0');
  char* src = const_cast<char*>(utf8.data());
  size_t srcLeft = utf8.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error(std::string("iconv to ") + to);
  out.resize(out.size() - dstLeft);
  return out;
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
      {"cp1251", false, Iconv("CP1251", notes)},
      {"utf-8", false, notes},
      {"utf-8", false, "\xEF\xBB\xBF" + notes},
      {"utf-16", false, "\xFF\xFE" + Iconv("UTF-16LE", notes)},
      {"utf-16", false, "\xFE\xFF" + Iconv("UTF-16BE", notes)},
      {"koi8-r", true, Iconv("KOI8-R", notes)},
      {"cp866", true, Iconv("CP866", notes)},
  };
}

bool IconvReadsUtf8(const std::string& Bytes) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(Bytes.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(Bytes.data());
  size_t srcLeft = Bytes.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  return r != static_cast<size_t>(-1);
}

}  // namespace darvena::test

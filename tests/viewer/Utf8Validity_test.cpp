// The UTF-8 check's two ways against iconv, the system's own reading of UTF-8: every
// fault at every place in and across the wide way's 32-byte blocks, its 2 KB strides
// and the end of the text.
#include "viewer/Utf8Validity.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/EncodedNotes.h"

using namespace viewer;

namespace {

// What both ways must say: iconv takes it, and some byte is not ASCII.
bool Expected(const std::string& bytes) {
  bool high = false;
  for (const char c : bytes)
    high = high || static_cast<unsigned char>(c) >= 0x80;
  return high && darvena::test::IconvReadsUtf8(bytes);
}

void ExpectBothWays(const std::string& bytes) {
  const bool expected = Expected(bytes);
  EXPECT_EQ(IsMultiByteUtf8(bytes, TUtf8CheckPath::Plain), expected);
  EXPECT_EQ(IsMultiByteUtf8(bytes, TUtf8CheckPath::Wide), expected);
}

}  // namespace

TEST(Utf8Validity, EverySequenceAndFaultAtEveryPlaceOfTheBlocks) {
  // Each piece is put into ASCII and into Cyrillic text at every offset around the
  // first block boundaries and the first stride boundary, and at the very end.
  const char* pieces[] = {"\xD0\x9A",
                          "\xE2\x80\x94",
                          "\xF0\x9F\x98\x80",
                          "\xF4\x8F\xBF\xBF",
                          "\xEF\xBF\xBF",
                          "\xC2\x80",
                          "\x80",
                          "\xBF\xBF",
                          "\xC0\xAF",
                          "\xC1\xBF",
                          "\xE0\x80\xAF",
                          "\xE0\x9F\xBF",
                          "\xED\xA0\x80",
                          "\xED\xBF\xBF",
                          "\xF0\x8F\xBF\xBF",
                          "\xF4\x90\x80\x80",
                          "\xF5\x80\x80\x80",
                          "\xF8\x88\x80\x80\x80",
                          "\xFF",
                          "\xFE",
                          "\xD0",
                          "\xE2\x80",
                          "\xF0\x9F\x98",
                          "\xD0\x9A\x80",
                          "\xE2\x80\x94\x80",
                          "\xF0\x9F\x98\x80\x80",
                          "\xE2\x41\x94",
                          "\xCE\xB3\xCE\xB4"};
  const std::string ascii(2200, 'a');
  std::string cyrillic;
  while (cyrillic.size() < 2200)
    cyrillic += "\xD0\xBA\xD0\xBE\xD1\x82 ";  // "кот "
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < 100; ++at)
    offsets.push_back(at);
  for (std::size_t at = 2030; at < 2060; ++at)
    offsets.push_back(at);
  for (const char* piece : pieces) {
    for (const std::string* base : std::initializer_list<const std::string*>{&ascii, &cyrillic}) {
      for (const std::size_t at : offsets) {
        SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(piece))
                                        << " at " << at << (base == &ascii ? " in ASCII" : ""));
        ExpectBothWays(base->substr(0, at) + piece + base->substr(at));
        // The same text cut right after the piece: the end in every place of a block.
        ExpectBothWays(base->substr(0, at) + piece);
      }
    }
  }
}

TEST(Utf8Validity, RandomTextsAndCuts) {
  // Well-formed texts of random characters, then single bytes changed or the text cut.
  std::mt19937 random(20261212);
  const char* characters[] = {"a",
                              " ",
                              "\r\n",
                              "\xD0\x81",
                              "\xD1\x8F",
                              "\xC2\xAB",
                              "\xE2\x84\x96",
                              "\xE2\x82\xAC",
                              "\xF0\x9F\x98\x80"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 300)(random);
    for (int k = 0; k < length; ++k)
      text += characters[std::uniform_int_distribution<int>(0, 8)(random)];
    SCOPED_TRACE(testing::Message() << "round " << round);
    ExpectBothWays(text);
    if (text.empty()) continue;
    std::string changed = text;
    changed[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random)] =
        static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    ExpectBothWays(changed);
    ExpectBothWays(
        text.substr(0, std::uniform_int_distribution<std::size_t>(0, text.size())(random)));
  }
}

TEST(Utf8Validity, AsciiAloneAndNothingAreNotUtf8) {
  for (const std::string& bytes : {std::string(), std::string(5000, 'x'), std::string(64, '\0')}) {
    EXPECT_FALSE(IsMultiByteUtf8(bytes, TUtf8CheckPath::Plain));
    EXPECT_FALSE(IsMultiByteUtf8(bytes, TUtf8CheckPath::Wide));
  }
}

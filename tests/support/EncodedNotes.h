// One small set of Russian notes written in each encoding a document may come in,
// made with iconv, for tests that check every encoding gives the same result.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace darvena::test {

struct TEncodedNotes {
  const char* Name;   // as darvena-filter's --input-encoding names it
  bool NeedsOption;   // read right only when named; never found by the bytes
  std::string Bytes;  // the file's content
};

// The notes (UTF-8) every fixture holds.
[[nodiscard]] const std::string& RussianNotes();

// The notes in Windows-1251, UTF-8 without and with a mark, UTF-16 LE and BE with
// a mark, KOI8-R and CP866.
[[nodiscard]] std::vector<TEncodedNotes> EncodedNotes();

// In converted from the encoding From to To by iconv, the system's own converter;
// nothing when iconv finds a fault in it.
[[nodiscard]] std::optional<std::string> Iconv(const char* To, const char* From,
                                               const std::string& In);

// Whether iconv reads Bytes as UTF-8 without a fault.
[[nodiscard]] bool IconvReadsUtf8(const std::string& Bytes);

}  // namespace darvena::test

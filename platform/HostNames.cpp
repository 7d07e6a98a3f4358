/*
 * Converts file names between the host's UTF-8 and Windows-1251, one component at a time. A name
 * that would lose characters keeps its host bytes behind kHostNameMark, and the whole-path
 * functions split on separators and handle each component alone.
 */
#include "platform/HostNames.h"

#include "platform/CodePage.h"

namespace platform {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

std::string HostNameToAnsi(std::string_view utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  // The converted text is used only if it converts back to the very same bytes; "γδ.txt" fails
  // that test and is kept.
  if (AnsiToUtf8(ansi) == utf8) return ansi;
  std::string kept(1, kHostNameMark);
  kept += utf8;
  return kept;
}

std::string AnsiToHostName(std::string_view ansi) {
  if (!ansi.empty() && ansi[0] == kHostNameMark) return std::string(ansi.substr(1));
  return AnsiToUtf8(ansi);
}

std::string HostPathToAnsi(std::string_view utf8) {
  std::string result;
  size_t start = 0;
  // Using "<=" gives an empty input, or an empty part after a final '/', one pass of its own.
  while (start <= utf8.size()) {
    size_t end = utf8.find('/', start);
    if (end == std::string_view::npos) end = utf8.size();
    result += HostNameToAnsi(utf8.substr(start, end - start));
    if (end < utf8.size()) result += '/';
    start = end + 1;
  }
  return result;
}

std::string DisplayFileName(std::string_view ansi) {
  std::string result;
  size_t start = 0;
  while (start <= ansi.size()) {
    size_t end = start;
    while (end < ansi.size() && !IsSeparator(ansi[end]))
      ++end;
    const std::string_view part = ansi.substr(start, end - start);
    if (!part.empty() && part[0] == kHostNameMark)
      result += Utf8ToAnsi(part.substr(1));
    else
      result += part;
    if (end < ansi.size()) result += ansi[end];
    start = end + 1;
  }
  return result;
}

}  // namespace platform

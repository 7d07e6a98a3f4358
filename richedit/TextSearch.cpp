// Forward search of the model's text, case-insensitive by the Windows-1251 case
// table, through a prepared key (TKeyScan). A filter run asks for the same word
// at every match, so the key prepared last is kept for the next call.
#include "richedit/TextSearch.h"

#include <algorithm>
#include <optional>
#include <string>

#include "richedit/KeyScan.h"
#include "richedit/TextModel.h"

namespace richedit {

namespace {

// The key of the last search on this thread, as prepared for it.
struct TPreparedKey {
  std::string What;
  bool WholeWord = false;
  TScanPath Path = TScanPath::Plain;
  std::optional<TKeyScan> Scan;

  const TKeyScan& For(std::string_view what, bool wholeWord, TScanPath path) {
    if (!Scan || What != what || WholeWord != wholeWord || Path != path) {
      Scan.emplace(what, wholeWord, path);
      What = what;
      WholeWord = wholeWord;
      Path = path;
    }
    return *Scan;
  }
};

}  // namespace

int TTextModel::FindText(std::string_view what, int start, int length, bool wholeWord) const {
  return FindInText(Text(), what, start, length, wholeWord, kSearchScanPath);
}

int FindInText(std::string_view Text, std::string_view what, int start, int length, bool wholeWord,
               TScanPath Path) {
  const int size = static_cast<int>(Text.size());
  if (what.empty() || length < 0 || start < 0 || start > size) return -1;
  const std::size_t end =
      static_cast<std::size_t>(std::min<long long>(static_cast<long long>(start) + length, size));
  thread_local TPreparedKey prepared;
  return static_cast<int>(
      prepared.For(what, wholeWord, Path).Find(Text, static_cast<std::size_t>(start), end));
}

}  // namespace richedit

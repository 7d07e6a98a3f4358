// Writing kept units as they come: the bytes of each go through a table into one
// large buffer (Windows-1251 to UTF-8, or as they are), line breaks as the output
// wants them, red runs between colour escapes only when colour is asked for. The
// result is what WriteResult makes of the same text in the model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/darvena-filter/ResultWriter.h"
#include "viewer/StreamFilter.h"

namespace filtertool {

class TUnitWriter final : public viewer::TKeptUnits {
 public:
  // Everything stays in the buffer until WriteOut.
  explicit TUnitWriter(const TWriteStyle& Style);

  void Keep(std::string_view Unit, const std::vector<viewer::TByteSpan>& Red) override;

  // The line break behind a last unit that has none.
  void EndText();

  void Clear() { used_ = 0; }

  // Writes the buffer to Fd and empties it; false (and from then on Failed) on a
  // write error.
  bool WriteOut(int Fd);
  [[nodiscard]] bool Failed() const { return failed_; }

 private:
  // Room for Bytes more characters (and the table's slack) behind the used part.
  void Reserve(std::size_t Bytes);
  void Grow(std::size_t Capacity);
  // Appends Bytes, each through the table; Breaks: line breaks may be among them.
  void Convert(std::string_view Bytes);
  void Append(std::string_view Bytes);

  // Each character's bytes (up to three, little-endian) and, in the top byte, how
  // many there are.
  std::array<std::uint32_t, 256> code_{};
  // What the wide step does: nothing, Cyrillic letters and ASCII to UTF-8, or a copy.
  enum class TWide { None, Cyrillic, Copy };
  TWide wide_ = TWide::None;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool color_ = false;
  bool failed_ = false;
};

}  // namespace filtertool

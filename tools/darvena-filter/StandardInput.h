// The document a shell user pipes in: darvena-filter reads standard input when the
// file is named "-" or /dev/stdin, whatever it is (a pipe, a terminal, a file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace filtertool {

// Whether the file name stands for standard input.
[[nodiscard]] bool IsStandardInput(std::string_view FileName);

// All of standard input, up to the reader's size limit (2 GB less one byte); empty
// when it cannot be read or holds more.
[[nodiscard]] std::optional<std::string> ReadStandardInput();

}  // namespace filtertool

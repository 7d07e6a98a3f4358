// What the viewer answers on the terminal without opening a window: its usage
// (--help) and its version (--version).
#pragma once

#include <optional>

namespace viewer {

// When the command line is exactly one of --help or --version, prints the answer on
// standard output and returns the exit code; otherwise nothing, and every parameter
// is a document.
[[nodiscard]] std::optional<int> AnswerProgramInfo(int argc, const char* const* argv);

}  // namespace viewer

// glogg, the Qt log viewer, as the peer of the window's opening: the time it takes
// to open and index a file, and its peak memory meanwhile.
#pragma once

#include <filesystem>
#include <optional>

namespace bench {

struct TGloggOpening {
  // From glogg's start of loading the file to its report of the whole file indexed.
  double Seconds = 0;
  // The process's peak resident memory by then, in bytes.
  double PeakBytes = 0;
};

// Opens file in glogg (offscreen, in a scratch home of its own), waits until it has
// indexed all of it and ends it. Nothing when glogg is not installed or did not
// finish within a minute.
[[nodiscard]] std::optional<TGloggOpening> OpenInGlogg(const std::filesystem::path& file);

}  // namespace bench

// The system's millisecond tick count, as Windows keeps it for GetTickCount64:
// cheap enough to read before every small step of a long run, at the resolution of
// the system's timer tick (a few milliseconds).
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the system started; never goes back.
[[nodiscard]] std::uint64_t GetTickCount64();

}  // namespace platform

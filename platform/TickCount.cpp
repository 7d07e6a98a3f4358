#include "platform/TickCount.h"

#include <time.h>

namespace platform {

std::uint64_t GetTickCount64() {
  // The coarse clock is read from memory the kernel updates at every timer tick,
  // without asking the processor's time stamp counter: a few nanoseconds a read.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace platform

// Lets pending window messages through while long work runs on the window's own
// thread: a load, a filter run.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <utility>

namespace viewer {

class TMessagePump {
 public:
  TMessagePump();
  // Processes pending messages when kIntervalMs have passed since the last time (or
  // since the pump was made). Cheap enough to call before every small step.
  void operator()();

  // Messages must wait no more than 50 ms. Long work calls the pump at least every
  // millisecond or two, the tick count it reads is a few milliseconds coarse, and
  // processing the messages (painting the status box) takes its share; what is left
  // is room for the moments the system gives the processor to somebody else.
  static constexpr std::uint64_t kIntervalMs = 20;

 private:
  std::uint64_t lastPass_;  // the tick count when messages were last let through
};

// Runs Work, which must touch nothing the window's thread uses meanwhile, on a
// thread of its own while the calling thread lets messages through with Pump;
// returns once Work is done, passing on what it threw.
template <typename TWork>
void RunWhilePumping(TWork&& Work, TMessagePump& Pump) {
  std::future<void> done = std::async(std::launch::async, std::forward<TWork>(Work));
  while (done.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
    Pump();
  done.get();
}

}  // namespace viewer

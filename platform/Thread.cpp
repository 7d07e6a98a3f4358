#include "platform/Thread.h"

#include <future>
#include <stdexcept>
#include <utility>

namespace platform {

TThread::~TThread() {
  // An owner deletes its object after WaitFor; should it not have waited, the
  // thread is asked to end and awaited here. A FreeOnTerminate object is deleted
  // by its own thread, which has let go of itself by then.
  terminated_ = true;
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TThread::Start() {
  if (thread_.joinable() || finished_) throw std::logic_error("TThread::Start: already started");
  // The new thread must not finish (and, freeing itself, detach thread_) before
  // thread_ holds it: it waits for this promise, kept after the assignment.
  std::promise<void> assigned;
  std::future<void> ready = assigned.get_future();
  thread_ = std::thread([this, ready = std::move(ready)]() mutable {
    ready.wait();
    Run();
  });
  assigned.set_value();
}

void TThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    fatalException_ = std::current_exception();
  }
  // Execute may have set FreeOnTerminate itself.
  const bool freeOnTerminate = FreeOnTerminate;
  finished_ = true;
  if (freeOnTerminate) {
    thread_.detach();
    delete this;
  }
}

}  // namespace platform

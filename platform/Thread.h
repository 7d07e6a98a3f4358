// A thread object in the manner of the VCL's TThread: a class derives from it and
// overrides Execute, which runs on a thread of its own once the object is started.
// An object marked FreeOnTerminate deletes itself when Execute returns; the others
// are deleted by their owner after WaitFor.
#pragma once

#include <atomic>
#include <thread>

namespace platform {

class TThread {
 public:
  // Created suspended: Start runs Execute on a new thread.
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread; once only.
  void Start();
  // Waits until Execute has returned (never for a FreeOnTerminate object, which
  // may be gone by then).
  void WaitFor();
  // Asks Execute to end; Execute reads Terminated() at its own pace.
  void Terminate() { terminated_ = true; }
  [[nodiscard]] bool Terminated() const { return terminated_; }
  [[nodiscard]] bool Finished() const { return finished_; }

  bool FreeOnTerminate = false;

 protected:
  virtual void Execute() = 0;

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace platform

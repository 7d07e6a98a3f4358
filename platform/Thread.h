// A thread object in the manner of the VCL's TThread: a class derives from it and
// overrides Execute, which runs on a thread of its own once the object is started.
// An object marked FreeOnTerminate deletes itself when Execute returns; the others
// are deleted by their owner after WaitFor.
//
// An exception that escapes Execute ends the thread, not the process: it is caught
// and kept as the object's FatalException (as the VCL keeps it), for the owner to
// look at after WaitFor. A FreeOnTerminate object takes its exception with it.
#pragma once

#include <atomic>
#include <exception>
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
  // The exception that escaped Execute; null when it returned normally. Read it
  // once Finished() is true (after WaitFor).
  [[nodiscard]] std::exception_ptr FatalException() const { return fatalException_; }

  bool FreeOnTerminate = false;

 protected:
  virtual void Execute() = 0;

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::exception_ptr fatalException_;
};

}  // namespace platform

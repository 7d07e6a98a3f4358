// The thread class: Execute on a thread of its own, waiting, termination requests,
// objects that free themselves, and exceptions that escape Execute.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Records where and whether Execute ran; runs until asked to end when told to.
class TRecordingThread : public TThread {
 public:
  std::thread::id RanOn;
  bool WaitForTerminate = false;
  bool Throw = false;

 protected:
  void Execute() override {
    RanOn = std::this_thread::get_id();
    while (WaitForTerminate && !Terminated())
      std::this_thread::sleep_for(1ms);
    if (Throw) throw std::runtime_error("broken");
  }
};

TEST(Thread, ExecuteRunsOnAnotherThreadOnlyAfterStartAndWaitForAwaitsIt) {
  TRecordingThread t;
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(t.Finished());  // created suspended
  EXPECT_EQ(t.RanOn, std::thread::id());
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  EXPECT_NE(t.RanOn, std::thread::id());
  EXPECT_NE(t.RanOn, std::this_thread::get_id());
  EXPECT_EQ(t.FatalException(), nullptr);
  EXPECT_THROW(t.Start(), std::logic_error);  // once only
}

TEST(Thread, TerminateIsSeenByExecute) {
  TRecordingThread t;
  t.WaitForTerminate = true;
  t.Start();
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(t.Finished());
  EXPECT_FALSE(t.Terminated());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, AnExceptionFromExecuteIsKeptAndTheProcessGoesOn) {
  TRecordingThread t;
  t.Throw = true;
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  ASSERT_NE(t.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

// Sets FreeOnTerminate inside Execute, as a window thread does, and reports its
// destruction; optionally throws after that.
class TSelfFreeingThread : public TThread {
 public:
  using TReport = std::shared_ptr<std::promise<std::thread::id>>;
  TSelfFreeingThread(TReport destroyed, bool doThrow)
      : destroyed_(std::move(destroyed)), throw_(doThrow) {}
  ~TSelfFreeingThread() override { destroyed_->set_value(std::this_thread::get_id()); }

 protected:
  void Execute() override {
    FreeOnTerminate = true;
    if (throw_) throw std::runtime_error("lost with the object");
  }

 private:
  TReport destroyed_;
  bool throw_;
};

TEST(Thread, FreeOnTerminateObjectsDeleteThemselvesOnTheirThread) {
  for (const bool doThrow : {false, true}) {
    auto destroyed = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> done = destroyed->get_future();
    (new TSelfFreeingThread(destroyed, doThrow))->Start();
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready) << "throw " << doThrow;
    EXPECT_NE(done.get(), std::this_thread::get_id());
  }
  // Many short-lived objects: none may finish before Start has let go of it.
  for (int i = 0; i < 200; ++i) {
    auto destroyed = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> done = destroyed->get_future();
    (new TSelfFreeingThread(destroyed, false))->Start();
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  }
}

TEST(Thread, WaitForWithoutStartReturnsAtOnce) {
  TRecordingThread t;
  t.WaitFor();
  EXPECT_FALSE(t.Finished());
}

}  // namespace

#include "viewer/MessagePump.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "tests/viewer/ViewerFixture.h"

using namespace viewer;

// Work handed to another thread leaves the window's thread free to answer: an event
// posted before the work starts is delivered while it runs (the work waits for it),
// on the window's own thread; what the work throws reaches the caller.
TEST(MessagePump, WorkBesideTheMessageLoop) {
  test::TApplication app;
  std::atomic<bool> delivered{false};
  std::thread::id deliveredOn;
  QTimer::singleShot(0, [&] {
    deliveredOn = std::this_thread::get_id();
    delivered = true;
  });
  TMessagePump pump;
  std::thread::id workedOn;
  bool sawDelivery = false;
  RunWhilePumping(
      [&] {
        workedOn = std::this_thread::get_id();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!delivered && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawDelivery = delivered;
      },
      pump);
  EXPECT_TRUE(sawDelivery);
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  EXPECT_NE(workedOn, std::this_thread::get_id());

  EXPECT_THROW(RunWhilePumping([] { throw std::bad_alloc(); }, pump), std::bad_alloc);
}

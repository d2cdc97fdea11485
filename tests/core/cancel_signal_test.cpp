#include "core/cancel_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace folivex {
namespace {

TEST(CancelSignal, StartsClearAndStaysSet) {
  CancelSignal signal;
  EXPECT_FALSE(signal.is_set());
  EXPECT_FALSE(signal.wait(0.0));
  signal.set();
  signal.set();
  EXPECT_TRUE(signal.is_set());
  EXPECT_TRUE(signal.wait(0.0));
}

TEST(CancelSignal, OddLengthsNeitherHangNorOverflowWhenAlreadySet) {
  CancelSignal signal;
  signal.set();
  for (double seconds : {-1.0, 0.0, 1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(signal.wait(seconds)) << seconds;
  }
}

TEST(CancelSignal, NegativeAndNanLengthsDoNotWait) {
  CancelSignal signal;
  EXPECT_FALSE(signal.wait(-5.0));
  EXPECT_FALSE(signal.wait(std::numeric_limits<double>::quiet_NaN()));
}

TEST(CancelSignal, SetFromAnotherThreadEndsAnEndlessWait) {
  for (double seconds : {1e300, 3600.0}) {
    CancelSignal signal;
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      signal.set();
    });
    EXPECT_TRUE(signal.wait(seconds));
    setter.join();
  }
}

TEST(CancelSignal, ShortWaitTimesOutUnset) {
  CancelSignal signal;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(signal.wait(0.05));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace folivex

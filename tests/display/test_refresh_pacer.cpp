// The pages' drawing pace: prompt for a relay's few packets a second, one drawing per interval
// for a fast stream, always ending on the latest state.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "display/refresh_pacer.h"

namespace hxt {
namespace {

using namespace std::chrono_literals;

struct Drawn {
  int times = 0;
  int value = -1;
};

TEST(RefreshPacer, FirstRequestDrawsAtOnce) {
  int state = 1;
  Drawn drawn;
  RefreshPacer pacer([&] { ++drawn.times, drawn.value = state; }, 200ms);
  pacer.request();
  EXPECT_EQ(drawn.times, 1);
  EXPECT_EQ(drawn.value, 1);
  EXPECT_FALSE(pacer.pending());
}

TEST(RefreshPacer, BurstDrawsOnceMoreWithTheLatestState) {
  int state = 0;
  Drawn drawn;
  RefreshPacer pacer([&] { ++drawn.times, drawn.value = state; }, 200ms);
  for (int i = 1; i <= 10; ++i) {
    state = i;
    pacer.request();
  }
  EXPECT_EQ(drawn.times, 1);  // the first at once, the other nine wait for the interval
  EXPECT_EQ(drawn.value, 1);
  EXPECT_TRUE(pacer.pending());
  QTRY_COMPARE_WITH_TIMEOUT(drawn.times, 2, 5000);
  EXPECT_EQ(drawn.value, 10);
  EXPECT_FALSE(pacer.pending());
}

TEST(RefreshPacer, RequestAfterTheIntervalDrawsAtOnce) {
  Drawn drawn;
  RefreshPacer pacer([&] { ++drawn.times; }, 20ms);
  pacer.request();
  QElapsedTimer since;
  since.start();
  while (since.elapsed() < 40) QTest::qWait(5);
  pacer.request();
  EXPECT_EQ(drawn.times, 2);
}

TEST(RefreshPacer, CancelDropsTheDrawingDue) {
  Drawn drawn;
  RefreshPacer pacer([&] { ++drawn.times; }, 50ms);
  pacer.request();
  pacer.request();
  ASSERT_TRUE(pacer.pending());
  pacer.cancel();
  QTest::qWait(150);
  EXPECT_EQ(drawn.times, 1);
}

}  // namespace
}  // namespace hxt

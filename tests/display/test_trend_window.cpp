#include "display/trend_window.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace hxt {
namespace {

constexpr int64_t second_ms = 1000;
constexpr int64_t minute_ms = 60 * second_ms;
constexpr int64_t hour_ms = 60 * minute_ms;
constexpr int64_t day_ms = 24 * hour_ms;
constexpr int64_t start_ms = 1'780'000'000'000;

TrendWindow window_over(int64_t from_ms, int64_t to_ms) {
  TrendWindow w;
  w.set_range(from_ms, to_ms);
  return w;
}

// Zooming keeps the moment under the pointer at the same place and stays between ten seconds
// and 400 days, however far the wheel turns.
TEST(TrendWindowZoom, KeepsTheAnchorAndStaysWithinTheLimits) {
  struct Case {
    int64_t width_ms;
    double anchor_share;  // where the pointer is, 0 at the left edge
    double factor;
    int64_t wanted_width_ms;
  };
  const Case cases[] = {
      {10 * minute_ms, 0.5, 0.8, 8 * minute_ms},
      {10 * minute_ms, 0.25, 1.25, 12 * minute_ms + 30 * second_ms},
      {11 * second_ms, 0.5, 0.8, 10 * second_ms},      // not below ten seconds
      {300 * day_ms, 1.0, 1.25 * 1.25, 400 * day_ms},  // not beyond 400 days
  };
  for (const Case& c : cases) {
    const TrendWindow w = window_over(start_ms, start_ms + c.width_ms);
    const int64_t anchor = start_ms + static_cast<int64_t>(c.anchor_share * c.width_ms);
    const TimeRange r = w.zoomed(anchor, c.factor);
    EXPECT_EQ(r.to_ms - r.from_ms, c.wanted_width_ms) << c.width_ms << " x" << c.factor;
    const double share =
        static_cast<double>(anchor - r.from_ms) / static_cast<double>(r.to_ms - r.from_ms);
    EXPECT_NEAR(share, c.anchor_share, 1e-6) << c.width_ms << " x" << c.factor;
  }
}

TEST(TrendWindowRange, IsNeverEmptyAndAHandChosenOneIsAtLeastTenSeconds) {
  const TrendWindow backwards = window_over(start_ms, start_ms - minute_ms);
  EXPECT_EQ(backwards.range.to_ms, start_ms + 1);
  const TimeRange r = TrendWindow::at_least_shortest(start_ms, start_ms + second_ms);
  EXPECT_EQ(r.to_ms - r.from_ms, 10 * second_ms);
  const TimeRange wide = TrendWindow::at_least_shortest(start_ms, start_ms + hour_ms);
  EXPECT_EQ(wide.to_ms, start_ms + hour_ms);
}

// "All" covers what the store holds up to the later of the clock and its newest sample.
TEST(TrendWindowSpan, AllCoversTheStoreAndTheOthersAreFixed) {
  TrendWindow w;
  w.span = TrendSpan::All;
  EXPECT_EQ(w.span_ms(nullptr), 10 * minute_ms);
  TrendStore store;
  EXPECT_EQ(w.span_ms(&store), 10 * minute_ms);
  for (int64_t t = start_ms; t <= start_ms + hour_ms; t += second_ms) {
    store.append({t, {1, 1, 1, 1, 1}});
  }
  // The oldest time is that of the oldest bucket the store keeps, at or before the first sample.
  const int64_t oldest = store.oldest_time();
  ASSERT_LE(oldest, start_ms);
  EXPECT_EQ(w.span_ms(&store), start_ms + hour_ms - oldest + second_ms);
  w.last_now_ms = start_ms + 2 * hour_ms;
  EXPECT_EQ(w.span_ms(&store), start_ms + 2 * hour_ms - oldest + second_ms);
  w.span = TrendSpan::EightHours;
  EXPECT_EQ(w.span_ms(&store), 8 * hour_ms);
}

TEST(TrendWindowText, TheAxisFormatCoarsensWithTheWidthAndTheStateNamesTheMode) {
  EXPECT_EQ(window_over(start_ms, start_ms + 2 * hour_ms).time_format(), "HH:mm:ss");
  EXPECT_EQ(window_over(start_ms, start_ms + 36 * hour_ms).time_format(), "HH:mm");
  EXPECT_EQ(window_over(start_ms, start_ms + 37 * hour_ms).time_format(), "dd.MM. HH:mm");

  TrendWindow w = window_over(start_ms, start_ms + hour_ms);
  EXPECT_TRUE(w.state_text().startsWith("Live: "));
  w.following = false;
  EXPECT_TRUE(w.state_text().startsWith("History: "));
  w.paused = true;
  EXPECT_FALSE(w.live());
  EXPECT_TRUE(w.state_text().startsWith("Paused: "));
  EXPECT_EQ(TrendWindow{}.state_text(), "Live");  // nothing drawn yet
}

}  // namespace
}  // namespace hxt

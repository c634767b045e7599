#include "relay_sim/rhythm.h"

#include <gtest/gtest.h>

namespace hxt::relay_sim {
namespace {

// 80 packets/s: a packet every 12.5 ms, 6.25 ms of it on the line, 6.25 ms idle.
constexpr int64_t ms = 1'000'000;
constexpr int64_t period = 12'500'000;
constexpr int64_t on_line = 6'250'000;

TEST(Rhythm, OnTimePacketsKeepTheRate) {
  Rhythm r(period, on_line, 1000 * ms);
  for (int64_t i = 0; i < 4; ++i) {
    const int64_t due = r.next(0);
    EXPECT_EQ(due, 1000 * ms + i * period);
    EXPECT_EQ(r.start(due + ms / 10), due) << "a start a little late keeps the rhythm";
    r.ended(due + on_line + ms / 10);
  }
  EXPECT_EQ(r.next(50 * ms), 1000 * ms + 4 * period + 50 * ms) << "a scenario's pause";
}

TEST(Rhythm, AHoldUpIsNotCaughtUp) {
  Rhythm r(period, on_line, 0);
  ASSERT_EQ(r.next(0), 0);
  // Held up for 100 ms before the first byte: the packet goes now and the rhythm goes on
  // from it, instead of sending the eight missed packets back to back.
  EXPECT_EQ(r.start(100 * ms), 100 * ms);
  r.ended(100 * ms + on_line);
  EXPECT_EQ(r.next(0), 100 * ms + period);
}

// Held up in the middle of a packet: its last byte goes out late, and the next one still
// waits for the line's idle time instead of following with no gap.
TEST(Rhythm, APacketThatEndsLateKeepsAnIdleGapBeforeTheNext) {
  struct Case {
    int64_t ends_at;   // the first packet (due at 0) ends here
    int64_t next_due;  // when the second is due
  };
  const int64_t half_idle = (period - on_line) / 2;
  for (const Case& c : {Case{on_line, period},                       // on time
                        Case{period - half_idle, period},            // late, gap kept
                        Case{period - ms, period - ms + half_idle},  // later still
                        Case{100 * ms, 100 * ms + half_idle}}) {     // held up long
    Rhythm r(period, on_line, 0);
    ASSERT_EQ(r.start(r.next(0)), 0);
    r.ended(c.ends_at);
    const int64_t due = r.next(0);
    EXPECT_EQ(due, c.next_due) << "ended at " << c.ends_at;
    EXPECT_EQ(r.start(due), due);
  }
}

TEST(Rhythm, AtTheFullLineRatePacketsFollowWithoutAGap) {
  Rhythm r(on_line, on_line, 0);
  ASSERT_EQ(r.start(r.next(0)), 0);
  r.ended(on_line);
  EXPECT_EQ(r.next(0), on_line);
}

}  // namespace
}  // namespace hxt::relay_sim

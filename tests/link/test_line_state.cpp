/*
 * Table-driven checks of two pure functions. line_events compares old and new modem lines and line
 * counters, and keeps only the wanted events. line_errors compares two counter snapshots and takes
 * a flag that, when false, leaves parity out.
 */
#include "link/line_state.h"

#include <gtest/gtest.h>

namespace hxt {
namespace {

// Each case compares against default old lines and counters, so every set field is a change; a
// counter need only be nonzero, as the frame count of 2 shows.
TEST(LineEvents, EachChangeGivesItsEvent) {
  struct Case {
    const char* what;
    ModemLines modem;
    LineCounters counters;
    TComEvents expected;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"CTS", {.cts = true}, {}, {evCTS}},
      {"DSR", {.dsr = true}, {}, {evDSR}},
      {"carrier", {.rlsd = true}, {}, {evRLSD}},
      {"ring rises", {.ring = true}, {}, {evRing}},
      {"ring counted", {}, {.rng = 1}, {evRing}},
      {"break", {}, {.brk = 1}, {evBreak}},
      {"frame error", {}, {.frame = 2}, {evError}},
      {"parity error", {}, {.parity = 1}, {evError}},
      {"overrun", {}, {.overrun = 1}, {evError}},
      {"two at once", {.cts = true, .dsr = true}, {}, {evCTS, evDSR}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_events({}, c.modem, {}, c.counters, all_com_events), c.expected) << c.what;
  }
}

TEST(LineEvents, OnlyWantedEventsAndNoRingWhenItFalls) {
  EXPECT_EQ(line_events({}, {.cts = true, .dsr = true}, {}, {}, {evDSR}), TComEvents{evDSR});
  // Ring high before and low now gives no evRing; only a rise or a counted ring gives one.
  EXPECT_EQ(line_events({.ring = true}, {}, {}, {}, all_com_events), TComEvents{});
}

TEST(LineErrors, CountedConditionsBecomeErrors) {
  const LineCounters all{.frame = 1, .parity = 1, .overrun = 1, .buf_overrun = 1, .brk = 1};
  EXPECT_EQ(line_errors({}, all, true),
            (TComErrors{ceFrame, ceRxParity, ceOverrun, ceRxOver, ceBreak}));
  EXPECT_EQ(line_errors({}, all, false), (TComErrors{ceFrame, ceOverrun, ceRxOver, ceBreak}));
  // Equal old and new counters give no errors: only growth since the earlier snapshot counts.
  EXPECT_EQ(line_errors(all, all, true), TComErrors{});
}

}  // namespace
}  // namespace hxt

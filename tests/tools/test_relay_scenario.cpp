/*
 * Checks the simulator's scenarios. A scenario maps a packet index to RelayFields and to a Slot
 * holding the bytes to send, any garbage after them, a pause before them, and whether they are cut
 * short. Scenarios are queried by index on const objects, so a test can look ahead (fields(i + 1))
 * or compare one scenario against a second. The steady kind moves its measured values slowly, and
 * the trips kind sets flag bits one at a time. The event kinds (silence, garbage, variant change,
 * cut) recur on a period set by every, and the garbage bytes follow the seed.
 */
#include "relay_sim/scenario.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <set>

namespace hxt::relay_sim {
namespace {

// Every scenario here pauses 2.5 s when it pauses. every defaults to 5, but the event test passes
// 3 so the pattern repeats within twelve packets.
ScenarioConfig config_of(ScenarioKind kind, int64_t every = 5) {
  ScenarioConfig c;
  c.kind = kind;
  c.every = every;
  c.silence_seconds = 2.5;
  return c;
}

TEST(Scenario, SteadyValuesMoveWhileSettingsStayValid) {
  const Scenario steady(config_of(ScenarioKind::steady));
  std::set<int> currents, voltages;
  bool change_below_zero = false, change_above_zero = false;
  for (int64_t i = 0; i < 400; ++i) {
    const RelayFields f = steady.fields(i);
    EXPECT_LE(f.gf_time_code, 10);
    EXPECT_LE(f.gf_setting_code, 10);
    EXPECT_LE(f.pulse_time_code, 10);
    // Consecutive currents differ by at most 1, so the current drifts instead of jumping, yet over
    // 400 packets it still takes more than 20 values.
    EXPECT_LE(std::abs(f.ngr_current - steady.fields(i + 1).ngr_current), 1) << i;
    currents.insert(f.ngr_current);
    voltages.insert(f.ngr_voltage);
    change_below_zero |= f.ngr_change < 0;
    change_above_zero |= f.ngr_change > 0;
    // The slot's bytes must be exactly the encoded fields, with nothing added.
    EXPECT_EQ(steady.slot(i).bytes, encode_packet(f));
  }
  EXPECT_GT(currents.size(), 20u);
  EXPECT_GT(voltages.size(), 20u);
  EXPECT_TRUE(change_below_zero && change_above_zero);
}

TEST(Scenario, TripsSetOneFlagBitAtATime) {
  const Scenario trips(config_of(ScenarioKind::trips));
  // Packet 0 of the steady scenario is the baseline. A trips packet may differ from it in at most
  // one of the five flag bytes, and that byte then holds a single bit.
  const RelayFields base = Scenario(config_of(ScenarioKind::steady)).fields(0);
  const int base_flags[] = {base.trip_status, base.setpoint_status, base.port_a, base.port_g,
                            base.port_h};
  int single_bits[5] = {};
  std::set<int> codes;
  for (int64_t i = 0; i < 40; ++i) {
    const RelayFields f = trips.fields(i);
    const int flags[] = {f.trip_status, f.setpoint_status, f.port_a, f.port_g, f.port_h};
    int changed = 0;
    for (int b = 0; b < 5; ++b) {
      if (flags[b] != base_flags[b]) {
        ++changed;
        EXPECT_EQ(std::popcount(static_cast<unsigned>(flags[b])), 1) << i;
      }
      // Collects every single-bit value seen in each byte; reaching 0xFF means each of the eight
      // bits was shown alone within 40 packets.
      if (std::popcount(static_cast<unsigned>(flags[b])) == 1) single_bits[b] |= flags[b];
    }
    EXPECT_LE(changed, 1) << i;
    codes.insert(f.gf_time_code);
    EXPECT_LE(f.gf_setting_code, 10);
    EXPECT_LE(f.pulse_time_code, 10);
  }
  for (int b = 0; b < 5; ++b) EXPECT_EQ(single_bits[b], 0xFF) << b;
  EXPECT_EQ(codes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(Scenario, EventsComeEveryNPackets) {
  const Scenario silence(config_of(ScenarioKind::silence, 3));
  const Scenario garbage(config_of(ScenarioKind::garbage, 3));
  const Scenario changing(config_of(ScenarioKind::variant_change, 3));
  const Scenario cut(config_of(ScenarioKind::cut, 3));
  for (int64_t i = 0; i < 12; ++i) {
    // With every = 3, silence comes before indices 3, 6 and 9, never before index 0. Garbage
    // follows indices where i % 3 == 2.
    SCOPED_TRACE(i);
    // Silence before packets 3, 6, 9: after every three packets.
    EXPECT_EQ(silence.slot(i).pause_before_seconds, (i > 0 && i % 3 == 0) ? 2.5 : 0.0);
    EXPECT_EQ(silence.slot(i).bytes.size(), 24u);
    // Garbage after packets 2, 5, 8, 11, 1-16 bytes.
    const std::string g = garbage.slot(i).garbage;
    if (i % 3 == 2) {
      EXPECT_GE(g.size(), 1u);
      EXPECT_LE(g.size(), 16u);
    } else {
      EXPECT_TRUE(g.empty());
    }
    EXPECT_EQ(changing.fields(i).unit_variant, (i / 3) % 3);
    // Three whole packets, then one cut short: slots 3, 7, 11.
    const Slot s = cut.slot(i);
    // The cut pattern repeats every every + 1 packets: three whole packets, then one cut, so cuts
    // fall at 3, 7 and 11, not at multiples of 3.
    EXPECT_EQ(s.cut, i % 4 == 3);
    if (s.cut) {
      EXPECT_GE(s.bytes.size(), 1u);
      EXPECT_LT(s.bytes.size(), 24u);
      // A cut packet is a prefix, 1 to 23 bytes long, of the full encoding of that index's fields.
      EXPECT_EQ(s.bytes, encode_packet(cut.fields(i)).substr(0, s.bytes.size()));
    } else {
      EXPECT_EQ(s.bytes.size(), 24u);
    }
  }
}

TEST(Scenario, VariantChangeStartsAtTheAskedVariant) {
  ScenarioConfig c = config_of(ScenarioKind::variant_change, 2);
  c.unit_variant = 2;
  const Scenario changing(c);
  EXPECT_EQ(changing.fields(0).unit_variant, 2);
  EXPECT_EQ(changing.fields(1).unit_variant, 2);
  // With every = 2 and a start of 2, the variant runs 2, 2, 0, 0, 1: it counts on from the asked
  // variant and wraps after 2.
  EXPECT_EQ(changing.fields(2).unit_variant, 0);
  EXPECT_EQ(changing.fields(4).unit_variant, 1);
}

TEST(Scenario, RandomBytesFollowTheSeed) {
  ScenarioConfig c = config_of(ScenarioKind::garbage, 1);
  const Scenario first(c), again(c);
  c.seed += 1;
  const Scenario other(c);
  std::string a, b, o;
  for (int64_t i = 0; i < 20; ++i) {
    a += first.slot(i).garbage;
    b += again.slot(i).garbage;
    o += other.slot(i).garbage;
  }
  EXPECT_EQ(a, b);
  // A seed one higher must change the garbage. Across 20 slots, the first seed must also give more
  // than 20 distinct byte values.
  EXPECT_NE(a, o);
  EXPECT_GT(std::set<char>(a.begin(), a.end()).size(), 20u);
}

}  // namespace
}  // namespace hxt::relay_sim

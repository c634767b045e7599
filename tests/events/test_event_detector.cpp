/*
 * Checks that EventDetector turns successive status records into an ordered list of event texts.
 * The first record after a start, a connect or a unit change yields a "Data from" summary plus one
 * "present" event for each condition already on. Later records yield "set", "cleared",
 * "On"/"Fault" or "changed" events for each bit or value that differs from the previous record. A
 * table suite feeds Steps through record_of, and separate tests check kinds, alarm flags, unit and
 * time stamps, link events, and WatchedGroups switching groups off.
 */
#include "events/event_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hxt {
namespace {

// Port H with K4 "Healthy" and nothing else: the quiet state of a working relay.
constexpr int32_t healthy = 0x20;
constexpr int32_t dx410 = 0x05;    // DX-410, firmware 5
constexpr int32_t dx410au = 0x45;  // DX-410AU, firmware 5
constexpr int32_t mrx = 0x25;      // MRX-7410, firmware 5

// One packet's fields, defaulting to a quiet healthy DX-410 so each case names only what it
// changes; the cases use designated initializers, which must follow this declaration order, so
// reordering these fields breaks them.
struct Step {
  int32_t trip_status = 0;
  int32_t setpoint_status = 0;
  int32_t port_h = healthy;
  int32_t unit_byte = dx410;
  int32_t relay_status = 0;
  int32_t port_a = 0;
};

// unit_variant and trip_status_texts are set to values unrelated to the Step, so the expected
// captions (e.g. "Earth Fault" for unit byte 0x45) prove the detector derives them from unit_byte
// itself.
StatusRecord record_of(const Step& s) {
  StatusRecord r;
  r.trip_status = s.trip_status;
  r.setpoint_status = s.setpoint_status;
  r.port_h = s.port_h;
  r.unit_byte = s.unit_byte;
  r.relay_status = s.relay_status;
  r.port_a = s.port_a;
  // The texts the last displayed packet left behind must not matter.
  r.unit_variant = 1;
  r.trip_status_texts.fill("stale");
  return r;
}

// Cases compare texts only; kinds, alarms and times are checked by the tests below the table.
std::vector<std::string> texts_of(const std::vector<Event>& events) {
  std::vector<std::string> texts;
  for (const Event& e : events) texts.push_back(e.text);
  return texts;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;  // every event of the sequence, in order
};

class DetectorSequence : public ::testing::TestWithParam<Case> {};

TEST_P(DetectorSequence, GivesTheseEvents) {
  EventDetector detector;
  std::vector<Event> events;
  int64_t t = 1'000'000;
  // The first packet is stamped 1,000,250 and each later one 250 ms after it; the table
  // expectations do not depend on the times, only on the order of packets.
  for (const Step& step : GetParam().steps) detector.packet(t += 250, record_of(step), events);
  EXPECT_EQ(texts_of(events), GetParam().expected);
}

const std::string dx_summary = "Data from DX-410, Firmware Version: 5";
const std::string au_summary = "Data from DX-410AU, Firmware Version: 5";

// Each Case's name becomes the test name, so names must be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectorSequence,
    ::testing::Values(
        Case{"QuietBaselineIsOnlyTheSummary", {Step{}, Step{}, Step{}}, {dx_summary}},
        Case{"BaselineListsWhatIsAlreadyPresent",
             {Step{.trip_status = 0x01, .setpoint_status = 0x02, .port_h = 0x00}},
             {dx_summary, "Ground Fault trip present", "Resistor Fault detected",
              "K4, Unit Healthy: Fault"}},
        Case{"SetThenClearedWithTheUnitsCaption",
             {Step{.unit_byte = dx410au}, Step{.trip_status = 0x01, .unit_byte = dx410au},
              Step{.unit_byte = dx410au}},
             {au_summary, "Earth Fault trip set", "Earth Fault trip cleared"}},
        Case{"SeveralBitsAtOnceInBitOrder",
             {Step{}, Step{.trip_status = 0x13}, Step{.trip_status = 0x02}},
             {dx_summary, "Ground Fault trip set", "Resistor Fault trip set", "Voltage trip set",
              "Ground Fault trip cleared", "Voltage trip cleared"}},
        Case{"SelfCheckErrorsAndRemoteTrip",
             {Step{}, Step{.trip_status = 0xC4}},
             {dx_summary, "Calibration error set", "Trap internal fault set", "Remote Trip set"}},
        Case{"CtLatchOnlyWhereThePageShowsIt",
             {Step{}, Step{.setpoint_status = 0x80},
              Step{.setpoint_status = 0x80, .unit_byte = dx410au},
              Step{.setpoint_status = 0x00, .unit_byte = dx410au}},
             {dx_summary, "Unit changed from DX-410 to DX-410AU", au_summary,
              "CT Latch trip present", "CT Latch trip cleared"}},
        Case{"RelayOutputsAndUnitHealthy",
             {Step{}, Step{.port_h = healthy | 0x08}, Step{.port_h = 0x08}},
             {dx_summary, "K1, K1 LED: On", "K4, Unit Healthy: Fault"}},
        Case{"RelayStatusAndConfigurationSwitches",
             {Step{.unit_byte = mrx}, Step{.unit_byte = mrx, .relay_status = 3, .port_a = 0x01}},
             {"Data from MRX-7410, Firmware Version: 5", "RF-Trip Latch: Latching",
              "Relay Status changed from 0 to 3"}},
        Case{"UnitChangeStartsANewBaseline",
             {Step{.trip_status = 0x01}, Step{.trip_status = 0x01, .unit_byte = dx410au}},
             {dx_summary, "Ground Fault trip present", "Unit changed from DX-410 to DX-410AU",
              au_summary, "Earth Fault trip present"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Trace: the baseline at 0 is cleared; at 1000 trip bit 0x01 sets and port_h drops 0x20 and raises
// 0x08, giving trip, K1 and K4 events; at 2000 the trip clears, setpoint bit 0x01 sets and port_h
// returns to healthy, giving four more, seven in all.
TEST(EventDetector, KindsAndAlarmsFollowWhatTheBitMeans) {
  EventDetector detector;
  std::vector<Event> events;
  detector.packet(0, record_of(Step{}), events);
  // Clearing drops the summary so indices 0 to 6 are the change events only.
  events.clear();
  detector.packet(1000, record_of(Step{.trip_status = 0x01, .port_h = 0x08}), events);
  detector.packet(2000, record_of(Step{.setpoint_status = 0x01, .port_h = healthy}), events);
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].kind, EventKind::Trip);  // Ground Fault trip set
  EXPECT_TRUE(events[0].alarm);
  EXPECT_EQ(events[1].kind, EventKind::Relay);  // K1 on
  EXPECT_FALSE(events[1].alarm);
  EXPECT_EQ(events[2].kind, EventKind::Fault);  // K4 fault
  EXPECT_TRUE(events[2].alarm);
  EXPECT_EQ(events[3].text, "Ground Fault trip cleared");
  EXPECT_FALSE(events[3].alarm);
  EXPECT_EQ(events[4].kind, EventKind::SetPoint);
  EXPECT_EQ(events[5].text, "K1, K1 LED: Off");
  EXPECT_EQ(events[6].text, "K4, Unit Healthy: Healthy");
  EXPECT_FALSE(events[6].alarm);
  for (const Event& e : events) EXPECT_EQ(e.unit, "DX-410");
  EXPECT_EQ(events[6].time_ms, 2000);
}

// A connect, a duplicate communications loss, a recovery, a disconnect and a reconnect, traced
// through the event list they leave.
TEST(EventDetector, LinkEventsAndTheBaselineAfterAConnect) {
  EventDetector detector;
  std::vector<Event> events;
  detector.connected(0, "ttyUSB0", events);
  detector.packet(250, record_of(Step{}), events);
  detector.communications_lost(3500, 3, events);
  // The second loss in the same silence adds nothing; the packet at 7000 first reports
  // "Communications restored" and then its changes.
  detector.communications_lost(6500, 3, events);  // once per silence
  // Changes during the silence are reported against the last record before it.
  detector.packet(7000, record_of(Step{.trip_status = 0x02}), events);
  detector.disconnected(8000, events);
  detector.connected(9000, "ttyUSB0", events);
  // Reconnecting makes this packet a new baseline, so the Resistor Fault bit already set is
  // reported "present" rather than staying silent as an unchanged bit.
  detector.packet(9250, record_of(Step{.trip_status = 0x02}), events);
  EXPECT_EQ(texts_of(events),
            (std::vector<std::string>{
                "Connected to ttyUSB0", dx_summary, "Communications lost (3 s)",
                "Communications restored", "Resistor Fault trip set", "Disconnected from ttyUSB0",
                "Connected to ttyUSB0", dx_summary, "Resistor Fault trip present"}));
  EXPECT_EQ(events[2].kind, EventKind::Link);
  EXPECT_TRUE(events[2].alarm);
  // The connect comes before any packet and so carries no unit; the disconnect carries the unit of
  // the last record.
  EXPECT_EQ(events[0].unit, "");
  EXPECT_EQ(events[5].unit, "DX-410");
}

// With only trip_status watched, the baseline's K4 fault (port_h 0x00) and the second packet's
// setpoint, port_h, relay status and port A changes give no events; the summary still appears.
TEST(EventDetector, GroupsNotWatchedGiveNoEvents) {
  EventDetector detector;
  std::vector<Event> events;
  WatchedGroups only_trips;
  only_trips.setpoint_status = only_trips.relay_status = only_trips.port_a = only_trips.port_h =
      false;
  detector.packet(0, record_of(Step{.port_h = 0x00}), events, only_trips);
  detector.packet(1,
                  record_of(Step{.trip_status = 0x01,
                                 .setpoint_status = 0x01,
                                 .port_h = 0x08,
                                 .relay_status = 9,
                                 .port_a = 0xFF}),
                  events, only_trips);
  EXPECT_EQ(texts_of(events), (std::vector<std::string>{dx_summary, "Ground Fault trip set"}));
}

}  // namespace
}  // namespace hxt

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/event.h"
#include "link/status_record.h"

namespace hxt {

// Which parts of a record are known: live packets carry all of them, a datalog only the groups
// that were logged.
struct WatchedGroups {
  bool trip_status = true;
  bool setpoint_status = true;
  bool relay_status = true;
  bool port_a = true;
  bool port_h = true;
};

// Turns successive status records and link happenings into events, in the words and captions of
// the pages.
//
// The first record after a connect (or after a reset, or from another unit) is a baseline: it
// gives one "Data from <unit>, Firmware Version: n" event and then one "... present" event for
// every trip, fault or set point already reported, so a trip that was there before the program
// looked is still on the list and the time axis. Bits in their normal state are not listed.
// After that, every change of a watched bit is one event ("Earth Fault trip set", "Resistor
// Fault trip cleared", "K4, Unit Healthy: Fault"). A record that changes nothing costs a few
// integer compares and allocates nothing.
class EventDetector {
 public:
  // Link happenings, called by whoever runs the link. connected starts a new baseline.
  void connected(int64_t time_ms, std::string_view port, std::vector<Event>& out);
  void disconnected(int64_t time_ms, std::vector<Event>& out);
  // No data for that long: reported once; the next record reports the link restored and is
  // compared with the last one before the silence.
  void communications_lost(int64_t time_ms, int silence_seconds, std::vector<Event>& out);

  // One accepted packet, decoded into record (its texts need not be converted: the unit is read
  // from the unit byte). Appends the events it causes to out and returns how many.
  std::size_t packet(int64_t time_ms, const StatusRecord& record, std::vector<Event>& out,
                     const WatchedGroups& groups = {});

  // The next record is a baseline again, with this text for its summary event
  // (default "Data from").
  void reset_baseline(std::string_view summary_prefix = "Data from");

 private:
  struct State {
    int32_t trip_status = 0;
    int32_t setpoint_status = 0;
    int32_t relay_status = 0;
    int32_t port_a = 0;
    int32_t port_h = 0;
    int32_t unit_bits = 0;  // unit byte bits 5-7: model flag and variant
  };

  void report_baseline(int64_t time_ms, const StatusRecord& record, const WatchedGroups& groups,
                       std::vector<Event>& out);
  void report_changes(int64_t time_ms, const State& now, const WatchedGroups& groups,
                      std::vector<Event>& out);
  void add(std::vector<Event>& out, int64_t time_ms, EventKind kind, bool alarm,
           std::string text) const;

  State last_{};
  bool have_baseline_ = false;
  bool silent_ = false;
  std::string summary_prefix_ = "Data from";
  std::string port_;
  std::string unit_;
  int32_t variant_ = 0;
};

// The unit's name as unit_P shows it; the DX name of the variant where the unit byte mixes the
// MRX-7410 flag with another variant.
std::string_view event_unit_name(int32_t unit_variant, bool model_flag);

}  // namespace hxt

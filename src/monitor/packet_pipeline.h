#pragma once

#include <cstdint>
#include <string>

#include "display/value_tables.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

inline constexpr int32_t packet_count_limit = 9999998;

// Packet counters of the running link.
struct PacketCounters {
  int32_t packet_count = 0;   // accepted packets since the link was last enabled, shown
  int32_t save_count = 0;     // accepted packets since the last datalog line
  int32_t display_count = 0;  // accepted packets since connecting or the last silence tick
  int32_t last_variant = 0;   // the unit whose system parameters the settings hold
};

// What happens to an accepted packet, without its side effects: it is counted and decoded into
// the status record, and from the second packet after a connect or a silence tick on its unit
// and texts are worked out for the pages.
class PacketPipeline {
 public:
  const StatusRecord& record() const { return record_; }
  const PacketCounters& counters() const { return counters_; }

  // Counts the packet and decodes it into the record.
  void accept(const std::string& packet);
  // True when this packet is to be shown (not the first after a connect or a silence tick).
  bool shows() const { return counters_.display_count > 0; }
  // Takes the unit from the unit byte and converts the coded fields into texts. A unit other
  // than the one last seen clears the system parameters, which belong to it; returns true then.
  bool prepare_display(WorkingSettings& settings);
  bool first_display() const { return counters_.display_count == 1; }
  void display_done() { ++counters_.display_count; }
  // datalog_on: the datalog is being written (the settings' switch, or a watch's own choice).
  bool log_due(bool datalog_on, int32_t save_rate) const {
    return datalog_on && counters_.save_count >= save_rate;
  }
  void line_saved() { counters_.save_count = 0; }
  // The count shown runs to 9999999 and starts again at 1.
  void wrap_count();

  // A connect (with the unit the offline selector stood for), a silence tick, going offline.
  void start_session(int32_t last_variant);
  void restart_display() { counters_.display_count = 0; }
  void reset_counts();

  // The unit whose captions are shown while offline or at start.
  void set_unit(int32_t unit_variant, bool model_flag);
  void set_last_variant(int32_t variant) { counters_.last_variant = variant; }

 private:
  friend class LinkMonitorPeer;

  StatusRecord record_;
  PacketCounters counters_;
};

}  // namespace hxt

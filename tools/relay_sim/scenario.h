#pragma once

#include <cstdint>
#include <string>

#include "relay_sim/relay_packet.h"

namespace hxt::relay_sim {

enum class ScenarioKind { steady, trips, variant_change, silence, garbage, cut };

struct ScenarioConfig {
  ScenarioKind kind = ScenarioKind::steady;
  int unit_variant = 0;
  bool model_flag = false;
  int firmware_version = 7;
  uint64_t seed = 8120;
  int64_t every = 20;  // packets between the scenario's events
  double silence_seconds = 5.0;
};

// What goes on the line in one packet period.
struct Slot {
  std::string bytes;  // a whole packet, or the first bytes of one when cut
  bool cut = false;
  std::string garbage;              // sent on its own, half a period after the packet
  double pause_before_seconds = 0;  // extra silence before this slot's bytes
};

// Decides what the relay sends in each packet period. A pure function of the period's index and
// the seed, so a run can be repeated exactly and checked without a clock.
class Scenario {
 public:
  explicit Scenario(const ScenarioConfig& config) : config_(config) {}

  // The field values of the packet for period `index` (counted from 0).
  RelayFields fields(int64_t index) const;
  Slot slot(int64_t index) const;

 private:
  uint64_t random(int64_t index, uint64_t stream) const;

  ScenarioConfig config_;
};

}  // namespace hxt::relay_sim

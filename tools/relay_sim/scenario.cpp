/*
 * Works out each packet period's content from its index and the configured seed alone. fields
 * builds steady baseline values with slowly drifting meters, then lets the trips and
 * variant_change kinds override some of them. slot encodes those fields and adds the kind's event:
 * a pause, a truncated packet or a burst of random garbage. Randomness comes from splitmix64
 * hashes of the seed, the index and a stream number, so the same index always gives the same slot.
 */
#include "relay_sim/scenario.h"

namespace hxt::relay_sim {

namespace {

// Rises from lo to hi and falls back over `period` packets, so metered values drift visibly.
int triangle(int64_t index, int period, int lo, int hi) {
  // Example: period 80, lo 30, hi 70. Index 20 gives 30 + 40 * 20 / 40 = 50, index 40 gives 70,
  // and index 60 gives 50 again.
  const int half = period / 2;
  const int phase = static_cast<int>(index % period);
  const int distance = phase < half ? phase : period - phase;
  return lo + (hi - lo) * distance / half;
}

uint64_t splitmix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Five flag bytes of eight bits each, so the trips kind cycles through 40 single-bit patterns.
constexpr int flag_steps = 5 * 8;
constexpr int max_garbage_bytes = 16;

}  // namespace

uint64_t Scenario::random(int64_t index, uint64_t stream) const {
  // Multiplying the index by 4 gives streams 0 to 3 distinct inputs, so the cut length, the
  // garbage length and the garbage bits of one index are separate draws.
  return splitmix64(config_.seed ^ splitmix64(static_cast<uint64_t>(index) * 4 + stream));
}

RelayFields Scenario::fields(int64_t index) const {
  RelayFields f;
  f.gf_time_code = 3;
  f.gf_setting_code = 5;
  f.pulse_time_code = 2;
  f.ngr_cal = static_cast<int16_t>(triangle(index, 200, 380, 420));
  f.ngr_current = static_cast<uint8_t>(triangle(index, 80, 30, 70));
  f.ngr_voltage = static_cast<uint8_t>(triangle(index, 120, 5, 45));
  f.ngr_change = static_cast<int16_t>(triangle(index, 160, -60, 60));
  f.relay_status = 1;
  f.record_head = static_cast<uint8_t>(index & 0xFF);
  f.net_mode = 1;
  // Latching trips, 100 K sensing resistor, 60 Hz, fail-safe trip relay; pulse input off;
  // unit healthy.
  f.port_a = 0x33;
  f.port_g = 0x40;
  f.port_h = 0x20;
  f.firmware_version = config_.firmware_version;
  f.model_flag = config_.model_flag;
  f.unit_variant = config_.unit_variant;

  if (config_.kind == ScenarioKind::trips) {
    // One flag bit at a time, through all five flag bytes, while the setting codes walk 0-10.
    const int step = static_cast<int>(index % flag_steps);
    uint8_t* flag_bytes[] = {&f.trip_status, &f.setpoint_status, &f.port_a, &f.port_g, &f.port_h};
    *flag_bytes[step / 8] = static_cast<uint8_t>(1u << (step % 8));
    f.gf_time_code = static_cast<uint8_t>(index % 11);
    f.gf_setting_code = static_cast<uint8_t>((index + 4) % 11);
    f.pulse_time_code = static_cast<uint8_t>((index + 7) % 11);
  }
  if (config_.kind == ScenarioKind::variant_change) {
    // Example: with every 20 and configured variant 0, indexes 0-19 use variant 0, 20-39 variant
    // 1, 40-59 variant 2, and then it wraps back to 0.
    f.unit_variant = static_cast<int>((config_.unit_variant + index / config_.every) % 3);
  }

  // These copies are set after the kind's overrides, so switches and the net_ fields echo the
  // final port_a and codes.
  f.switches = f.port_a;
  f.net_gf_time = f.gf_time_code;
  f.net_gf_setting = f.gf_setting_code;
  f.net_pulse_time = f.pulse_time_code;
  f.net_switches = f.port_a;
  return f;
}

Slot Scenario::slot(int64_t index) const {
  Slot s;
  s.bytes = encode_packet(fields(index));
  const int64_t every = config_.every;
  switch (config_.kind) {
    case ScenarioKind::silence:
      // Index 0 never pauses. With every 20, the pauses come before packets 20, 40 and so on.
      if (index > 0 && index % every == 0) s.pause_before_seconds = config_.silence_seconds;
      break;
    case ScenarioKind::cut:
      // Every `every` whole packets are followed by one that stops short.
      if (index % (every + 1) == every) {
        s.cut = true;
        // Keeps 1 to 23 bytes: never none and never the full 24.
        s.bytes.resize(1 + random(index, 0) % (relay_packet_size - 1));
      }
      break;
    case ScenarioKind::garbage:
      // With every 20, garbage follows the packets at indexes 19, 39 and so on, and each burst is
      // 1 to 16 bytes long.
      if ((index + 1) % every == 0) {
        const auto length = 1 + random(index, 1) % max_garbage_bytes;
        const uint64_t bits = random(index, 2);
        for (uint64_t i = 0; i < length; ++i) {
          // Each byte is the low 8 bits of a hash of the stream's draw plus the byte's position.
          s.garbage.push_back(static_cast<char>(splitmix64(bits + i) & 0xFF));
        }
      }
      break;
    case ScenarioKind::steady:
    case ScenarioKind::trips:
    case ScenarioKind::variant_change:
      break;
  }
  return s;
}

}  // namespace hxt::relay_sim

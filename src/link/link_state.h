#pragma once

#include <cstdint>

namespace hxt {

// Where the link to the relay stands; owned by the main window, driven by connection supervision.
struct LinkState {
  bool link_enabled = false;  // the user has connected and not yet disconnected
  bool syncing = false;       // a frame synchronisation is in progress (Timer1 runs)
  bool accepting = false;     // in step with the relay: 24-byte packets are decoded
  bool data_seen = false;     // a packet event arrived since the last synchronisation step
  int32_t silence_ms = 0;     // status_Timer time since the last accepted packet or the connect
  bool datalog_header_pending = false;
};

// Packet counters and activity flags of the packet handler.
struct PacketCounters {
  int32_t packet_count = 0;   // accepted packets since the link was last enabled, shown
  int32_t save_count = 0;     // accepted packets since the last datalog line
  int32_t display_count = 0;  // accepted packets since connecting or the last silence tick
  bool read_flash = false;
  bool save_flash = false;
  int32_t last_variant = 0;
  bool settings_changed = false;
};

}  // namespace hxt

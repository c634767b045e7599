#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hxt {

// What an event is about, for filtering and for the colour a time axis marks it with.
enum class EventKind : uint8_t {
  Trip,      // a trip bit set or cleared (ground/earth fault, resistor fault, voltage, remote, CT)
  Fault,     // the relay's self-checks: calibration, ADC, EEPROM, trap, K4 "Unit Healthy"
  SetPoint,  // a set point detected or cleared
  Relay,     // relays K1-K3 and the relay status byte
  Setting,   // a configuration switch of Port A changed
  Unit,      // another unit answers on the line
  Link,      // connect, disconnect, communications lost or restored, first data
};

inline constexpr std::array<EventKind, 7> all_event_kinds = {
    EventKind::Trip,    EventKind::Fault, EventKind::SetPoint, EventKind::Relay,
    EventKind::Setting, EventKind::Unit,  EventKind::Link};

// "Trip", "Fault", "Set point", "Relay", "Setting", "Unit", "Link".
std::string_view event_kind_name(EventKind kind);

// One thing that happened, in words a technician reads in a list or a file.
struct Event {
  int64_t time_ms = 0;  // wall-clock time, milliseconds since 1970-01-01 UTC
  std::string unit;     // "DX-410", "DX-410HV", "DX-410AU", "MRX-7410"; empty before any data
  EventKind kind = EventKind::Link;
  bool alarm = false;  // a trip or fault became (or was found) present
  std::string text;

  bool operator==(const Event&) const = default;
};

}  // namespace hxt

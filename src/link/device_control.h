#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "link/com_settings.h"
#include "link/com_types.h"

namespace hxt {

// The settings that make up the device-control record and the line settings, gathered from a
// port so that both can be computed without a device.
struct DeviceSettings {
  TBaudRate baud_rate = br9600;
  int32_t custom_baud_rate = 9600;
  TDataBits data_bits = dbEight;
  TStopBits stop_bits = sbOneStopBit;
  bool discard_null = false;
  uint8_t event_char = 0;
  TComParity parity;
  TComFlowControl flow_control;
  int32_t input_size = 1024;
};

// The device-control record in its original layout; every field not set stays zero.
struct DeviceControlRecord {
  uint32_t length = 0;
  uint32_t baud_rate = 0;
  uint32_t flags = 0;
  uint16_t xon_limit = 0;
  uint16_t xoff_limit = 0;
  uint8_t byte_size = 0;
  uint8_t parity = 0;
  uint8_t stop_bits = 0;
  uint8_t xon_char = 0;
  uint8_t xoff_char = 0;
  uint8_t error_char = 0;
  uint8_t eof_char = 0;
  uint8_t event_char = 0;
};

// Levels to give the DTR and RTS lines when settings are applied.
struct ControlLineLevels {
  bool dtr = false;
  bool rts = false;
};

int32_t baud_rate_value(TBaudRate rate, int32_t custom_baud_rate);
// How long one character takes on the line at its speed and framing; zero for no known speed.
std::chrono::nanoseconds character_time(const DeviceSettings& settings);
// How long the line must stay idle before received bytes are handed on: eight character
// times at the line's speed and framing, as a UART's receive timeout, but at least 1 ms.
std::chrono::nanoseconds receive_quiet_time(const DeviceSettings& settings);
DeviceControlRecord device_control_record(const DeviceSettings& settings);

uint32_t event_mask(TComEvents events);
TComEvents events_from_mask(uint32_t mask);

// The five timeouts in the device's order, -1 given as the all-ones value.
std::array<uint32_t, 5> timeouts_record(const TComTimeouts& timeouts);

// Makes t a raw line with the given framing and flow control. Returns 0, or EINVAL for a baud
// rate the kernel's termios cannot express (t is then unchanged).
int apply_line_settings(const DeviceSettings& settings, termios& t);

ControlLineLevels control_line_levels(const TComFlowControl& flow);

}  // namespace hxt

#pragma once

#include <cstdint>
#include <string>

namespace hxt::relay_sim {

// Line speed of the relay's serial port and the time one byte takes on it (8N1: 10 bits).
inline constexpr int line_baud = 38400;
inline constexpr int64_t byte_time_ns = 1'000'000'000LL * 10 / line_baud;
inline constexpr int relay_packet_size = 24;
// A packet takes 6.25 ms on the line, so the line carries at most this many per second.
inline constexpr double line_packets_per_second = line_baud / 10.0 / relay_packet_size;

// What one status packet says, field by field, before it is laid out as bytes.
struct RelayFields {
  uint8_t gf_time_code = 0;
  uint8_t gf_setting_code = 0;
  uint8_t pulse_time_code = 0;
  int16_t ngr_cal = 0;
  uint8_t ngr_current = 0;
  uint8_t ngr_voltage = 0;
  int16_t ngr_change = 0;
  uint8_t trip_status = 0;
  uint8_t setpoint_status = 0;
  uint8_t relay_status = 0;
  uint8_t switches = 0;
  uint8_t record_head = 0;
  uint8_t net_mode = 0;
  uint8_t net_gf_time = 0;
  uint8_t net_gf_setting = 0;
  uint8_t net_pulse_time = 0;
  uint8_t net_switches = 0;
  uint8_t port_a = 0;
  uint8_t spare_port = 0;
  uint8_t port_g = 0;
  uint8_t port_h = 0;
  // Together these make the unit byte.
  int firmware_version = 0;  // 0-31
  bool model_flag = false;   // the unit names itself MRX-7410
  int unit_variant = 0;      // 0 DX-410, 1 DX-410HV, 2 DX-410AU
};

// Two's complement, high byte first.
void put_signed_be16(int16_t value, char* out);

// Firmware in bits 0-4, the model flag in bit 5, variant 1 as bit 7 and variant 2 as bit 6.
uint8_t encode_unit_byte(int firmware_version, bool model_flag, int unit_variant);

// The 24 bytes of one status packet, in line order.
std::string encode_packet(const RelayFields& fields);

}  // namespace hxt::relay_sim

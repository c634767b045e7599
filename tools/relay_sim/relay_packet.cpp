/*
 * Lays the fields of one status packet out as the 24 bytes a relay sends. Each field takes one
 * byte in a fixed position, except the two signed 16-bit values, which are written high byte
 * first, and the unit byte, which is packed from three fields.
 */
#include "relay_sim/relay_packet.h"

namespace hxt::relay_sim {

void put_signed_be16(int16_t value, char* out) {
  // Casting to unsigned keeps the two's complement bits, so -60 becomes 0xFFC4 and is written FF
  // C4.
  const auto bits = static_cast<uint16_t>(value);
  out[0] = static_cast<char>(bits >> 8);
  out[1] = static_cast<char>(bits & 0xFF);
}

uint8_t encode_unit_byte(int firmware_version, bool model_flag, int unit_variant) {
  // A firmware number above 31 keeps only its low 5 bits, and a variant other than 1 or 2 sets
  // neither bit. Example: firmware 7, flag set and variant 2 give 0x07 | 0x20 | 0x40 = 0x67.
  uint8_t byte = static_cast<uint8_t>(firmware_version & 0x1F);
  if (model_flag) byte |= 0x20;
  if (unit_variant == 1) byte |= 0x80;
  if (unit_variant == 2) byte |= 0x40;
  return byte;
}

std::string encode_packet(const RelayFields& f) {
  std::string p(relay_packet_size, '\0');
  auto put = [&p](int index, uint8_t value) { p[index] = static_cast<char>(value); };
  put(0, f.gf_time_code);
  put(1, f.gf_setting_code);
  put(2, f.pulse_time_code);
  put_signed_be16(f.ngr_cal, &p[3]);
  put(5, f.ngr_current);
  put(6, f.ngr_voltage);
  put_signed_be16(f.ngr_change, &p[7]);
  put(9, f.trip_status);
  put(10, f.setpoint_status);
  put(11, f.relay_status);
  put(12, f.switches);
  put(13, f.record_head);
  put(14, f.net_mode);
  put(15, f.net_gf_time);
  put(16, f.net_gf_setting);
  put(17, f.net_pulse_time);
  put(18, f.net_switches);
  put(19, f.port_a);
  put(20, f.spare_port);
  put(21, f.port_g);
  put(22, f.port_h);
  put(23, encode_unit_byte(f.firmware_version, f.model_flag, f.unit_variant));
  return p;
}

}  // namespace hxt::relay_sim

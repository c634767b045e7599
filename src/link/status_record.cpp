/*
 * Decodes the relay's fixed 24-byte status packet into StatusRecord fields and splits the unit
 * byte into firmware version, model flag and variant.
 */
#include "link/status_record.h"

#include <algorithm>

namespace hxt {

void ShortText::assign(std::string_view text) {
  // Text past the 32-byte buffer is cut off; no terminator is written, since view relies on len_.
  len_ = std::min(text.size(), buf_.size());
  std::copy_n(text.data(), len_, buf_.data());
}

namespace {

// Two bytes read big-endian as a signed value: 0xFF 0x38 gives 0xFF38, which is -200.
int32_t signed_be16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

}  // namespace

void decode_packet(const uint8_t* b, StatusRecord& r) {
  r.gf_time_code = b[0];
  r.gf_setting_code = b[1];
  r.pulse_time_code = b[2];
  r.ngr_cal = signed_be16(b + 3);
  r.ngr_current = b[5];
  r.ngr_voltage = b[6];
  r.ngr_change = signed_be16(b + 7);
  r.trip_status = b[9];
  r.setpoint_status = b[10];
  r.relay_status = b[11];
  r.switches = b[12];
  r.record_head = b[13];
  r.net_mode = b[14];
  r.net_gf_time = b[15];
  r.net_gf_setting = b[16];
  r.net_pulse_time = b[17];
  r.net_switches = b[18];
  r.port_a = b[19];
  r.spare_port = b[20];
  r.port_g = b[21];
  r.port_h = b[22];
  r.unit_byte = b[23];
}

UnitIdentity decode_unit_byte(int32_t unit_byte) {
  UnitIdentity id;
  id.firmware_version = unit_byte & 0x1F;
  id.model_flag = (unit_byte & 0x20) != 0;
  // Bit 7 takes precedence over bit 6: 0xC3 gives variant 1, firmware 3 and the model flag off.
  id.unit_variant = (unit_byte & 0x80) ? 1 : (unit_byte & 0x40) ? 2 : 0;
  return id;
}

}  // namespace hxt

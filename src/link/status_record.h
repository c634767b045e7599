#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace hxt {

// The relay streams its whole state as this many bytes, with no marker, length or checksum.
inline constexpr int packet_size = 24;

// A short text kept inside its owner, so that refreshing the record never allocates.
class ShortText {
 public:
  void assign(std::string_view text);
  std::string_view view() const { return {buf_.data(), len_}; }

 private:
  std::array<char, 32> buf_{};
  std::size_t len_ = 0;
};

// The eight display texts of one flag byte, bit 0 first.
using FlagTexts = std::array<std::string_view, 8>;

// The decoded status packet, one instance overwritten in place by each accepted packet.
// The texts point at constant tables (or into the record itself) and are filled by the
// display refresh, not by decoding.
struct StatusRecord {
  int32_t gf_time_code = 0;
  int32_t gf_setting_code = 0;
  int32_t pulse_time_code = 0;
  int32_t ngr_cal = 0;
  int32_t ngr_current = 0;
  int32_t ngr_voltage = 0;
  int32_t ngr_change = 0;
  int32_t trip_status = 0;
  int32_t setpoint_status = 0;
  int32_t relay_status = 0;
  int32_t switches = 0;
  int32_t record_head = 0;
  int32_t net_mode = 0;
  int32_t net_gf_time = 0;
  int32_t net_gf_setting = 0;
  int32_t net_pulse_time = 0;
  int32_t net_switches = 0;
  int32_t port_a = 0;
  int32_t spare_port = 0;
  int32_t port_g = 0;
  int32_t port_h = 0;
  int32_t unit_byte = 0;

  // Derived from unit_byte at the start of each display refresh.
  int32_t firmware_version = 0;
  bool model_flag = true;
  int32_t unit_variant = 0;

  // Display texts.
  std::string_view gf_time_text;
  std::string_view gf_setting_text;
  std::string_view pulse_time_text;
  FlagTexts trip_status_texts{};
  FlagTexts setpoint_status_texts{};
  FlagTexts port_a_texts{};
  FlagTexts port_g_texts{};
  FlagTexts port_h_texts{};
  ShortText ngr_current_a_text;
  ShortText ngr_voltage_v_text;
};

// What the unit byte (packet byte 23) says about the relay.
struct UnitIdentity {
  int32_t firmware_version = 0;  // bits 0-4
  bool model_flag = false;       // bit 5: the unit names itself MRX-7410
  int32_t unit_variant = 0;      // 1 if bit 7, else 2 if bit 6, else 0
};

// Copies one 24-byte packet into the record's packet fields; derived fields and texts stay.
void decode_packet(const uint8_t* bytes, StatusRecord& record);

UnitIdentity decode_unit_byte(int32_t unit_byte);

}  // namespace hxt

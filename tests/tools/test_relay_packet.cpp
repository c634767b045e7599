/*
 * Checks the relay simulator's packet encoding at three levels. The first is the big-endian 16-bit
 * writer; the second is the unit byte built from firmware, model flag and variant. The last is the
 * full packet, where each field is set to a distinct value so every byte position can be checked.
 */
#include "relay_sim/relay_packet.h"

#include <gtest/gtest.h>

#include <string>

namespace hxt::relay_sim {
namespace {

// Builds a byte string from integers so expected packets can be written in hex; values above 127
// wrap into char.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(PutSignedBe16, HighByteFirstInTwosComplement) {
  struct Case {
    int16_t value;
    std::string expected;
  };
  // Two's complement worked through: -200 becomes 65536 - 200 = 65336 = 0xFF38, written high byte
  // first as FF 38.
  for (const Case& c : {Case{-200, bytes({0xFF, 0x38})}, Case{100, bytes({0x00, 0x64})},
                        Case{-32768, bytes({0x80, 0x00})}, Case{32767, bytes({0x7F, 0xFF})},
                        Case{-1, bytes({0xFF, 0xFF})}, Case{0x1234, bytes({0x12, 0x34})}}) {
    std::string out(2, '\0');
    put_signed_be16(c.value, out.data());
    EXPECT_EQ(out, c.expected) << c.value;
  }
}

TEST(EncodeUnitByte, FirmwareModelFlagAndVariantBits) {
  struct Case {
    int firmware;
    bool model_flag;
    int variant;
    int expected;
  };
  // The cases show the layout. Firmware sits in the low five bits (5 gives 0x05, 31 gives 0x1F),
  // the model flag adds 0x20, variant 1 sets 0x80 and variant 2 sets 0x40. So 17, true, 2 gives
  // 0x40 + 0x20 + 0x11 = 0x71.
  for (const Case& c :
       {Case{5, false, 1, 0x85}, Case{5, true, 0, 0x25}, Case{31, false, 2, 0x5F},
        Case{0, false, 0, 0x00}, Case{31, true, 1, 0xBF}, Case{17, true, 2, 0x71}}) {
    EXPECT_EQ(encode_unit_byte(c.firmware, c.model_flag, c.variant), c.expected)
        << c.firmware << " " << c.model_flag << " " << c.variant;
  }
}

TEST(EncodePacket, EveryFieldAtItsByte) {
  RelayFields f;
  f.gf_time_code = 1;
  f.gf_setting_code = 2;
  f.pulse_time_code = 3;
  f.ngr_cal = -200;
  f.ngr_current = 0x55;
  f.ngr_voltage = 0x66;
  f.ngr_change = 300;
  f.trip_status = 0x81;
  f.setpoint_status = 0x42;
  f.relay_status = 0xA1;
  f.switches = 0xA2;
  f.record_head = 0xA3;
  f.net_mode = 0xA4;
  f.net_gf_time = 0xA5;
  f.net_gf_setting = 0xA6;
  f.net_pulse_time = 0xA7;
  f.net_switches = 0xA8;
  f.port_a = 0x3C;
  f.spare_port = 0xEE;
  f.port_g = 0x40;
  f.port_h = 0x20;
  f.firmware_version = 9;
  f.model_flag = true;
  f.unit_variant = 2;
  // Twenty-four bytes in field order. ngr_cal -200 takes two bytes (FF 38) and ngr_change 300
  // takes two more (01 2C); every other field takes one byte. The last byte is the unit byte: 0x40
  // + 0x20 + 9 = 0x69.
  EXPECT_EQ(encode_packet(f),
            bytes({0x01, 0x02, 0x03, 0xFF, 0x38, 0x55, 0x66, 0x01, 0x2C, 0x81, 0x42, 0xA1,
                   0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0x3C, 0xEE, 0x40, 0x20, 0x69}));
}

}  // namespace
}  // namespace hxt::relay_sim

/*
 * Checks how decode_packet spreads a relay packet's bytes over the StatusRecord fields, how
 * decode_unit_byte splits a unit byte into variant, model flag and firmware version, and how
 * ShortText cuts assigned text to what it holds. The packet tests build zero-filled arrays with
 * packet_of and read single fields back.
 */
#include "link/status_record.h"

#include <gtest/gtest.h>

#include <array>

namespace hxt {
namespace {

// Every byte not named stays zero; if an index is named twice, the later value wins.
std::array<uint8_t, packet_size> packet_of(std::initializer_list<std::pair<int, uint8_t>> bytes) {
  std::array<uint8_t, packet_size> p{};
  for (auto [index, value] : bytes) p[index] = value;
  return p;
}

TEST(DecodePacket, SixteenBitFieldsAreSignedBigEndian) {
  struct Case {
    uint8_t high, low;
    int32_t expected;
  };
  // Each pair is read as a signed big-endian value: 0xFF,0x38 is 0xFF38, that is 65336 - 65536 =
  // -200, and 0x80,0x00 is the lowest value, -32768.
  for (Case c : {Case{0xFF, 0x38, -200}, Case{0x00, 0x64, 100}, Case{0x80, 0x00, -32768},
                 Case{0x7F, 0xFF, 32767}, Case{0xFF, 0xFE, -2}}) {
    StatusRecord r;
    auto p = packet_of({{3, c.high}, {4, c.low}, {7, c.high}, {8, c.low}});
    decode_packet(p.data(), r);
    EXPECT_EQ(r.ngr_cal, c.expected) << int(c.high) << " " << int(c.low);
    EXPECT_EQ(r.ngr_change, c.expected) << int(c.high) << " " << int(c.low);
  }
}

TEST(DecodePacket, EveryByteLandsInItsField) {
  std::array<uint8_t, packet_size> p;
  // A distinct value in each byte, 0xE0 up to 0xF7 at index 23, makes a field read from the wrong
  // offset fail.
  for (int i = 0; i < packet_size; ++i) p[i] = static_cast<uint8_t>(0xE0 + i);
  StatusRecord r;
  decode_packet(p.data(), r);
  EXPECT_EQ(r.gf_time_code, 0xE0);
  EXPECT_EQ(r.gf_setting_code, 0xE1);
  EXPECT_EQ(r.pulse_time_code, 0xE2);
  // 0xE3E4 has its top bit set, so the expected value is the negative int16_t, not 58340.
  EXPECT_EQ(r.ngr_cal, static_cast<int16_t>(0xE3E4));
  EXPECT_EQ(r.ngr_current, 0xE5);
  EXPECT_EQ(r.ngr_voltage, 0xE6);
  EXPECT_EQ(r.ngr_change, static_cast<int16_t>(0xE7E8));
  EXPECT_EQ(r.trip_status, 0xE9);
  EXPECT_EQ(r.setpoint_status, 0xEA);
  EXPECT_EQ(r.relay_status, 0xEB);
  EXPECT_EQ(r.switches, 0xEC);
  EXPECT_EQ(r.record_head, 0xED);
  EXPECT_EQ(r.net_mode, 0xEE);
  EXPECT_EQ(r.net_gf_time, 0xEF);
  EXPECT_EQ(r.net_gf_setting, 0xF0);
  EXPECT_EQ(r.net_pulse_time, 0xF1);
  EXPECT_EQ(r.net_switches, 0xF2);
  EXPECT_EQ(r.port_a, 0xF3);
  EXPECT_EQ(r.spare_port, 0xF4);
  EXPECT_EQ(r.port_g, 0xF5);
  EXPECT_EQ(r.port_h, 0xF6);
  EXPECT_EQ(r.unit_byte, 0xF7);
}

TEST(DecodePacket, LeavesDerivedFieldsForTheDisplayRefresh) {
  StatusRecord r;
  r.unit_variant = 2;
  r.firmware_version = 9;
  // A unit byte is present, yet unit_variant and firmware_version must keep the values set before
  // the call.
  auto p = packet_of({{23, 0x85}});
  decode_packet(p.data(), r);
  EXPECT_EQ(r.unit_variant, 2);
  EXPECT_EQ(r.firmware_version, 9);
}

TEST(DecodeUnitByte, Bit7WinsOverBit6) {
  struct Case {
    int32_t byte;
    int32_t variant;
    bool model_flag;
    int32_t version;
  };
  // Bit 7 gives variant 1 and, when it is clear, bit 6 gives variant 2; bit 5 is the model flag
  // and the low five bits are the version. So 0xC5 gives variant 1 and version 5, and 0x5F gives
  // variant 2 and version 31.
  for (Case c : {Case{0xC5, 1, false, 5}, Case{0x25, 0, true, 5}, Case{0x5F, 2, false, 31},
                 Case{0x00, 0, false, 0}, Case{0xFF, 1, true, 31}, Case{0x80, 1, false, 0}}) {
    UnitIdentity id = decode_unit_byte(c.byte);
    EXPECT_EQ(id.unit_variant, c.variant) << c.byte;
    EXPECT_EQ(id.model_flag, c.model_flag) << c.byte;
    EXPECT_EQ(id.firmware_version, c.version) << c.byte;
  }
}

TEST(ShortText, KeepsWhatFitsAndNoMore) {
  ShortText t;
  t.assign("12.00");
  EXPECT_EQ(t.view(), "12.00");
  t.assign(std::string(40, 'x'));
  // 40 characters go in and only the first 32 are kept.
  EXPECT_EQ(t.view().size(), 32u);
  t.assign("");
  EXPECT_EQ(t.view(), "");
}

}  // namespace
}  // namespace hxt

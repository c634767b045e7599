/*
 * Tests the functions that turn DeviceSettings into device-level forms: a fixed 28-byte control
 * record with packed flag bits, a bit mask for the event set, a five-value timeouts record,
 * termios line settings and DTR/RTS levels. It also tests receive_quiet_time, the time of eight
 * characters on the line. All of these are pure functions of their inputs, so no device is opened.
 * dirty_termios fills every field with ones so that only bits set on purpose pass the checks.
 */
#include "link/device_control.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace hxt {
namespace {

// The settings of the program's port.
DeviceSettings relay_port() {
  DeviceSettings s;
  s.baud_rate = br38400;
  s.flow_control.SetControlDTR(dtrEnable);
  s.flow_control.SetControlRTS(rtsEnable);
  // The input size goes through TComBuffer to get the same odd-size rounding the port applies.
  TComBuffer buffer;
  buffer.SetInputSize(48);
  s.input_size = buffer.InputSize();
  return s;
}

TEST(DeviceControlRecord, OfTheRelayPort) {
  const DeviceControlRecord r = device_control_record(relay_port());
  EXPECT_EQ(r.length, 28u);
  EXPECT_EQ(r.baud_rate, 38400u);
  // 0x1011 is the base bit 0x0001, plus 0x0010 for dtrEnable, plus 0x1000 for rtsEnable; the flag
  // cases below show DTR control in bits 4-5 and RTS control in bits 12-13.
  EXPECT_EQ(r.flags, 0x1011u);
  // An input size of 48 gives 12 for both limits.
  EXPECT_EQ(r.xon_limit, 12);
  EXPECT_EQ(r.xoff_limit, 12);
  EXPECT_EQ(r.byte_size, 8);
  EXPECT_EQ(r.parity, 0);
  EXPECT_EQ(r.stop_bits, 0);
  // 17 and 19 are the ASCII XON and XOFF characters, the same values that end up in VSTART and
  // VSTOP.
  EXPECT_EQ(r.xon_char, 17);
  EXPECT_EQ(r.xoff_char, 19);
  EXPECT_EQ(r.error_char, 0);
  EXPECT_EQ(r.eof_char, 0);
  EXPECT_EQ(r.event_char, 0);
}

TEST(DeviceControlRecord, InputSize49GivesLimitsOf12) {
  DeviceSettings s;
  TComBuffer buffer;
  buffer.SetInputSize(49);
  // 49 is stored as 48, so the limits match the relay port's 12.
  s.input_size = buffer.InputSize();
  EXPECT_EQ(device_control_record(s).xon_limit, 12);
  EXPECT_EQ(device_control_record(s).xoff_limit, 12);
}

// Bit 0x0001 is set in every case, and each setting adds its own bits; parity replace adds nothing
// alone but adds 0x0400 together with a parity check.
TEST(DeviceControlRecord, EachSettingSetsItsFlagBits) {
  struct Case {
    const char* what;
    void (*change)(DeviceSettings&);
    uint32_t flags;
  };
  const Case cases[] = {
      {"parity check", [](DeviceSettings& s) { s.parity.SetCheck(true); }, 0x0003},
      {"replace without check", [](DeviceSettings& s) { s.parity.SetReplace(true); }, 0x0001},
      {"check and replace",
       [](DeviceSettings& s) {
         s.parity.SetCheck(true);
         s.parity.SetReplace(true);
       },
       0x0403},
      {"CTS flow", [](DeviceSettings& s) { s.flow_control.SetOutCTSFlow(true); }, 0x0005},
      {"DSR flow", [](DeviceSettings& s) { s.flow_control.SetOutDSRFlow(true); }, 0x0009},
      {"DTR handshake", [](DeviceSettings& s) { s.flow_control.SetControlDTR(dtrHandshake); },
       0x0021},
      {"DSR sensitivity", [](DeviceSettings& s) { s.flow_control.SetDSRSensitivity(true); },
       0x0041},
      {"continue on XOFF", [](DeviceSettings& s) { s.flow_control.SetTxContinueOnXoff(true); },
       0x0081},
      {"XON/XOFF out", [](DeviceSettings& s) { s.flow_control.SetXonXoffOut(true); }, 0x0101},
      {"XON/XOFF in", [](DeviceSettings& s) { s.flow_control.SetXonXoffIn(true); }, 0x0201},
      {"discard null", [](DeviceSettings& s) { s.discard_null = true; }, 0x0801},
      {"RTS handshake", [](DeviceSettings& s) { s.flow_control.SetControlRTS(rtsHandshake); },
       0x2001},
      {"RTS toggle", [](DeviceSettings& s) { s.flow_control.SetControlRTS(rtsToggle); }, 0x3001},
  };
  for (const Case& c : cases) {
    DeviceSettings s;
    c.change(s);
    EXPECT_EQ(device_control_record(s).flags, c.flags) << c.what;
  }
}

TEST(DeviceControlRecord, ErrorCharOnlyWhenCheckedAndReplaced) {
  DeviceSettings s;
  s.parity.SetReplaceChar('?');
  s.parity.SetReplace(true);
  // A replacement character only reaches the record when parity is both checked and replaced.
  EXPECT_EQ(device_control_record(s).error_char, 0);
  s.parity.SetCheck(true);
  EXPECT_EQ(device_control_record(s).error_char, '?');
}

TEST(DeviceControlRecord, FramingAndRateCodes) {
  DeviceSettings s;
  s.baud_rate = brCustom;
  s.custom_baud_rate = 31250;
  s.data_bits = dbFive;
  s.parity.SetBits(prSpace);
  s.stop_bits = sbTwoStopBits;
  s.event_char = '\n';
  const DeviceControlRecord r = device_control_record(s);
  EXPECT_EQ(r.baud_rate, 31250u);
  EXPECT_EQ(r.byte_size, 5);
  // Space parity is code 4, and two stop bits are code 2.
  EXPECT_EQ(r.parity, 4);
  EXPECT_EQ(r.stop_bits, 2);
  EXPECT_EQ(r.event_char, '\n');
  // For a named rate the custom value, 1 here, is ignored.
  EXPECT_EQ(baud_rate_value(br256000, 1), 256000);
  EXPECT_EQ(baud_rate_value(br110, 1), 110);
}

// At 38400 8N1 a character is 1+8+1 = 10 bits, so 8 characters take 80/38400 s = 2'083'333 ns,
// truncated; at 115200 that is 0.69 ms, which is raised to 1 ms.
TEST(ReceiveQuietTime, IsEightCharacterTimesAndAtLeastOneMillisecond) {
  struct Case {
    TBaudRate rate;
    TDataBits data_bits;
    TParityBits parity;
    TStopBits stop_bits;
    int64_t nanoseconds;
  };
  const Case cases[] = {
      {br38400, dbEight, prNone, sbOneStopBit, 2'083'333},   // the relay's line: 10 bits
      {br9600, dbSeven, prEven, sbTwoStopBits, 9'166'666},   // 11 bits a character
      {br1200, dbFive, prNone, sbOne5StopBits, 53'333'333},  // 1.5 stop bits take two
      {br115200, dbEight, prNone, sbOneStopBit, 1'000'000},  // 0.69 ms, raised
      {brCustom, dbEight, prNone, sbOneStopBit, 1'000'000},  // a custom rate of 0
  };
  for (const Case& c : cases) {
    DeviceSettings s;
    s.baud_rate = c.rate;
    // The custom rate of 0 only matters for the brCustom case, where the floor of 1 ms applies.
    s.custom_baud_rate = 0;
    s.data_bits = c.data_bits;
    s.parity.SetBits(c.parity);
    s.stop_bits = c.stop_bits;
    EXPECT_EQ(receive_quiet_time(s).count(), c.nanoseconds) << "rate " << c.rate;
  }
}

// Bit 0x0200 belongs to no event, so all ten events make 0x05FF and reading 0x0200 back gives no
// events.
TEST(EventMask, AllTenEventsGive0x05FF) {
  EXPECT_EQ(event_mask(all_com_events), 0x05FFu);
  EXPECT_EQ(event_mask({}), 0u);
  EXPECT_EQ(event_mask({evRxChar}), 0x0001u);
  EXPECT_EQ(event_mask({evTxEmpty, evRxFlag}), 0x0006u);
  EXPECT_EQ(event_mask({evError, evRing, evRx80Full}), 0x0580u);
  EXPECT_EQ(events_from_mask(0x05FF), all_com_events);
  EXPECT_EQ(events_from_mask(0x0200), TComEvents{});
  EXPECT_EQ(events_from_mask(0x0028), (TComEvents{evCTS, evRLSD}));
}

TEST(TimeoutsRecord, MinusOneIsAllOnes) {
  const auto r = timeouts_record(TComTimeouts{});
  // The order is read interval, read multiplier, read constant, write multiplier and write
  // constant; the default -1 appears as 0xFFFFFFFF.
  EXPECT_EQ(r, (std::array<uint32_t, 5>{0xFFFFFFFFu, 0, 0, 100, 1000}));
}

// Every bit starts set, so any flag the function does not clear or set on purpose shows up.
termios dirty_termios() {
  termios t;
  std::memset(&t, 0xFF, sizeof t);
  return t;
}

TEST(LineSettings, OfTheRelayPortAreRaw8N1WithoutHandshake) {
  termios t = dirty_termios();
  ASSERT_EQ(apply_line_settings(relay_port(), t), 0);
  EXPECT_EQ(cfgetospeed(&t), B38400);
  EXPECT_EQ(cfgetispeed(&t), B38400);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(t.c_cc[VSTART], 17);
  EXPECT_EQ(t.c_cc[VSTOP], 19);
}

TEST(LineSettings, FramingAndFlowControlAreSetExplicitly) {
  struct Case {
    const char* what;
    void (*change)(DeviceSettings&);
    tcflag_t cflag_mask, cflag;
    tcflag_t iflag_mask, iflag;
  };
  const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
  const tcflag_t input = IXON | IXOFF | IXANY | INPCK;
  const Case cases[] = {
      {"7 data bits", [](DeviceSettings& s) { s.data_bits = dbSeven; }, framing, CS7, input, 0},
      {"odd", [](DeviceSettings& s) { s.parity.SetBits(prOdd); }, framing, CS8 | PARENB | PARODD,
       input, 0},
      {"even, checked",
       [](DeviceSettings& s) {
         s.parity.SetBits(prEven);
         s.parity.SetCheck(true);
       },
       framing, CS8 | PARENB, input, INPCK},
      {"mark", [](DeviceSettings& s) { s.parity.SetBits(prMark); }, framing,
       CS8 | PARENB | CMSPAR | PARODD, input, 0},
      {"space", [](DeviceSettings& s) { s.parity.SetBits(prSpace); }, framing,
       CS8 | PARENB | CMSPAR, input, 0},
      {"two stop bits", [](DeviceSettings& s) { s.stop_bits = sbTwoStopBits; }, framing,
       CS8 | CSTOPB, input, 0},
      {"hardware flow", [](DeviceSettings& s) { s.flow_control.SetFlowControl(fcHardware); },
       framing, CS8 | CRTSCTS, input, 0},
      {"software flow", [](DeviceSettings& s) { s.flow_control.SetFlowControl(fcSoftware); },
       framing, CS8, input, IXON | IXOFF},
      {"XON/XOFF out only", [](DeviceSettings& s) { s.flow_control.SetXonXoffOut(true); }, framing,
       CS8, input, IXON},
  };
  for (const Case& c : cases) {
    DeviceSettings s;
    c.change(s);
    termios t = dirty_termios();
    ASSERT_EQ(apply_line_settings(s, t), 0) << c.what;
    EXPECT_EQ(t.c_cflag & c.cflag_mask, c.cflag) << c.what;
    EXPECT_EQ(t.c_iflag & c.iflag_mask, c.iflag) << c.what;
  }
}

TEST(LineSettings, ARateTheKernelLacksIsRefusedAndChangesNothing) {
  for (TBaudRate rate : {br14400, br56000, br128000, br256000}) {
    DeviceSettings s;
    s.baud_rate = rate;
    termios t = dirty_termios();
    // A rate with no kernel speed constant returns EINVAL before anything is written, so t still
    // matches a fresh all-ones copy.
    EXPECT_EQ(apply_line_settings(s, t), EINVAL) << rate;
    const termios untouched = dirty_termios();
    EXPECT_EQ(std::memcmp(&t, &untouched, sizeof t), 0) << rate;
  }
  DeviceSettings custom;
  custom.baud_rate = brCustom;
  custom.custom_baud_rate = 230400;
  termios t{};
  // A custom rate that matches a kernel speed, such as 230400, is accepted.
  EXPECT_EQ(apply_line_settings(custom, t), 0);
  EXPECT_EQ(cfgetospeed(&t), B230400);
}

TEST(ControlLineLevels, DtrAndRtsFollowTheirControlSettings) {
  struct Case {
    TDTRFlowControl dtr;
    TRTSFlowControl rts;
    bool dtr_up, rts_up;
  };
  // Enable and handshake raise the line, while disable and toggle leave it low.
  for (Case c :
       {Case{dtrDisable, rtsDisable, false, false}, Case{dtrEnable, rtsEnable, true, true},
        Case{dtrHandshake, rtsHandshake, true, true}, Case{dtrDisable, rtsToggle, false, false}}) {
    TComFlowControl flow;
    flow.SetControlDTR(c.dtr);
    flow.SetControlRTS(c.rts);
    EXPECT_EQ(control_line_levels(flow).dtr, c.dtr_up) << c.dtr;
    EXPECT_EQ(control_line_levels(flow).rts, c.rts_up) << c.rts;
  }
}

}  // namespace
}  // namespace hxt

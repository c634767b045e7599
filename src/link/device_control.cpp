/*
 * Turns a port's DeviceSettings into what the device needs without opening it: the fixed-layout
 * control record, event masks, the timeouts array, termios line settings and the DTR/RTS levels.
 * Each rate goes through baud_rate_value, and apply_line_settings then looks that number up in the
 * speeds table, so an enum rate missing there fails at that point.
 */
#include "link/device_control.h"

#include <algorithm>
#include <cerrno>

namespace hxt {
namespace {

// Indexed by TBaudRate's position; entry 0 gives a zero rate, which makes the character times zero
// and has no termios speed.
constexpr std::array<int32_t, 16> rate_values = {0,     110,    300,    600,   1200,  2400,
                                                 4800,  9600,   14400,  19200, 38400, 56000,
                                                 57600, 115200, 128000, 256000};

struct SpeedEntry {
  int32_t rate;
  speed_t speed;
};

constexpr SpeedEntry speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speed_of(int32_t rate, speed_t& speed) {
  for (const SpeedEntry& e : speeds) {
    if (e.rate == rate) {
      speed = e.speed;
      return true;
    }
  }
  return false;
}

// Device event bits in TComEvent order.
constexpr std::array<uint32_t, 10> event_bits = {0x0001, 0x0004, 0x0002, 0x0100, 0x0040,
                                                 0x0008, 0x0010, 0x0080, 0x0020, 0x0400};

constexpr tcflag_t data_bits_flags[] = {CS5, CS6, CS7, CS8};

tcflag_t parity_flags(TParityBits bits) {
  switch (bits) {
    case prOdd:
      return PARENB | PARODD;
    case prEven:
      return PARENB;
    case prMark:
      return PARENB | CMSPAR | PARODD;
    case prSpace:
      return PARENB | CMSPAR;
    case prNone:
      break;
  }
  return 0;
}

}  // namespace

int32_t baud_rate_value(TBaudRate rate, int32_t custom_baud_rate) {
  return rate == brCustom ? custom_baud_rate : rate_values[rate];
}

namespace {

// The time of `characters` characters at the line's speed and framing; zero without a speed.
std::chrono::nanoseconds characters_time(const DeviceSettings& s, int64_t characters) {
  const int64_t rate = baud_rate_value(s.baud_rate, s.custom_baud_rate);
  if (rate <= 0) return std::chrono::nanoseconds::zero();
  // Start bit, data bits, parity bit, stop bits (one and a half counted as two).
  const int64_t bits = 1 + (5 + s.data_bits) + (s.parity.Bits() != prNone ? 1 : 0) +
                       (s.stop_bits == sbOneStopBit ? 1 : 2);
  // Example: 9600 baud with eight data bits, no parity and one stop bit makes 10 bits, so one
  // character is 10 * 1e9 / 9600 = 1 041 666 ns.
  return std::chrono::nanoseconds{characters * bits * 1'000'000'000 / rate};
}

}  // namespace

std::chrono::nanoseconds character_time(const DeviceSettings& s) {
  return characters_time(s, 1);
}

std::chrono::nanoseconds receive_quiet_time(const DeviceSettings& s) {
  constexpr std::chrono::nanoseconds floor = std::chrono::milliseconds(1);
  // At 9600 baud 8N1 eight characters take about 8.33 ms; at 115200 they take 694 444 ns, so the 1
  // ms floor applies.
  return std::max(characters_time(s, 8), floor);
}

DeviceControlRecord device_control_record(const DeviceSettings& s) {
  const TComFlowControl& flow = s.flow_control;
  // Replacement only counts while parity is checked; it sets both a flag bit and error_char.
  const bool replace = s.parity.Check() && s.parity.Replace();
  DeviceControlRecord r;
  r.length = 28;
  r.baud_rate = static_cast<uint32_t>(baud_rate_value(s.baud_rate, s.custom_baud_rate));
  r.flags = 0x0001;
  if (s.parity.Check()) r.flags |= 0x0002;
  if (flow.OutCTSFlow()) r.flags |= 0x0004;
  if (flow.OutDSRFlow()) r.flags |= 0x0008;
  // The DTR and RTS modes go in as their enum values, from bit 4 and from bit 12.
  r.flags |= static_cast<uint32_t>(flow.ControlDTR()) << 4;
  if (flow.DSRSensitivity()) r.flags |= 0x0040;
  if (flow.TxContinueOnXoff()) r.flags |= 0x0080;
  if (flow.XonXoffOut()) r.flags |= 0x0100;
  if (flow.XonXoffIn()) r.flags |= 0x0200;
  if (replace) r.flags |= 0x0400;
  if (s.discard_null) r.flags |= 0x0800;
  r.flags |= static_cast<uint32_t>(flow.ControlRTS()) << 12;
  // Both limits are a quarter of the input size: 1024 gives 256.
  r.xon_limit = static_cast<uint16_t>(s.input_size / 4);
  r.xoff_limit = r.xon_limit;
  r.byte_size = static_cast<uint8_t>(5 + s.data_bits);
  r.parity = static_cast<uint8_t>(s.parity.Bits());
  r.stop_bits = static_cast<uint8_t>(s.stop_bits);
  r.xon_char = flow.XonChar();
  r.xoff_char = flow.XoffChar();
  if (replace) r.error_char = s.parity.ReplaceChar();
  r.event_char = s.event_char;
  return r;
}

uint32_t event_mask(TComEvents events) {
  uint32_t mask = 0;
  for (int e = evRxChar; e <= evRx80Full; ++e) {
    // Each event's bit is read from event_bits at the event's position, so both share one order.
    if (events.contains(static_cast<TComEvent>(e))) mask |= event_bits[e];
  }
  return mask;
}

TComEvents events_from_mask(uint32_t mask) {
  TComEvents events;
  for (int e = evRxChar; e <= evRx80Full; ++e) {
    if (mask & event_bits[e]) events.include(static_cast<TComEvent>(e));
  }
  return events;
}

std::array<uint32_t, 5> timeouts_record(const TComTimeouts& t) {
  return {static_cast<uint32_t>(t.ReadInterval()), static_cast<uint32_t>(t.ReadTotalMultiplier()),
          static_cast<uint32_t>(t.ReadTotalConstant()),
          static_cast<uint32_t>(t.WriteTotalMultiplier()),
          static_cast<uint32_t>(t.WriteTotalConstant())};
}

int apply_line_settings(const DeviceSettings& s, termios& t) {
  speed_t speed;
  // Checked before touching t, so an unsupported rate leaves t as it was.
  if (!speed_of(baud_rate_value(s.baud_rate, s.custom_baud_rate), speed)) return EINVAL;
  const TComFlowControl& flow = s.flow_control;

  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);

  // Framing and flow bits from earlier settings are cleared before being set again; HUPCL stays
  // off so closing the device does not drop the modem lines.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CLOCAL | CREAD | data_bits_flags[s.data_bits] | parity_flags(s.parity.Bits());
  if (s.stop_bits != sbOneStopBit) t.c_cflag |= CSTOPB;
  // Hardware flow control covers both directions at once, so either CTS output flow or RTS
  // handshake turns it on.
  if (flow.OutCTSFlow() || flow.ControlRTS() == rtsHandshake) t.c_cflag |= CRTSCTS;

  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  if (flow.XonXoffOut()) t.c_iflag |= IXON;
  if (flow.XonXoffIn()) t.c_iflag |= IXOFF;
  // Input parity checking only when a parity bit exists to check.
  if (s.parity.Check() && s.parity.Bits() != prNone) t.c_iflag |= INPCK;

  t.c_cc[VSTART] = flow.XonChar();
  t.c_cc[VSTOP] = flow.XoffChar();
  // A read returns once at least one byte is there, with no inter-byte timer.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return 0;
}

ControlLineLevels control_line_levels(const TComFlowControl& flow) {
  // DTR is raised in every mode but dtrDisable; RTS only for enable and handshake.
  return {flow.ControlDTR() != dtrDisable,
          flow.ControlRTS() == rtsEnable || flow.ControlRTS() == rtsHandshake};
}

}  // namespace hxt

/*
 * Turns a decoded status packet into a one-line JSON state message, and builds the smaller JSON
 * event message. prepare_record must fill the record first: it decodes the packet, copies the unit
 * byte's identity into the record and converts the values. build_state_message then reads those
 * fields along with the raw packet bytes. It walks two tables: value_keys for single-valued rows,
 * each with a caption looked up in the details page rows, and flag_groups for the five eight-bit
 * registers, each bit with its caption and text. Every appender writes into one caller-owned
 * string.
 */
#include "publish/state_message.h"

#include <array>
#include <charconv>
#include <ctime>

#include "display/page_rows.h"
#include "display/value_tables.h"

namespace hxt {
namespace {

// Shown in place of the amperes and volts texts when their CT or voltage is not selected.
constexpr std::string_view not_configured = "Not Configured";

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // The unsigned copy keeps bytes at 0x80 and above from comparing as negative, which would send
    // them into the control-byte branch.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      // High nibble then low nibble; 0x1B gives '1' then 'b'.
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Uses to_chars, which needs no locale and no allocation. 24 chars hold the 20 of the most
// negative int64 with room to spare.
void append_int(std::string& out, int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// Left-pads with zeros up to width digits; wider numbers are written whole. Example: 7 with width
// 2 gives "07", and 2024 with width 4 stays "2024".
void append_padded(std::string& out, int value, int width) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // n starts at the digit count, so width minus that many zeros are added.
  for (auto n = end - buffer; n < width; ++n) out += '0';
  out.append(buffer, end);
}

// The record field behind a row with a number for its value; other rows hold texts.
const int32_t* number_of(const StatusRecord& r, RowSource source) {
  // The null return lets build_state_message add a "value" member only for numeric rows.
  switch (source) {
    case RowSource::NgrCal:
      return &r.ngr_cal;
    case RowSource::NgrCurrent:
      return &r.ngr_current;
    case RowSource::NgrVoltage:
      return &r.ngr_voltage;
    case RowSource::NgrChange:
      return &r.ngr_change;
    case RowSource::RelayStatus:
      return &r.relay_status;
    case RowSource::Switches:
      return &r.switches;
    case RowSource::RecordHead:
      return &r.record_head;
    case RowSource::NetMode:
      return &r.net_mode;
    case RowSource::NetGfTime:
      return &r.net_gf_time;
    case RowSource::NetGfSetting:
      return &r.net_gf_setting;
    case RowSource::NetPulseTime:
      return &r.net_pulse_time;
    case RowSource::NetSwitches:
      return &r.net_switches;
    default:
      return nullptr;
  }
}

// The message's key of each value row: stable across unit variants, unlike the captions.
struct ValueKey {
  RowSource source;
  std::string_view key;
};
// Entry order is the member order of the message's "values" object. Five rows are texts (the three
// time and setting texts, plus the amperes and volts); the other twelve also carry a numeric value
// through number_of.
constexpr std::array<ValueKey, 17> value_keys{{
    {RowSource::GfTimeText, "gf_trip_time"},
    {RowSource::GfSettingText, "gf_trip_level"},
    {RowSource::PulseTimeText, "pulse_period"},
    {RowSource::NgrCal, "calibration"},
    {RowSource::NgrCurrent, "ngr_current_percent"},
    {RowSource::NgrVoltage, "ngr_voltage_percent"},
    {RowSource::NgrChange, "resistance_change"},
    {RowSource::RelayStatus, "relay_status"},
    {RowSource::NgrCurrentAmperes, "ngr_current_amperes"},
    {RowSource::NgrVoltageVolts, "ngr_voltage_volts"},
    {RowSource::Switches, "switches"},
    {RowSource::RecordHead, "record_head"},
    {RowSource::NetMode, "net_mode"},
    {RowSource::NetGfTime, "net_gf_time"},
    {RowSource::NetGfSetting, "net_gf_setting"},
    {RowSource::NetPulseTime, "net_pulse_time"},
    {RowSource::NetSwitches, "net_switches"},
}};

// Describes one eight-bit register in the message: its row source for the caption lookup, its JSON
// key, and member pointers to the register's number and to its per-bit texts.
struct FlagGroup {
  RowSource source;
  std::string_view key;
  // Read through r.*value, so one loop serves all five groups.
  int32_t StatusRecord::*value;
  FlagTexts StatusRecord::*texts;
};
// Each group is written after "values" as its own top-level member, in this order.
constexpr std::array<FlagGroup, 5> flag_groups{{
    {RowSource::TripStatusBit, "trip_status", &StatusRecord::trip_status,
     &StatusRecord::trip_status_texts},
    {RowSource::SetpointStatusBit, "setpoint_status", &StatusRecord::setpoint_status,
     &StatusRecord::setpoint_status_texts},
    {RowSource::PortABit, "port_a", &StatusRecord::port_a, &StatusRecord::port_a_texts},
    {RowSource::PortGBit, "port_g", &StatusRecord::port_g, &StatusRecord::port_g_texts},
    {RowSource::PortHBit, "port_h", &StatusRecord::port_h, &StatusRecord::port_h_texts},
}};

// Linear search of the details page rows for the first row with this source and bit. It returns
// null when none matches, which the callers turn into an empty caption. Value rows are looked up
// with bit 0.
const PageRow* details_row(RowSource source, int bit) {
  for (const PageRow& row : details_rows()) {
    if (row.source == source && row.bit == bit) return &row;
  }
  return nullptr;
}

// Writes the value of the "text" member. Text rows give their record text, and the amperes and
// volts give theirs only when configured. Numeric rows give their number in quotes, so "text" is a
// JSON string in every case.
void append_value_text(std::string& out, const StatusRecord& r, RowSource source,
                       const StateTexts& texts) {
  switch (source) {
    case RowSource::GfTimeText:
      append_escaped(out, r.gf_time_text);
      return;
    case RowSource::GfSettingText:
      append_escaped(out, r.gf_setting_text);
      return;
    case RowSource::PulseTimeText:
      append_escaped(out, r.pulse_time_text);
      return;
    case RowSource::NgrCurrentAmperes:
      append_escaped(out, texts.ct_selected ? r.ngr_current_a_text.view() : not_configured);
      return;
    case RowSource::NgrVoltageVolts:
      append_escaped(out, texts.voltage_selected ? r.ngr_voltage_v_text.view() : not_configured);
      return;
    default:
      // Example: an ngr_current of 42 gives "42" here and, for the same row, an unquoted 42 in
      // "value".
      out += '"';
      append_int(out, *number_of(r, source));
      out += '"';
  }
}

}  // namespace

// Splits the time point into whole seconds and milliseconds. localtime_r then breaks the seconds
// down in the local time zone and supplies the offset east of UTC through tm_gmtoff.
MessageTime local_message_time(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Division truncates toward zero, so times before the epoch give a negative remainder.
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  int millisecond = static_cast<int>(ms % 1000);
  // Borrows a second for a negative remainder. Example: -1500 ms gives -1 s and -500 ms, which
  // becomes -2 s and 500 ms.
  if (millisecond < 0) {
    millisecond += 1000;
    --seconds;
  }
  std::tm tm{};
  localtime_r(&seconds, &tm);
  MessageTime t;
  // tm counts years from 1900 and months from 0.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = millisecond;
  // tm_gmtoff is in seconds; 19800 gives 330 minutes.
  t.utc_offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
  return t;
}

void append_iso_time(std::string& out, const MessageTime& t) {
  append_padded(out, t.year, 4);
  out += '-';
  append_padded(out, t.month, 2);
  out += '-';
  append_padded(out, t.day, 2);
  out += 'T';
  append_padded(out, t.hour, 2);
  out += ':';
  append_padded(out, t.minute, 2);
  out += ':';
  append_padded(out, t.second, 2);
  out += '.';
  append_padded(out, t.millisecond, 3);
  // The sign is written separately and the magnitude is split into hours and minutes: -330 minutes
  // gives "-05:30".
  const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
  out += t.utc_offset_minutes < 0 ? '-' : '+';
  append_padded(out, offset / 60, 2);
  out += ':';
  append_padded(out, offset % 60, 2);
}

// The model flag wins over the variant. When unit_name gives no name for the variant, a fixed
// default name is used.
std::string_view unit_text(const StatusRecord& record) {
  if (record.model_flag) return "MRX-7410";
  return unit_name(record.unit_variant, false).value_or("DX-410");
}

// decode_unit_byte needs unit_byte, which decode_packet fills, so the packet decode comes first.
// convert_record runs last, once the identity fields are in the record.
void prepare_record(std::span<const uint8_t, packet_size> packet, StatusRecord& record,
                    const WorkingSettings& settings) {
  decode_packet(packet.data(), record);
  const UnitIdentity unit = decode_unit_byte(record.unit_byte);
  record.firmware_version = unit.firmware_version;
  record.model_flag = unit.model_flag;
  record.unit_variant = unit.unit_variant;
  convert_record(record, settings);
}

// Members are written in a fixed order: time, unit, firmware, the packet as lowercase hex, count,
// the values object, then the five flag groups.
void build_state_message(std::string& out, const StatusRecord& r,
                         std::span<const uint8_t, packet_size> packet, int32_t count,
                         const StateTexts& texts, const MessageTime& time) {
  static constexpr char hex[] = "0123456789abcdef";
  out.clear();
  out += "{\"time\":\"";
  append_iso_time(out, time);
  out += "\",\"unit\":";
  append_escaped(out, texts.unit);
  out += ",\"firmware\":";
  append_int(out, r.firmware_version);
  out += ",\"packet\":\"";
  // Two hex digits per byte, high nibble first; a packet byte 0xA5 gives "a5".
  for (const uint8_t byte : packet) {
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
  }
  out += "\",\"count\":";
  append_int(out, count);

  out += ",\"values\":{";
  bool first = true;
  for (const ValueKey& v : value_keys) {
    if (!first) out += ',';
    first = false;
    append_escaped(out, v.key);
    out += ":{\"caption\":";
    // Value rows carry their caption at bit 0. A row missing from the details page gives an empty
    // caption string, not null.
    const PageRow* row = details_row(v.source, 0);
    append_escaped(out, row ? caption_for_variant(*row, r.unit_variant) : std::string_view{});
    out += ",\"text\":";
    append_value_text(out, r, v.source, texts);
    // Only numeric rows get "value", as a bare JSON number next to the quoted text.
    if (const int32_t* number = number_of(r, v.source)) {
      out += ",\"value\":";
      append_int(out, *number);
    }
    out += '}';
  }
  out += '}';

  // Each group starts with a comma because the values object precedes it.
  for (const FlagGroup& g : flag_groups) {
    out += ',';
    append_escaped(out, g.key);
    out += ":{\"value\":";
    append_int(out, r.*g.value);
    out += ",\"bits\":[";
    // All eight bits are written whatever the register holds, each with its caption and text.
    for (int bit = 0; bit < 8; ++bit) {
      if (bit > 0) out += ',';
      out += "{\"bit\":";
      append_int(out, bit);
      out += ",\"caption\":";
      const PageRow* row = details_row(g.source, bit);
      append_escaped(out, row ? caption_for_variant(*row, r.unit_variant) : std::string_view{});
      out += ",\"text\":";
      append_escaped(out, (r.*g.texts)[static_cast<std::size_t>(bit)]);
      out += '}';
    }
    out += "]}";
  }
  out += '}';
}

// Shares the time and unit members with the state message, then adds kind and text. Unlike the
// state message, its unit may be null.
void build_event_message(std::string& out, const MessageTime& time, std::string_view unit,
                         std::string_view kind, std::string_view text) {
  out.clear();
  out += "{\"time\":\"";
  append_iso_time(out, time);
  out += "\",\"unit\":";
  if (unit.empty()) {
    out += "null";
  } else {
    append_escaped(out, unit);
  }
  out += ",\"kind\":";
  append_escaped(out, kind);
  out += ",\"text\":";
  append_escaped(out, text);
  out += '}';
}

}  // namespace hxt

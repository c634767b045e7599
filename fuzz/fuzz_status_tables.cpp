// The decoder and every text and table function, over values taken from the input:
//   0-23  a status packet
//   24    unit variant: bits 0-2 pick 0, 1, 2, -1, 3, INT32_MIN, INT32_MAX or the unit byte's;
//         bit 3 model_flag; bit 4 the record's fields are replaced by the int32s at 34-61
//   25 ct_series, 26 ef_connection, 27 ct_secondary, 32 voltage index (each signed)
//   28-31 ct_primary
//   33    which status-bar text numbers to use (bit 0 arbitrary vs from the tables)
//   34-61 seven int32 fields for bit 4 (codes, currents, voltages, port bytes)
//   then int32s for the table functions, and the rest as text for a ShortText.
// Checked: decoding is lossless and in range; every text is non-empty printable ASCII that fits
// a ShortText; the metered texts are printf's "%.2f" of the same value; every table answer is
// in its documented set; status-bar texts are exact, or a cut-off prefix, never longer.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "display/value_tables.h"
#include "fuzz_input.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace {

using namespace hxt;
using hxt::fuzz::check;

// The limit every text check uses. It must match what a ShortText holds, because the cut-off and
// prefix checks below compare against exactly this count.
constexpr std::size_t short_text_capacity = 32;

// Only space through tilde pass. A byte above 0x7E fails whether char is signed (it is then
// negative) or unsigned.
bool printable(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void check_text(std::string_view text, const char* what) {
  check(!text.empty() && text.size() <= short_text_capacity && printable(text), what);
}

// Builds the reference string from snprintf's own count of written characters, so comparisons see
// exactly printf's output for the same format and arguments.
std::string printf_text(const char* format, auto... args) {
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, static_cast<std::size_t>(n));
}

// For example, a raw current of 50 in series 0 gives 50 * 0.05, which must read "2.50".
void check_two_decimals(std::string_view text, double value, const char* what) {
  check(text == printf_text("%.2f", value), what);
}

// Rebuilds the packet from the decoded record and compares it byte by byte. Each one-byte field
// must come from its own offset, and the two 16-bit fields must come big-endian from 3-4 and 7-8.
// For example, ngr_cal -2 must come from 0xFF then 0xFE.
void check_decoding(const uint8_t* packet, const StatusRecord& r) {
  std::array<int32_t, packet_size> bytes{};
  const std::array<int32_t, 20> one_byte = {
      r.gf_time_code, r.gf_setting_code, r.pulse_time_code, r.ngr_current,    r.ngr_voltage,
      r.trip_status,  r.setpoint_status, r.relay_status,    r.switches,       r.record_head,
      r.net_mode,     r.net_gf_time,     r.net_gf_setting,  r.net_pulse_time, r.net_switches,
      r.port_a,       r.spare_port,      r.port_g,          r.port_h,         r.unit_byte};
  for (int32_t v : one_byte) check(v >= 0 && v <= 255, "a byte field outside 0-255");
  // The two 16-bit fields must decode as signed values, so the range is that of int16.
  check(r.ngr_cal >= -32768 && r.ngr_cal <= 32767, "ngr_cal outside 16 bits");
  check(r.ngr_change >= -32768 && r.ngr_change <= 32767, "ngr_change outside 16 bits");
  // Offsets 3, 4, 7 and 8 are missing because they hold the two 16-bit fields.
  const std::array<int, 20> at = {0,  1,  2,  5,  6,  9,  10, 11, 12, 13,
                                  14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (std::size_t i = 0; i < at.size(); ++i) bytes[at[i]] = one_byte[i];
  bytes[3] = (r.ngr_cal >> 8) & 0xFF;
  bytes[4] = r.ngr_cal & 0xFF;
  bytes[7] = (r.ngr_change >> 8) & 0xFF;
  bytes[8] = r.ngr_change & 0xFF;
  for (int i = 0; i < packet_size; ++i) check(bytes[i] == packet[i], "decoding lost a byte");
}

// Called with the decoded unit byte and also with an arbitrary int32, so the decoder must mask
// rather than assume 0-255. Bit 7 wins over bit 6: 0xC0 gives variant 1, 0x40 gives 2, and neither
// gives 0.
void check_unit_byte(int32_t unit_byte) {
  const UnitIdentity id = decode_unit_byte(unit_byte);
  check(id.firmware_version == (unit_byte & 0x1F), "firmware version is not bits 0-4");
  check(id.model_flag == ((unit_byte & 0x20) != 0), "model flag is not bit 5");
  const int32_t variant = (unit_byte & 0x80) ? 1 : (unit_byte & 0x40) ? 2 : 0;
  check(id.unit_variant == variant, "unit variant does not follow bits 6-7");
}

bool in_list(const VoltageList& list, int32_t volts) {
  for (int32_t v : list) {
    if (v == volts) return true;
  }
  return false;
}

// A code in 0-10 must give a real text, and any other code must give "Error". The voltage text
// scales the raw reading by 0.01 times the voltage setting times the resistor multiplier.
void check_record_texts(const StatusRecord& r, const WorkingSettings& s, const VoltageScale& scale,
                        std::string_view current_before) {
  const auto code_ok = [](std::string_view text, int32_t code) {
    return (code >= 0 && code <= 10) == (text != "Error");
  };
  check_text(r.gf_time_text, "gf_time_text");
  check_text(r.gf_setting_text, "gf_setting_text");
  check_text(r.pulse_time_text, "pulse_time_text");
  check(code_ok(r.gf_time_text, r.gf_time_code), "gf time code and Error disagree");
  check(code_ok(r.gf_setting_text, r.gf_setting_code), "gf setting code and Error disagree");
  check(code_ok(r.pulse_time_text, r.pulse_time_code), "pulse time code and Error disagree");
  for (const FlagTexts* texts : {&r.trip_status_texts, &r.setpoint_status_texts, &r.port_a_texts,
                                 &r.port_g_texts, &r.port_h_texts}) {
    for (std::string_view t : *texts) check_text(t, "flag text");
  }

  check(in_list(voltage_list(r.unit_variant), scale.voltage_setting), "voltage not in the list");
  check(scale.voltage_setting == voltage_setting(r.unit_variant, s.voltage), "voltage setting");
  check(scale.resistor_multiplier == resistor_multiplier(r.unit_variant, r.port_a), "multiplier");

  const double current = r.ngr_current;
  // Series 0, 1 and 3 use fixed amps-per-count factors. Series 2 scales by the CT factor and 1% of
  // the primary rating.
  switch (s.ct_series) {
    case 0:
      check_two_decimals(r.ngr_current_a_text.view(), current * 0.05, "current, series 0");
      break;
    case 1:
      check_two_decimals(r.ngr_current_a_text.view(), current * 0.30, "current, series 1");
      break;
    case 2:
      check_two_decimals(r.ngr_current_a_text.view(),
                         ct_factor(s.ef_connection, s.ct_secondary) * current * 0.01 * s.ct_primary,
                         "current, series 2");
      break;
    case 3:
      check_two_decimals(r.ngr_current_a_text.view(), current * 2.00, "current, series 3");
      break;
    default:
      // Any other series must leave the text untouched, which is why the caller plants "before"
      // first.
      check(r.ngr_current_a_text.view() == current_before, "current text changed");
  }
  check_two_decimals(r.ngr_voltage_v_text.view(),
                     r.ngr_voltage * 0.01 * (scale.voltage_setting * scale.resistor_multiplier),
                     "voltage text");
}

// Each bit's text must follow its own bit: the record and its complement differ in every text.
void check_flag_bits(StatusRecord r, const WorkingSettings& s) {
  // The record arrives by value, so converting it and its complement here leaves the caller's
  // record alone.
  convert_record(r, s);
  StatusRecord inverted = r;
  inverted.trip_status = ~r.trip_status;
  inverted.setpoint_status = ~r.setpoint_status;
  inverted.port_a = ~r.port_a;
  inverted.port_g = ~r.port_g;
  inverted.port_h = ~r.port_h;
  convert_record(inverted, s);
  for (int bit = 0; bit < 8; ++bit) {
    check(r.trip_status_texts[bit] != inverted.trip_status_texts[bit], "trip bit text");
    check(r.setpoint_status_texts[bit] != inverted.setpoint_status_texts[bit], "setpoint text");
    check(r.port_g_texts[bit] != inverted.port_g_texts[bit], "port G text");
    check(r.port_h_texts[bit] != inverted.port_h_texts[bit], "port H text");
    // Bit 2 of port A also selects the resistor, which does not change its text's meaning.
    check(r.port_a_texts[bit] != inverted.port_a_texts[bit], "port A text");
  }
}

// Drives every table function with the given values, which may be far outside their ranges. An
// index outside the list must fall back to the first entry: -1 and voltage_list_size both give
// list[0].
void check_tables(int32_t variant, bool model_flag, int32_t series, int32_t connection,
                  int32_t secondary, int32_t primary, int32_t index) {
  const VoltageList& list = voltage_list(variant);
  const VoltageListTexts& texts = voltage_list_texts(variant);
  for (int i = 0; i < voltage_list_size; ++i) {
    check(texts[i] == std::to_string(list[i]), "voltage list text and volts disagree");
  }
  const bool index_ok = index >= 0 && index < voltage_list_size;
  check(voltage_setting(variant, index) == list[index_ok ? index : 0], "voltage index");

  const int32_t multiplier = resistor_multiplier(variant, index);
  check(multiplier == 1 || multiplier == 2 || multiplier == 5, "resistor multiplier");

  const bool series_ok = series >= 0 && series <= 3;
  const std::string_view name = ct_name(series, model_flag);
  // A CT name is offered exactly when the series is 0-3, except series 3 without the model flag.
  check(name.empty() == (!series_ok || (series == 3 && !model_flag)), "ct name offered");
  if (!name.empty()) check_text(name, "ct name");

  const auto full_scale = ct_full_scale(series, connection, secondary, primary);
  check(full_scale.has_value() == series_ok, "full scale for a series outside 0-3");
  if (full_scale) check(std::isfinite(*full_scale), "full scale not finite");

  const double factor = ct_factor(connection, secondary);
  const bool factor_ok = factor == 0.0 || factor == 1.0 || factor == 0.2 || factor == 5.0 ||
                         factor == 0.25 || factor == 0.05;
  check(factor_ok, "ct factor outside the table");
  // The factor is 0.0 exactly for a connection outside 0-2 or a secondary outside 0-1. Every
  // combination inside those ranges must give one of the five other values.
  check(
      (factor == 0.0) == !(connection >= 0 && connection <= 2 && secondary >= 0 && secondary <= 1),
      "ct factor for a combination outside the table");

  // Only refusals are checked: a refusal is allowed just for variant 2 with series 2, or series 3
  // without the model flag.
  if (!ct_choice_allowed(variant, model_flag, series)) {
    check((variant == 2 && series == 2) || (series == 3 && !model_flag), "ct choice refused");
  }

  check(ct_connection_text(connection).starts_with("CT Connection: "), "ct connection text");
  check(ct_secondary_text(secondary).starts_with("CT Secondary: "), "ct secondary text");

  const auto unit = unit_name(variant, model_flag);
  // With the model flag only variant 0 has a name; without it, variants 0-2 do.
  const bool named = model_flag ? variant == 0 : variant >= 0 && variant <= 2;
  check(unit.has_value() == named, "unit name given");
  if (unit) check_text(*unit, "unit name");
}

// With exact set, the Vn text must be whole. Otherwise an over-long text must be cut to exactly
// short_text_capacity characters of the full one. For example, both values at INT32_MIN give a
// 42-character text, which must keep its first 32.
void check_status_texts(int32_t a, int32_t b, bool exact) {
  // Each ShortText is kept while its view is read.
  const ShortText vn_text = vn_trip_level_text(a, b);
  const std::string vn = printf_text("Vn Trip Level: %d x %d V", a, b);
  if (exact || vn.size() <= short_text_capacity) {
    check(vn_text.view() == vn, "Vn trip level text");
  } else {
    check(vn_text.view().size() == short_text_capacity && vn.starts_with(vn_text.view()),
          "Vn trip level text cut wrongly");
  }
  const ShortText firmware = firmware_version_text(a);
  check(firmware.view() == printf_text("Firmware Version: %d", a), "firmware version text");
  const ShortText count = packet_count_text(a);
  // The magnitude is taken as long long so INT32_MIN does not overflow. For example, -5 must read
  // "Packets: -0000005".
  check(count.view() == printf_text("Packets: %s%07lld", a < 0 ? "-" : "",
                                    std::llabs(static_cast<long long>(a))),
        "packet count text");
  const ShortText primary = ct_primary_text(b);
  check(primary.view() == printf_text("CT Primary: %dA", b), "ct primary text");
}

// The low three bits pick a fixed variant, including out-of-range and extreme ones; 7 takes the
// one decoded from the unit byte.
int32_t pick_variant(uint8_t selector, int32_t from_unit_byte) {
  constexpr std::array<int32_t, 7> fixed = {
      0, 1, 2, -1, 3, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  const int i = selector & 7;
  return i < 7 ? fixed[i] : from_unit_byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  hxt::fuzz::FuzzInput in(data, size);
  // Zero-filled, and a short input also reads as zeros, so every input yields a whole packet.
  std::array<uint8_t, packet_size> packet{};
  for (uint8_t& b : packet) b = in.byte();

  StatusRecord record;
  decode_packet(packet.data(), record);
  check_decoding(packet.data(), record);
  check_unit_byte(record.unit_byte);
  // Kept for its firmware version, which feeds the status texts below.
  const UnitIdentity id = decode_unit_byte(record.unit_byte);

  const uint8_t selector = in.byte();
  record.unit_variant = pick_variant(selector, id.unit_variant);
  record.model_flag = (selector & 0x08) != 0;
  WorkingSettings settings;
  // Signed casts let negative series, connections, secondaries and voltage indices reach the
  // tables.
  settings.ct_series = static_cast<int8_t>(in.byte());
  settings.ef_connection = static_cast<int8_t>(in.byte());
  settings.ct_secondary = static_cast<int8_t>(in.byte());
  settings.ct_primary = in.int32();
  settings.voltage = static_cast<int8_t>(in.byte());
  const bool arbitrary_status = in.flag();
  // Bit 4 swaps in full int32s so that codes outside 0-10 and out-of-byte values reach
  // convert_record. The decoding checks above have already run.
  if (selector & 0x10) {
    record.gf_time_code = in.int32();
    record.gf_setting_code = in.int32();
    record.pulse_time_code = in.int32();
    record.ngr_current = in.int32();
    record.ngr_voltage = in.int32();
    record.port_a = in.int32();
    record.trip_status = in.int32();
  }

  // A sentinel that lets check_record_texts prove an unknown series leaves the current text as it
  // was.
  record.ngr_current_a_text.assign("before");
  const VoltageScale scale = convert_record(record, settings);
  check_record_texts(record, settings, scale, "before");
  check_flag_bits(record, settings);

  const int32_t any1 = in.int32();
  const int32_t any2 = in.int32();
  check_unit_byte(any1);
  check_tables(record.unit_variant, record.model_flag, settings.ct_series, settings.ef_connection,
               settings.ct_secondary, settings.ct_primary, settings.voltage);
  // Feeds the same two arbitrary int32s into every argument slot, so every table sees extreme
  // values at once.
  check_tables(any1, record.model_flag, any2, any1, any2, any1, any2);
  if (arbitrary_status) {
    check_status_texts(any1, any2, false);
  } else {
    // The real voltage setting and multiplier must produce a whole, uncut Vn text. The firmware
    // version and the CT primary may be any values.
    check_status_texts(scale.voltage_setting, scale.resistor_multiplier, true);
    check_status_texts(id.firmware_version, settings.ct_primary, false);
  }

  // The rest of the input may hold any bytes, including NUL. Assigning must keep exactly its first
  // short_text_capacity characters, or all of it when shorter.
  const std::string_view text = in.rest();
  ShortText short_text;
  short_text.assign(text);
  check(short_text.view() == text.substr(0, short_text_capacity), "ShortText keeps a prefix");
  return 0;
}

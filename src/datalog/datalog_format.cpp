/*
 * Builds datalog text with tab-separated columns and CR LF line ends: the dated file name, a
 * header block whose captions depend on the unit variant and the selected groups, and one line per
 * status record. The header and line functions test the same WorkingSettings flags in the same
 * order, so each caption sits above its value; changing one without the other shifts every later
 * column.
 */
#include "datalog/datalog_format.h"

#include <array>
#include <charconv>

namespace hxt {

namespace {

constexpr std::string_view crlf = "\r\n";

// Rows by unit variant: 0 DX-410 or MRX-7410, 1 DX-410HV, 2 DX-410AU.
constexpr std::array<std::array<std::string_view, 8>, 3> main_headers{{
    {"GF Time (s)", "GF Setting (%)", "Pulse Time (s)", "NGR Cal (ohms)", "NGR Current (%)",
     "NGR Voltage (%)", "NGR Change (ohms)", "Relay Status (int)"},
    {"GF Time (s)", "GF Setting (%)", "RESERVED", "NGR Cal (ohms)", "NGR Current (%)",
     "NGR Voltage (%)", "NGR Change (ohms)", "Relay Status (int)"},
    {"EF Time (s)", "EF Setting", "RESERVED", "NER Cal (ohms)", "NER Current (%)",
     "NER Voltage (%)", "NER Change (ohms)", "Relay Status (int)"},
}};

// Seven network captions per variant, in the order append_datalog_line writes the network values;
// the sixth is reserved for variants 1 and 2.
constexpr std::array<std::array<std::string_view, 7>, 3> network_headers{{
    {"Switches (int)", "RecordHead", "Net Mode", "Net GF Time", "Net GF Setting", "Net Pulse Time",
     "Net Switches"},
    {"Switches (int)", "RecordHead", "Net Mode", "Net GF Time", "Net GF Setting", "RESERVED",
     "Net Switches"},
    {"Switches (int)", "RecordHead", "Net Mode", "Net EF Time", "Net EF Setting", "RESERVED",
     "Net Switches"},
}};

// A variant the tables do not know (a hand-edited model_type) is logged as the base model.
std::size_t variant_row(int32_t unit_variant) {
  // Only 1 and 2 pick their own rows; 0, 3 or -1 all give row 0.
  return unit_variant == 1 || unit_variant == 2 ? static_cast<std::size_t>(unit_variant) : 0;
}

void append_decimal(std::string& out, int32_t value) {
  // Twelve chars hold any int32_t in decimal: -2147483648 needs eleven.
  std::array<char, 12> buf;
  auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  out.append(buf.data(), result.ptr);
}

// "%02d": at least two digits, zero-padded.
void append_two_digits(std::string& out, int value) {
  // Only 0-9 get the pad: 7 becomes "07", 12 stays "12", and -3 is written "-3" without padding.
  if (value >= 0 && value < 10) out += '0';
  append_decimal(out, value);
}

void text_column(std::string& out, std::string_view text) {
  out += '\t';
  out += text;
}

void decimal_column(std::string& out, int32_t value) {
  out += '\t';
  append_decimal(out, value);
}

void hex_column(std::string& out, int32_t value) {
  static constexpr std::string_view digits = "0123456789ABCDEF";
  out += '\t';
  // Exactly two hex digits come from the low byte; higher bits are dropped, so 0x1A5 is written as
  // A5.
  out += digits[(value >> 4) & 0xF];
  out += digits[value & 0xF];
}

}  // namespace

void format_datalog_file_name(std::string& out, std::string_view base_name, int month, int day) {
  // Clearing first lets the caller reuse one buffer; base "log", month 8, day 25 gives
  // "log_0825.txt".
  out.clear();
  out += base_name;
  out += '_';
  append_two_digits(out, month);
  append_two_digits(out, day);
  out += ".txt";
}

void append_datalog_header(std::string& out, const WorkingSettings& settings, int32_t unit_variant,
                           std::string_view model_text, std::string_view firmware_text) {
  const std::size_t row = variant_row(unit_variant);
  // The leading CR LF leaves an empty line between data already in the file and a header appended
  // after it.
  out += crlf;
  out += "Data File for ";
  out += model_text;
  out += ", ";
  out += firmware_text;
  out += crlf;
  out += "Time";
  if (settings.save_main) {
    for (std::string_view header : main_headers[row]) text_column(out, header);
  }
  if (settings.save_network) {
    for (std::string_view header : network_headers[row]) text_column(out, header);
  }
  if (settings.save_tripstat) text_column(out, "Trip Status (hex)");
  if (settings.save_setpointstat) text_column(out, "SetPoint Status (hex)");
  if (settings.save_portA) text_column(out, "Port A (hex)");
  if (settings.save_portG) text_column(out, "Port G (hex)");
  if (settings.save_portH) text_column(out, "Port H (hex)");
  out += crlf;
}

void append_datalog_line(std::string& out, const WorkingSettings& settings,
                         const StatusRecord& record, const LocalDateTime& time) {
  // The DX-410HV and DX-410AU have no pulse time; their reserved columns hold fixed values.
  const bool base_model = variant_row(record.unit_variant) == 0;
  // The time is written as HH:MM:SS, each part padded to two digits.
  append_two_digits(out, time.hour);
  out += ':';
  append_two_digits(out, time.minute);
  out += ':';
  append_two_digits(out, time.second);
  if (settings.save_main) {
    text_column(out, record.gf_time_text);
    text_column(out, record.gf_setting_text);
    // Variants 1 and 2 get "00" here and 0 in the network pulse column whatever the record holds,
    // so every variant writes the same number of columns.
    text_column(out, base_model ? record.pulse_time_text : std::string_view("00"));
    decimal_column(out, record.ngr_cal);
    decimal_column(out, record.ngr_current);
    decimal_column(out, record.ngr_voltage);
    decimal_column(out, record.ngr_change);
    decimal_column(out, record.relay_status);
  }
  if (settings.save_network) {
    decimal_column(out, record.switches);
    decimal_column(out, record.record_head);
    decimal_column(out, record.net_mode);
    decimal_column(out, record.net_gf_time);
    decimal_column(out, record.net_gf_setting);
    decimal_column(out, base_model ? record.net_pulse_time : 0);
    decimal_column(out, record.net_switches);
  }
  // The status and port groups are two hex digits each, matching their "(hex)" captions.
  if (settings.save_tripstat) hex_column(out, record.trip_status);
  if (settings.save_setpointstat) hex_column(out, record.setpoint_status);
  if (settings.save_portA) hex_column(out, record.port_a);
  if (settings.save_portG) hex_column(out, record.port_g);
  if (settings.save_portH) hex_column(out, record.port_h);
  out += crlf;
}

}  // namespace hxt

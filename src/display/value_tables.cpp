/*
 * Turns the coded fields of a StatusRecord into display texts and works out the numbers that
 * depend on the unit variant and CT settings. convert_record picks tables by unit_variant and
 * settings.ct_series, writes the texts back into the record and returns the VoltageScale it used
 * for the voltage text. Code tables map codes 0 to 10 to text, with "Error" outside that range;
 * flag tables give a set and a clear text for each bit 0 to 7. The other functions answer single
 * lookups about CT choices, voltage lists and unit names, and short status texts are built on the
 * stack with TextBuilder and to_chars.
 */
#include "display/value_tables.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

namespace hxt {

namespace {

// Codes run 0 to 10, one entry each.
constexpr int table_size = 11;
using CodeTable = std::array<std::string_view, table_size>;

// Shown for a code outside its table and when a number cannot be formatted.
constexpr std::string_view error_text = "Error";

// Indexed by code; the AU variant uses the second table instead.
constexpr CodeTable gf_time_dx = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.7",
                                  "1.0", "2.0", "3.0", "5.0", "10.0"};
constexpr CodeTable gf_time_au = {"0.10", "0.12", "0.14", "0.16", "0.18", "0.20",
                                  "0.25", "0.30", "0.35", "0.40", "0.50"};

constexpr CodeTable gf_setting_percent = {"2",  "4",  "6",  "8",  "10", "15",
                                          "20", "40", "60", "80", "100"};
// Used for the AU variant, milliamp steps for CT series 0 and amp steps for any other series.
constexpr CodeTable gf_setting_au_milliamps = {
    "125 mA", "250 mA", "300 mA", "400 mA", "500 mA", "750 mA", "1 A", "2 A", "3 A", "4 A", "5 A"};
constexpr CodeTable gf_setting_au_amps = {"0.75 A", "1.5 A",  "1.8 A",  "2.4 A",  "3.0 A", "4.5 A",
                                          "6.0 A",  "12.0 A", "18.0 A", "24.0 A", "30.0 A"};

constexpr CodeTable pulse_time = {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0",
                                  "2.2", "2.4", "2.6", "2.8", "3.0"};

struct BitTexts {
  std::string_view set;
  std::string_view clear;
};
using FlagTable = std::array<BitTexts, 8>;

// Bits with no meaning show their raw value, "1" or "0".
constexpr BitTexts unassigned = {"1", "0"};

constexpr FlagTable trip_status_table = {{
    {"Trip", "No Trip"},
    {"Trip", "No Trip"},
    {"Error", "OK"},
    {"Error", "OK"},
    {"Trip", "No Trip"},
    {"Error", "OK"},
    {"Internal Fault", "OK"},
    {"Trip", "No Trip"},
}};

constexpr FlagTable setpoint_status_table = {{
    {"Detected", "None"},
    {"Detected", "None"},
    unassigned,
    unassigned,
    {"Detected", "None"},
    unassigned,
    {"Detected", "None"},
    {"Trip", "No Trip"},
}};

constexpr FlagTable port_a_table = {{
    {"Latching", "Non Latching"},
    {"Latching", "Non Latching"},
    {"20 K", "100 K"},
    {"50 Hz", "60 Hz"},
    {"Fail Safe", "Non Fail Safe"},
    {"Trip", "Pulsing"},
    unassigned,
    unassigned,
}};

// The DX-410HV senses through a 200 K resistor where the others use 20 K.
constexpr FlagTable port_a_hv_table = [] {
  // Copies the base table at compile time and changes only bit 2's set text; its clear text stays
  // "100 K".
  FlagTable t = port_a_table;
  t[2].set = "200 K";
  return t;
}();

constexpr FlagTable port_g_table = {{
    {"Negative", "Positive"},
    {"On", "Off"},
    {"On", "Off"},
    {"On", "Off"},
    {"Open", "Closed"},
    {"Open", "Closed"},
    {"Off", "On"},
    unassigned,
}};

constexpr FlagTable port_h_table = {{
    unassigned,
    {"On", "Off"},
    {"On", "Off"},
    {"On", "Off"},
    unassigned,
    {"Healthy", "Fault"},
    unassigned,
    unassigned,
}};

// The lists are kept as the dialog shows them; the volts are parsed from the same text at
// compile time so the two can never disagree.
constexpr VoltageListTexts voltage_texts_a = {"20",  "60",  "100",  "130",  "170", "200",
                                              "340", "800", "1200", "1700", "2000"};
constexpr VoltageListTexts voltage_texts_b = {"100",  "300",  "500",  "650",  "850",  "1000",
                                              "1700", "4000", "6000", "8500", "10000"};

// Digits only: "1700" gives ((1*10+7)*10+0)*10+0 = 1700.
constexpr int32_t parse_volts(std::string_view text) {
  int32_t volts = 0;
  for (char c : text) volts = volts * 10 + (c - '0');
  return volts;
}

constexpr VoltageList parse_list(const VoltageListTexts& texts) {
  VoltageList volts{};
  for (int i = 0; i < voltage_list_size; ++i) volts[i] = parse_volts(texts[i]);
  return volts;
}

// Both lists are constant expressions, so they are fixed at compile time.
constexpr VoltageList voltages_a = parse_list(voltage_texts_a);
constexpr VoltageList voltages_b = parse_list(voltage_texts_b);

constexpr bool is_hv(int32_t unit_variant) {
  return unit_variant == 1;
}
constexpr bool is_au(int32_t unit_variant) {
  return unit_variant == 2;
}

// Codes arrive as bytes but the record holds them signed; anything but 0-10 is out of table.
std::string_view code_text(const CodeTable& table, int32_t code) {
  // The unsigned cast turns a negative code into a huge index, so one comparison rejects both
  // ends: -1 becomes 4294967295, and 11 is also past the table; both give "Error".
  const auto index = static_cast<uint32_t>(code);
  return index < table.size() ? table[index] : error_text;
}

void fill_flag_texts(const FlagTable& table, int32_t bits, FlagTexts& texts) {
  for (int bit = 0; bit < 8; ++bit) {
    // Bit 0 is the lowest bit; bits above 7 are ignored. For 0x05, bits 0 and 2 take their set
    // texts and the rest their clear texts.
    texts[bit] = (bits >> bit) & 1 ? table[bit].set : table[bit].clear;
  }
}

// Printf's "%.2f" rounding (of the binary value, ties to even) without its locale or heap.
void assign_two_decimals(double value, ShortText& text) {
  // Inputs are 32-bit integers scaled by at most 50, far below the buffer's 30 digits.
  std::array<char, 40> buf;
  // Fixed with two decimals rounds the exact binary value: 1.005 is stored just below 1.005 and
  // prints "1.00".
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 2);
  text.assign(ec == std::errc{} ? std::string_view(buf.data(), end - buf.data()) : error_text);
}

// Collects a short status-bar text on the stack.
class TextBuilder {
 public:
  TextBuilder& text(std::string_view s) {
    // Text beyond the 64-byte buffer is dropped without notice.
    const auto n = std::min(s.size(), buf_.size() - len_);
    std::copy_n(s.data(), n, buf_.data() + len_);
    len_ += n;
    return *this;
  }

  // min_digits pads with leading zeros after any sign, as a "0000000" picture does.
  TextBuilder& number(int32_t value, int min_digits = 1) {
    if (value < 0) text("-");
    // Widened before abs so that INT32_MIN's magnitude, 2147483648, is representable, then stored
    // unsigned.
    const auto magnitude = static_cast<uint32_t>(std::abs(static_cast<int64_t>(value)));
    std::array<char, 16> digits;
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
    const auto count = static_cast<int>(end - digits.data());
    // number(42, 7) gives "0000042" and number(-42, 7) gives "-0000042"; numbers longer than
    // min_digits print in full.
    for (int i = count; i < min_digits; ++i) text("0");
    return text({digits.data(), static_cast<std::size_t>(count)});
  }

  ShortText done() const {
    ShortText t;
    t.assign({buf_.data(), len_});
    return t;
  }

 private:
  std::array<char, 64> buf_{};
  std::size_t len_ = 0;
};

}  // namespace

VoltageScale convert_record(StatusRecord& record, const WorkingSettings& settings) {
  const int32_t variant = record.unit_variant;

  record.gf_time_text = code_text(is_au(variant) ? gf_time_au : gf_time_dx, record.gf_time_code);
  // Non-AU units show percent; for AU, only CT series 0 uses the milliamp table.
  const CodeTable& gf_setting = !is_au(variant)           ? gf_setting_percent
                                : settings.ct_series == 0 ? gf_setting_au_milliamps
                                                          : gf_setting_au_amps;
  record.gf_setting_text = code_text(gf_setting, record.gf_setting_code);
  record.pulse_time_text = code_text(pulse_time, record.pulse_time_code);

  fill_flag_texts(trip_status_table, record.trip_status, record.trip_status_texts);
  fill_flag_texts(setpoint_status_table, record.setpoint_status, record.setpoint_status_texts);
  fill_flag_texts(is_hv(variant) ? port_a_hv_table : port_a_table, record.port_a,
                  record.port_a_texts);
  fill_flag_texts(port_g_table, record.port_g, record.port_g_texts);
  fill_flag_texts(port_h_table, record.port_h, record.port_h_texts);

  // Each series keeps its own product and order: the binary value they give decides which way
  // a last digit of 5 rounds.
  const double current = record.ngr_current;
  // Series 0 to 3 each scale the raw current; any other series leaves the amp text as it was.
  // Series 1 with ngr_current 50 gives "15.00"; series 2 with factor 1.0, current 50 and primary
  // 100 gives 50 * 0.01 * 100 = "50.00".
  switch (settings.ct_series) {
    case 0:
      assign_two_decimals(current * 0.05, record.ngr_current_a_text);
      break;
    case 1:
      assign_two_decimals(current * 0.30, record.ngr_current_a_text);
      break;
    case 2:
      assign_two_decimals(ct_factor(settings.ef_connection, settings.ct_secondary) * current *
                              0.01 * settings.ct_primary,
                          record.ngr_current_a_text);
      break;
    case 3:
      assign_two_decimals(current * 2.00, record.ngr_current_a_text);
      break;
    default:
      break;
  }

  // The voltage text is ngr_voltage * 0.01 * setting * multiplier: variant 0 with voltage index 3
  // (130) and port A bit 2 clear (multiplier 5) turns 40 into 0.4 * 650 = "260.00".
  VoltageScale scale;
  scale.voltage_setting = voltage_setting(variant, settings.voltage);
  scale.resistor_multiplier = resistor_multiplier(variant, record.port_a);
  assign_two_decimals(
      record.ngr_voltage * 0.01 * (scale.voltage_setting * scale.resistor_multiplier),
      record.ngr_voltage_v_text);
  return scale;
}

std::string_view flag_bit_text(FlagByte byte, int bit, bool set, int32_t unit_variant) {
  // A bit outside 0 to 7 yields an empty text.
  if (bit < 0 || bit > 7) return {};
  // Starts at the trip table so a byte outside the switch still reads a valid table.
  const FlagTable* table = &trip_status_table;
  switch (byte) {
    case FlagByte::TripStatus:
      table = &trip_status_table;
      break;
    case FlagByte::SetpointStatus:
      table = &setpoint_status_table;
      break;
    case FlagByte::PortA:
      table = is_hv(unit_variant) ? &port_a_hv_table : &port_a_table;
      break;
    case FlagByte::PortG:
      table = &port_g_table;
      break;
    case FlagByte::PortH:
      table = &port_h_table;
      break;
  }
  const BitTexts& texts = (*table)[static_cast<std::size_t>(bit)];
  return set ? texts.set : texts.clear;
}

bool flag_bit_alarm(FlagByte byte, int bit, bool set) {
  // Port A and G bits never count as alarms. Variant 0 is safe to pass because only Port A's texts
  // depend on the variant and it returns early. Port H bit 5 clear reads "Fault" and trip status
  // bit 6 set reads "Internal Fault"; both count.
  if (byte == FlagByte::PortA || byte == FlagByte::PortG) return false;
  const std::string_view text = flag_bit_text(byte, bit, set, 0);
  return text == "Trip" || text == "Error" || text == "Internal Fault" || text == "Fault";
}

const VoltageList& voltage_list(int32_t unit_variant) {
  return is_hv(unit_variant) ? voltages_b : voltages_a;
}

const VoltageListTexts& voltage_list_texts(int32_t unit_variant) {
  return is_hv(unit_variant) ? voltage_texts_b : voltage_texts_a;
}

int32_t voltage_setting(int32_t unit_variant, int32_t voltage_index) {
  const auto index = static_cast<uint32_t>(voltage_index);
  // An index outside the list falls back to the first entry: index 11 on a non-HV unit gives 20.
  return voltage_list(unit_variant)[index < voltage_list_size ? index : 0];
}

int32_t resistor_multiplier(int32_t unit_variant, int32_t port_a) {
  // Port A bit 2: on HV units set gives 2 and clear 1; on others set gives 1 and clear 5.
  const bool bit2 = (port_a & 0x04) != 0;
  if (is_hv(unit_variant)) return bit2 ? 2 : 1;
  return bit2 ? 1 : 5;
}

std::string_view ct_name(int32_t ct_series, bool model_flag) {
  static constexpr std::array<std::string_view, 4> dx = {"ZAVI", "KT-RG40-Q", "Other CT", ""};
  static constexpr std::array<std::string_view, 4> mrx = {"TRN-30 series", "TRN-50 series",
                                                          "Other CT", "TRN-20 series"};
  const auto index = static_cast<uint32_t>(ct_series);
  // Both arrays have four entries, so one bound check covers them; series 3 without model_flag
  // gives the empty name.
  if (index >= dx.size()) return {};
  return model_flag ? mrx[index] : dx[index];
}

std::optional<double> ct_full_scale(int32_t ct_series, int32_t ef_connection, int32_t ct_secondary,
                                    int32_t ct_primary) {
  switch (ct_series) {
    case 0:
      return 5.0;
    case 1:
      return 30.0;
    case 2:
      // Connection 1 and secondary 0 give factor 5.0, so a primary of 100 gives 500; an
      // out-of-range connection or secondary gives 0.
      return ct_factor(ef_connection, ct_secondary) * ct_primary;
    case 3:
      return 200.0;
    default:
      return std::nullopt;
  }
}

double ct_factor(int32_t ef_connection, int32_t ct_secondary) {
  // Rows are ef_connection 0 to 2 and columns ct_secondary 0 to 1; anything outside gives 0.0,
  // which zeroes series 2 currents and full scale.
  static constexpr double factors[3][2] = {{1.0, 0.2}, {5.0, 1.0}, {0.25, 0.05}};
  const auto connection = static_cast<uint32_t>(ef_connection);
  const auto secondary = static_cast<uint32_t>(ct_secondary);
  if (connection >= 3 || secondary >= 2) return 0.0;
  return factors[connection][secondary];
}

bool ct_choice_allowed(int32_t unit_variant, bool model_flag, int32_t ct_series) {
  // AU units cannot take series 2, and series 3 needs model_flag; every other choice is allowed.
  if (is_au(unit_variant) && ct_series == 2) return false;
  if (!model_flag && ct_series == 3) return false;
  return true;
}

std::string_view ct_connection_text(int32_t ef_connection) {
  switch (ef_connection) {
    case 0:
      return "CT Connection: 5A";
    case 1:
      return "CT Connection: 1A";
    default:
      // Any connection other than 0 or 1 shows this text.
      return "CT Connection: Sensitive/ZAVI";
  }
}

std::string_view ct_secondary_text(int32_t ct_secondary) {
  // Any secondary other than 0 reads as 1A.
  return ct_secondary == 0 ? "CT Secondary: 5A" : "CT Secondary: 1A";
}

std::optional<std::string_view> unit_name(int32_t unit_variant, bool model_flag) {
  // With model_flag only variant 0 has a name.
  if (model_flag) {
    if (unit_variant == 0) return "MRX-7410";
    return std::nullopt;
  }
  switch (unit_variant) {
    case 0:
      return "DX-410";
    case 1:
      return "DX-410HV";
    case 2:
      return "DX-410AU";
    default:
      return std::nullopt;
  }
}

ShortText vn_trip_level_text(int32_t voltage_setting, int32_t resistor_multiplier) {
  // Voltage setting 130 and multiplier 5 give "Vn Trip Level: 130 x 5 V".
  return TextBuilder()
      .text("Vn Trip Level: ")
      .number(voltage_setting)
      .text(" x ")
      .number(resistor_multiplier)
      .text(" V")
      .done();
}

ShortText firmware_version_text(int32_t firmware_version) {
  return TextBuilder().text("Firmware Version: ").number(firmware_version).done();
}

ShortText packet_count_text(int32_t packet_count) {
  // Zero-padded to seven digits: 42 gives "Packets: 0000042".
  return TextBuilder().text("Packets: ").number(packet_count, 7).done();
}

ShortText ct_primary_text(int32_t ct_primary) {
  return TextBuilder().text("CT Primary: ").number(ct_primary).text("A").done();
}

}  // namespace hxt

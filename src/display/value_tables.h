#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// Number of entries in each voltage list (voltage index 0-10).
inline constexpr int voltage_list_size = 11;

using VoltageList = std::array<int32_t, voltage_list_size>;
using VoltageListTexts = std::array<std::string_view, voltage_list_size>;

// The two figures behind the effective voltage trip level, returned by the conversion so the
// status bar can show "Vn Trip Level: %i x %i V" for the packet just converted.
struct VoltageScale {
  int32_t voltage_setting = 0;
  int32_t resistor_multiplier = 0;
};

// Fills every display text of the record (setting texts, the eight texts of each flag byte,
// NGR current in amperes, NGR voltage in volts) for its unit_variant, which the caller has
// already derived from the unit byte; no text depends on model_flag. A variant outside 0-2
// reads as the DX-410.
// Allocation-free: texts point at constant tables, the metered texts are written into the
// record. A ct_series outside 0-3 leaves ngr_current_a_text as it was.
VoltageScale convert_record(StatusRecord& record, const WorkingSettings& settings);

// The flag bytes whose bits the pages show as texts, one text for each state of each bit.
enum class FlagByte { TripStatus, SetpointStatus, PortA, PortG, PortH };

// The text one bit of a flag byte shows on a unit variant, set or clear; the same texts
// convert_record fills in, for callers that need one bit without converting a whole record.
// A bit outside 0-7 gives an empty text.
std::string_view flag_bit_text(FlagByte byte, int bit, bool set, int32_t unit_variant);

// True when that bit, in that state, reports a trip or a fault ("Trip", "Error",
// "Internal Fault", "Fault") in the trip status, the set-point status or Port H. Port A's "Trip"
// is the K1 function switch, not an alarm.
bool flag_bit_alarm(FlagByte byte, int bit, bool set);

// Voltage list A (variants 0 and 2) or B (variant 1); any other variant gets list A.
const VoltageList& voltage_list(int32_t unit_variant);
// The same list as the voltage dialog captions its buttons.
const VoltageListTexts& voltage_list_texts(int32_t unit_variant);
// Volts of entry voltage_index; an index outside 0-10 reads entry 0.
int32_t voltage_setting(int32_t unit_variant, int32_t voltage_index);

// 1 or 5 (variants 0 and 2, port_a bit 2 set or clear), 2 or 1 (variant 1); other variants as 0.
int32_t resistor_multiplier(int32_t unit_variant, int32_t port_a);

// "ZAVI", "KT-RG40-Q", "Other CT" (model_flag clear) or "TRN-30 series", "TRN-50 series",
// "Other CT", "TRN-20 series" (model_flag set); empty for a CT the product line does not offer
// (series 3 without model_flag) and for a series outside 0-3.
std::string_view ct_name(int32_t ct_series, bool model_flag);

// Full-scale current in amperes: 5, 30, ct_factor x ct_primary, 200; none outside 0-3.
std::optional<double> ct_full_scale(int32_t ct_series, int32_t ef_connection, int32_t ct_secondary,
                                    int32_t ct_primary);

// Scale of an "Other CT" by the relay input it is wired to and its secondary rating;
// 0.0 for any combination outside the table.
double ct_factor(int32_t ef_connection, int32_t ct_secondary);

// False for the two CT choices a unit does not offer: "Other CT" (series 2) on the DX-410AU
// and series 3 without model_flag. A series outside 0-3 is not refused here.
bool ct_choice_allowed(int32_t unit_variant, bool model_flag, int32_t ct_series);

// "CT Connection: 5A" (0), "CT Connection: 1A" (1), else "CT Connection: Sensitive/ZAVI".
std::string_view ct_connection_text(int32_t ef_connection);
// "CT Secondary: 5A" (0), else "CT Secondary: 1A".
std::string_view ct_secondary_text(int32_t ct_secondary);

// "DX-410", "DX-410HV", "DX-410AU" (model_flag clear, variants 0-2) or "MRX-7410" (model_flag
// set, variant 0); none for every other combination, whose caption stays as it is.
std::optional<std::string_view> unit_name(int32_t unit_variant, bool model_flag);

// Status-bar texts, formatted on the stack; every value the tables give fits a ShortText.
ShortText vn_trip_level_text(int32_t voltage_setting, int32_t resistor_multiplier);
ShortText firmware_version_text(int32_t firmware_version);
// "Packets: " and at least seven digits with leading zeros.
ShortText packet_count_text(int32_t packet_count);
ShortText ct_primary_text(int32_t ct_primary);

}  // namespace hxt

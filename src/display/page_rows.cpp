/*
 * Holds the fixed tables that describe every caption/value row and every bold heading of the Main
 * and Details pages, plus the lookups that read a row's variant mask and captions. The tables are
 * constexpr arrays in static storage and are handed out as spans, so the RowWidgets built from
 * them can keep pointers to their rows for the whole run. A row's column and line place it, and
 * its source and bit choose what value_text shows. Its shown_for mask and au_caption decide its
 * visibility and caption once apply_variant passes a unit variant from 0 to 2.
 */
#include "display/page_rows.h"

#include <array>

namespace hxt {
namespace {

using S = RowSource;
// These short names keep each table entry to about two lines. Narrow rows hold the short setting
// and meter values; wide ones hold the rest, among them the two asterisk rows that may read "Not
// Configured".
constexpr FieldWidth narrow = FieldWidth::Narrow;
constexpr FieldWidth wide = FieldWidth::Wide;

// name, caption, DX-410AU caption, source, bit, width, shown for, column, line
constexpr std::array<PageRow, main_row_count> main_row_table{{
    {"main_gftime", "GF Trip Time (s)", "EF Trip Time (s)", S::GfTimeText, 0, narrow, shown_always,
     0, 1},
    {"main_gfsetting", "GF Trip Level (% CT Rating)", "EF Trip Level", S::GfSettingText, 0, narrow,
     shown_always, 0, 2},
    {"main_pulsetime", "Pulse Period (s)", "", S::PulseTimeText, 0, narrow, shown_dx410, 0, 3},
    {"main_ngrcal", "Calibration Value", "", S::NgrCal, 0, narrow, shown_always, 0, 4},
    {"main_ngrcurrent", "NGR Current (% FS)", "NER Current (% FS)", S::NgrCurrent, 0, narrow,
     shown_always, 0, 7},
    {"main_ngrvoltage", "NGR Voltage (% Setting)", "NER Voltage (% Setting)", S::NgrVoltage, 0,
     narrow, shown_always, 0, 8},
    {"main_ngrchange", "Resistance Change (ohms)", "", S::NgrChange, 0, narrow, shown_always, 0, 9},
    {"main_current", "*NGR Current (A)", "*NER Current (A)", S::NgrCurrentAmperes, 0, wide,
     shown_always, 0, 10},
    {"main_voltage", "*NGR Voltage (V)", "*NER Voltage (V)", S::NgrVoltageVolts, 0, wide,
     shown_always, 0, 11},
    {"main_config0", "RF-Trip Latch", "", S::PortABit, 0, wide, shown_always, 1, 1},
    {"main_config1", "GF-Trip Latch", "EF-Trip Latch", S::PortABit, 1, wide, shown_always, 1, 2},
    {"main_config2", "Sensing Resistor", "", S::PortABit, 2, wide, shown_always, 1, 3},
    {"main_config3", "Frequency", "", S::PortABit, 3, wide, shown_always, 1, 4},
    {"main_config4", "Trip-Relay Mode", "", S::PortABit, 4, wide, shown_dx410_hv, 1, 5},
    {"main_config5", "Relay K1 Function", "", S::PortABit, 5, wide, shown_dx410, 1, 6},
    {"main_tripstat0", "Ground Fault", "Earth Fault", S::TripStatusBit, 0, wide, shown_always, 1,
     9},
    {"main_tripstat1", "Resistor Fault", "", S::TripStatusBit, 1, wide, shown_always, 1, 10},
    {"main_portH5", "K4, Unit Healthy", "", S::PortHBit, 5, wide, shown_always, 1, 11},
    {"main_S7", "CT Latch", "", S::SetpointStatusBit, 7, wide, shown_au, 1, 12},
}};

constexpr std::array<PageHeading, 4> main_heading_table{{
    {"main_setpoints_L", "Set Points", 0, 0, "", nullptr},
    {"main_metered_L", "Metered Values", 0, 6, "", nullptr},
    {"main_config_L", "Configuration Switches", 1, 0, "", nullptr},
    {"main_trip_L", "Trip Status", 1, 8, "", nullptr},
}};

constexpr std::array details_row_table{
    // Details_1_P: Main, then Meter Values.
    PageRow{"detail_gftime", "GF Trip Time (s)", "EF Trip Time (s)", S::GfTimeText, 0, narrow,
            shown_always, 0, 1},
    PageRow{"detail_gfsetting", "GF Trip Level (% CT Rating)", "EF Trip Level", S::GfSettingText, 0,
            narrow, shown_always, 0, 2},
    PageRow{"detail_pulsetime", "Pulse Period (s)", "", S::PulseTimeText, 0, narrow, shown_dx410, 0,
            3},
    PageRow{"detail_ngrcal", "Calibration Value", "", S::NgrCal, 0, narrow, shown_always, 0, 4},
    PageRow{"detail_ngrcurrent", "NGR Current (% FS)", "NER Current (% FS)", S::NgrCurrent, 0,
            narrow, shown_always, 0, 5},
    PageRow{"detail_ngrvoltage", "NGR Voltage (% Setting)", "NER Voltage (% Setting)",
            S::NgrVoltage, 0, narrow, shown_always, 0, 6},
    PageRow{"detail_ngrchange", "Resistance Change (ohms)", "", S::NgrChange, 0, narrow,
            shown_always, 0, 7},
    PageRow{"detail_relaystatus", "Relay Status", "", S::RelayStatus, 0, narrow, shown_always, 0,
            8},
    PageRow{"detail_current", "*NGR Current (A)", "*NER Current (A)", S::NgrCurrentAmperes, 0, wide,
            shown_always, 0, 11},
    PageRow{"detail_voltage", "*NGR Voltage (V)", "*NER Voltage (V)", S::NgrVoltageVolts, 0, wide,
            shown_always, 0, 12},
    // Details_2_P: Network, then Port A.
    PageRow{"detail_switches", "Switches", "", S::Switches, 0, wide, shown_always, 1, 1},
    PageRow{"detail_recordhead", "Record Head", "", S::RecordHead, 0, wide, shown_always, 1, 2},
    PageRow{"detail_netmode", "Net Mode", "", S::NetMode, 0, wide, shown_always, 1, 3},
    PageRow{"detail_netgftime", "Net GF Time", "Net EF Time", S::NetGfTime, 0, wide, shown_always,
            1, 4},
    PageRow{"detail_netgfsetting", "Net GF Setting", "Net EF Setting", S::NetGfSetting, 0, wide,
            shown_always, 1, 5},
    PageRow{"detail_netpulsetime", "Net Pulse Time", "", S::NetPulseTime, 0, wide, shown_dx410, 1,
            6},
    PageRow{"detail_netswitches", "Net Switches", "", S::NetSwitches, 0, wide, shown_always, 1, 7},
    PageRow{"PA5", "Relay K1 Function", "", S::PortABit, 5, wide, shown_dx410, 1, 11},
    PageRow{"PA4", "Trip-Relay Mode", "", S::PortABit, 4, wide, shown_dx410_hv, 1, 12},
    PageRow{"PA1", "GF-Trip Latch", "EF-Trip Latch", S::PortABit, 1, wide, shown_always, 1, 13},
    PageRow{"PA0", "RF-Trip Latch", "", S::PortABit, 0, wide, shown_always, 1, 14},
    PageRow{"PA2", "Sensing Resistor", "", S::PortABit, 2, wide, shown_always, 1, 15},
    PageRow{"PA3", "Frequency", "", S::PortABit, 3, wide, shown_always, 1, 16},
    PageRow{"PA6", "", "", S::PortABit, 6, wide, shown_never, 1, 17},
    PageRow{"PA7", "", "", S::PortABit, 7, wide, shown_never, 1, 18},
    // Details_3_P: Trip Status, then Port G.
    PageRow{"T0", "Ground Fault", "Earth Fault", S::TripStatusBit, 0, wide, shown_always, 2, 1},
    PageRow{"T1", "Resistor Fault", "", S::TripStatusBit, 1, wide, shown_always, 2, 2},
    PageRow{"T2", "Calibration", "", S::TripStatusBit, 2, wide, shown_always, 2, 3},
    PageRow{"T3", "ADC", "", S::TripStatusBit, 3, wide, shown_always, 2, 4},
    PageRow{"T4", "Voltage", "", S::TripStatusBit, 4, wide, shown_always, 2, 5},
    PageRow{"T5", "EEPROM", "", S::TripStatusBit, 5, wide, shown_always, 2, 6},
    PageRow{"T6", "Trap", "", S::TripStatusBit, 6, wide, shown_always, 2, 7},
    PageRow{"T7", "Remote Trip", "", S::TripStatusBit, 7, wide, shown_always, 2, 8},
    PageRow{"PG0", "Polarity", "", S::PortGBit, 0, wide, shown_always, 2, 11},
    PageRow{"PG1", "Diagnostic LED", "", S::PortGBit, 1, wide, shown_always, 2, 12},
    PageRow{"PG2", "Calibration LED", "", S::PortGBit, 2, wide, shown_always, 2, 13},
    PageRow{"PG3", "Flag Reset", "", S::PortGBit, 3, wide, shown_always, 2, 14},
    PageRow{"PG4", "Reset Switch", "", S::PortGBit, 4, wide, shown_always, 2, 15},
    PageRow{"PG5", "Cal Switch", "", S::PortGBit, 5, wide, shown_always, 2, 16},
    PageRow{"PG6", "Pulse Input", "", S::PortGBit, 6, wide, shown_dx410, 2, 17},
    PageRow{"PG7", "", "", S::PortGBit, 7, wide, shown_never, 2, 18},
    // Details_4_P: Set Point Status, then Port H.
    PageRow{"S0", "Ground Fault", "Earth Fault", S::SetpointStatusBit, 0, wide, shown_always, 3, 1},
    PageRow{"S1", "Resistor Fault", "", S::SetpointStatusBit, 1, wide, shown_always, 3, 2},
    PageRow{"S4", "Voltage", "", S::SetpointStatusBit, 4, wide, shown_always, 3, 3},
    PageRow{"S6", "CT Error", "", S::SetpointStatusBit, 6, wide, shown_au, 3, 4},
    PageRow{"S7", "CT Latch", "", S::SetpointStatusBit, 7, wide, shown_au, 3, 5},
    PageRow{"S5", "", "", S::SetpointStatusBit, 5, wide, shown_never, 3, 6},
    PageRow{"S2", "", "", S::SetpointStatusBit, 2, wide, shown_never, 3, 7},
    PageRow{"S3", "", "", S::SetpointStatusBit, 3, wide, shown_never, 3, 8},
    PageRow{"PH3", "K1, K1 LED", "", S::PortHBit, 3, wide, shown_always, 3, 11},
    PageRow{"PH2", "K2, GF LED", "K2, EF LED", S::PortHBit, 2, wide, shown_always, 3, 12},
    PageRow{"PH1", "K3, RF LED", "", S::PortHBit, 1, wide, shown_always, 3, 13},
    PageRow{"PH5", "K4, Unit Healthy", "", S::PortHBit, 5, wide, shown_always, 3, 14},
    PageRow{"PH0", "", "", S::PortHBit, 0, wide, shown_never, 3, 15},
    PageRow{"PH4", "", "", S::PortHBit, 4, wide, shown_never, 3, 16},
    PageRow{"PH6", "", "", S::PortHBit, 6, wide, shown_never, 3, 17},
    PageRow{"PH7", "", "", S::PortHBit, 7, wide, shown_never, 3, 18},
};

// The markers in the datalog's group order: Main, Network, Trip Status, Set Point Status,
// Port A, Port G, Port H.
constexpr std::array<PageHeading, 8> details_heading_table{{
    {"detail_main_L", "Main", 0, 0, "detail_main_I", &WorkingSettings::save_main},
    {"detail_meter_L", "Meter Values", 0, 10, "", nullptr},
    {"detail_network_L", "Network", 1, 0, "detail_network_I", &WorkingSettings::save_network},
    {"detail_portA_L", "Port A", 1, 10, "detail_portA_I", &WorkingSettings::save_portA},
    {"detail_trip_L", "Trip Status", 2, 0, "detail_trip_I", &WorkingSettings::save_tripstat},
    {"detail_portG_L", "Port G", 2, 10, "detail_portG_I", &WorkingSettings::save_portG},
    {"detail_setpoint_L", "Set Point Status", 3, 0, "detail_setpoint_I",
     &WorkingSettings::save_setpointstat},
    {"detail_portH_L", "Port H", 3, 10, "detail_portH_I", &WorkingSettings::save_portH},
}};

}  // namespace

// Every accessor hands out a view of a constexpr table in static storage, so the span and the
// addresses of its rows stay valid for the whole run; create_rows keeps such addresses in
// RowWidgets.
std::span<const PageRow> main_rows() {
  return main_row_table;
}
std::span<const PageHeading> main_headings() {
  return main_heading_table;
}
// Returns all 57 Details rows, shown_never ones included; create_rows hides those when it builds
// them.
std::span<const PageRow> details_rows() {
  return details_row_table;
}
std::span<const PageHeading> details_headings() {
  return details_heading_table;
}

// Tests the row's mask bit for the variant: 0 is DX-410 (bit 0), 1 is DX-410HV (bit 1) and 2 is
// DX-410AU (bit 2). For shown_dx410_hv, 0b011, variant 1 gives 0b011 & 0b010, which is non-zero,
// so the row is shown; variant 2 gives 0b011 & 0b100 = 0, so it is hidden.
bool shown_for_variant(const PageRow& row, int unit_variant) {
  // A variant outside 0-2 hides the row rather than shifting by a negative or too large count;
  // PageSet::apply_variant_labels returns before passing such a variant.
  if (unit_variant < 0 || unit_variant > 2) return false;
  return (row.shown_for & (1u << unit_variant)) != 0;
}

// Only variant 2 uses au_caption, and only where it is non-empty. main_gftime reads "EF Trip Time
// (s)" there and "GF Trip Time (s)" on variants 0 and 1, while main_ngrcal reads "Calibration
// Value" on all three. Any other number, out of range included, gets the start-up caption.
std::string_view caption_for_variant(const PageRow& row, int unit_variant) {
  return unit_variant == 2 && !row.au_caption.empty() ? row.au_caption : row.caption;
}

// Picks out the rows reading a current in amperes or a voltage in volts: main_current,
// main_voltage, detail_current and detail_voltage. value_text shows "Not Configured" for these
// while ct_selected or voltage_selected is false, and create_rows gives them the system-parameters
// tooltip.
bool needs_system_parameters(const PageRow& row) {
  return row.source == RowSource::NgrCurrentAmperes || row.source == RowSource::NgrVoltageVolts;
}

}  // namespace hxt

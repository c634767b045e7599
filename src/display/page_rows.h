#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/working_settings.h"

namespace hxt {

// Which unit variants show a row: bit 0 DX-410, bit 1 DX-410HV, bit 2 DX-410AU.
using VariantMask = uint8_t;
inline constexpr VariantMask shown_always = 0b111;
inline constexpr VariantMask shown_never = 0b000;
inline constexpr VariantMask shown_dx410 = 0b001;
inline constexpr VariantMask shown_dx410_hv = 0b011;
inline constexpr VariantMask shown_au = 0b100;

// The record field or display text a value field shows.
enum class RowSource {
  GfTimeText,
  GfSettingText,
  PulseTimeText,
  NgrCal,
  NgrCurrent,
  NgrVoltage,
  NgrChange,
  RelayStatus,
  NgrCurrentAmperes,  // "Not Configured" unless a CT is chosen
  NgrVoltageVolts,    // "Not Configured" unless a voltage is chosen
  Switches,
  RecordHead,
  NetMode,
  NetGfTime,
  NetGfSetting,
  NetPulseTime,
  NetSwitches,
  TripStatusBit,
  SetpointStatusBit,
  PortABit,
  PortGBit,
  PortHBit,
};

// Narrow fields hold the widest setting text, wide ones "Not Configured".
enum class FieldWidth { Narrow, Wide };

// One caption/value row of a page; the pages build, caption, fill and place their rows from
// these tables so that every row is handled by the same loop.
struct PageRow {
  std::string_view name;        // base name: name + "_L" is the caption, name + "_E" the value
  std::string_view caption;     // start-up caption, also the DX-410 and DX-410HV caption
  std::string_view au_caption;  // DX-410AU caption; empty where it is the start-up caption
  RowSource source;
  int bit;  // bit of the flag byte for the *Bit sources
  FieldWidth width;
  VariantMask shown_for;
  int column;  // column of the page, from the left
  int line;    // lines below the top of the column; the first heading stands on line 0
};

// A bold group heading; on the Details page most groups carry a datalog marker beside it.
struct PageHeading {
  std::string_view name;
  std::string_view text;
  int column;
  int line;
  std::string_view marker;                       // empty: no marker
  bool WorkingSettings::*logged_when = nullptr;  // the group flag the marker follows
};

inline constexpr std::size_t main_row_count = 19;
inline constexpr std::size_t main_column_count = 3;  // the rows fill the first two
inline constexpr std::size_t details_column_count = 4;

std::span<const PageRow> main_rows();
std::span<const PageHeading> main_headings();
std::span<const PageRow> details_rows();
std::span<const PageHeading> details_headings();

bool shown_for_variant(const PageRow& row, int unit_variant);
// The caption a row has on that variant (0-2).
std::string_view caption_for_variant(const PageRow& row, int unit_variant);
// The asterisk rows, whose values need the user's system parameters.
bool needs_system_parameters(const PageRow& row);

}  // namespace hxt

// The datalog file name, header block and data line, over every group selection and unit
// variant and over arbitrary records:
//   0     group selection, bits 0-6: Main, Network, Trip Status, Set Point Status, Port A, G, H
//   1     unit variant: bits 0-2 pick 0, 1, 2, -1, 3, INT32_MIN, INT32_MAX or the unit byte's;
//         bit 3 model_flag; bit 4 the packet's fields are replaced by int32s after the time;
//         bit 5 the date and time are taken as they are instead of being brought into range
//   2-6   month, day, hour, minute, second (signed)
//   7-30  a status packet, whose texts are made as the display refresh makes them
//   then, for bit 1.4, twenty int32 fields; the rest is the datalog base name.
// Checked: the header and the line keep what was in the buffer and end with CR LF with no
// other CR or LF inside; the header's column line and the data line hold one column for the
// time plus one per selected value, each decimal as "%i", each hex column as the field's byte
// in two upper-case digits, each text as it is; the file name is "%s_%02d%02d.txt".
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_format.h"
#include "datalog/sample_record.h"
#include "display/value_tables.h"
#include "fuzz_input.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace {

using namespace hxt;
using hxt::fuzz::check;

std::string printf_text(const char* format, auto... args) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::vector<std::string_view> columns(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

// The text after `prefix`, which must be kept; it must end in CR LF and hold `lines` lines.
std::string_view appended_lines(const std::string& out, std::string_view prefix, int lines) {
  check(std::string_view(out).starts_with(prefix), "text before the appended lines lost");
  const std::string_view added = std::string_view(out).substr(prefix.size());
  check(added.ends_with("\r\n"), "not ended with CR LF");
  int crlf = 0;
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (added[i] == '\r') {
      check(i + 1 < added.size() && added[i + 1] == '\n', "CR without LF");
      ++crlf;
      ++i;
    } else {
      check(added[i] != '\n', "LF without CR");
    }
  }
  check(crlf == lines, "wrong number of lines");
  return added;
}

struct Groups {
  bool main, network;
  int hex;  // how many of the five single-column groups
  int count() const { return 1 + (main ? 8 : 0) + (network ? 7 : 0) + hex; }
};

void check_line(const std::string& out, std::string_view prefix, const WorkingSettings& s,
                const StatusRecord& r, const LocalDateTime& t, const Groups& g) {
  std::string_view line = appended_lines(out, prefix, 1);
  line.remove_suffix(2);
  const auto cols = columns(line);
  check(static_cast<int>(cols.size()) == g.count(), "data line column count");
  check(cols[0] == printf_text("%02d:%02d:%02d", t.hour, t.minute, t.second), "time column");
  const bool base = r.unit_variant != 1 && r.unit_variant != 2;
  std::size_t c = 1;
  const auto decimal = [&](int32_t v) { check(cols[c++] == std::to_string(v), "decimal column"); };
  const auto text = [&](std::string_view v) { check(cols[c++] == v, "text column"); };
  if (s.save_main) {
    text(r.gf_time_text);
    text(r.gf_setting_text);
    text(base ? r.pulse_time_text : "00");
    for (int32_t v : {r.ngr_cal, r.ngr_current, r.ngr_voltage, r.ngr_change, r.relay_status}) {
      decimal(v);
    }
  }
  if (s.save_network) {
    for (int32_t v : {r.switches, r.record_head, r.net_mode, r.net_gf_time, r.net_gf_setting,
                      base ? r.net_pulse_time : 0, r.net_switches}) {
      decimal(v);
    }
  }
  const std::array<std::pair<bool, int32_t>, 5> hex = {{{s.save_tripstat, r.trip_status},
                                                        {s.save_setpointstat, r.setpoint_status},
                                                        {s.save_portA, r.port_a},
                                                        {s.save_portG, r.port_g},
                                                        {s.save_portH, r.port_h}}};
  for (const auto& [selected, value] : hex) {
    if (selected) check(cols[c++] == printf_text("%02X", value & 0xFF), "hex column");
  }
}

void check_header(const std::string& out, std::string_view prefix, std::string_view model,
                  std::string_view firmware, const Groups& g) {
  std::string_view added = appended_lines(out, prefix, 3);
  check(added.starts_with("\r\n"), "header block does not begin with an empty line");
  added.remove_prefix(2);
  const std::string title = "Data File for " + std::string(model) + ", " + std::string(firmware);
  check(added.starts_with(title + "\r\n"), "header title line");
  added.remove_prefix(title.size() + 2);
  added.remove_suffix(2);
  const auto cols = columns(added);
  check(static_cast<int>(cols.size()) == g.count(), "header column count");
  check(cols[0] == "Time", "first header column");
  for (std::string_view col : cols) check(!col.empty(), "empty header column");
}

int32_t pick_variant(uint8_t selector, int32_t from_unit_byte) {
  constexpr std::array<int32_t, 7> fixed = {
      0, 1, 2, -1, 3, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  const int i = selector & 7;
  return i < 7 ? fixed[i] : from_unit_byte;
}

int in_range(int value, int low, int high) {
  const int span = high - low + 1;
  return low + ((value % span) + span) % span;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  hxt::fuzz::FuzzInput in(data, size);
  const uint8_t selection = in.byte();
  const uint8_t selector = in.byte();
  WorkingSettings s = hxt::test::settings_with_groups(selection & 0x7F);
  const Groups groups{s.save_main, s.save_network, __builtin_popcount((selection >> 2) & 0x1F)};

  LocalDateTime t;
  t.month = static_cast<int8_t>(in.byte());
  t.day = static_cast<int8_t>(in.byte());
  t.hour = static_cast<int8_t>(in.byte());
  t.minute = static_cast<int8_t>(in.byte());
  t.second = static_cast<int8_t>(in.byte());
  if ((selector & 0x20) == 0) {
    t = {in_range(t.month, 1, 12), in_range(t.day, 1, 31), in_range(t.hour, 0, 23),
         in_range(t.minute, 0, 59), in_range(t.second, 0, 59)};
  }

  std::array<uint8_t, packet_size> packet{};
  for (uint8_t& b : packet) b = in.byte();
  StatusRecord r;
  decode_packet(packet.data(), r);
  const UnitIdentity id = decode_unit_byte(r.unit_byte);
  r.firmware_version = id.firmware_version;
  r.model_flag = (selector & 0x08) != 0;
  r.unit_variant = pick_variant(selector, id.unit_variant);
  if (selector & 0x10) {
    for (int32_t* field :
         {&r.gf_time_code,    &r.gf_setting_code, &r.pulse_time_code, &r.ngr_cal,
          &r.ngr_current,     &r.ngr_voltage,     &r.ngr_change,      &r.trip_status,
          &r.setpoint_status, &r.relay_status,    &r.switches,        &r.record_head,
          &r.net_mode,        &r.net_gf_time,     &r.net_gf_setting,  &r.net_pulse_time,
          &r.net_switches,    &r.port_a,          &r.port_g,          &r.port_h}) {
      *field = in.int32();
    }
  }
  convert_record(r, s);
  const std::string_view model = unit_name(r.unit_variant, r.model_flag).value_or("DX-410");
  const ShortText firmware = firmware_version_text(r.firmware_version);

  const std::string_view prefix = "kept\r\n";
  std::string out(prefix);
  append_datalog_header(out, s, r.unit_variant, model, firmware.view());
  check_header(out, prefix, model, firmware.view(), groups);

  out.assign(prefix);
  append_datalog_line(out, s, r, t);
  check_line(out, prefix, s, r, t, groups);

  const std::string_view base = in.rest();
  std::string name = "old contents";
  format_datalog_file_name(name, base, t.month, t.day);
  check(name == std::string(base) + printf_text("_%02d%02d.txt", t.month, t.day), "file name");
  return 0;
}

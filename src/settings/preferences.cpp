/*
 * Maps the stored preferences to and from the record through one table of names and member
 * pointers, and decides what applies at start and what is saved at exit. Load and save walk
 * values_table. read_preference parses each stored text strictly and falls back to a
 * default-constructed record's value, and encode_preference writes the value back as text.
 * apply_at_start always keeps the behaviour and look values, but takes the relay values only with
 * use_settings. It also checks the file name, voltage index and unit variant. collect_at_exit
 * copies the working settings and window state into a fresh record.
 */
#include "settings/preferences.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "settings/datalog_base_name.h"

namespace hxt {

namespace {

using R = PreferencesRecord;

// Each maker fills only the member pointer of its kind and leaves the other two null.
PreferenceValue text(const char* name, std::string R::*member) {
  return {name, PreferenceKind::text, member, nullptr, nullptr};
}
PreferenceValue boolean(const char* name, bool R::*member) {
  return {name, PreferenceKind::boolean, nullptr, member, nullptr};
}
PreferenceValue integer(const char* name, int32_t R::*member) {
  return {name, PreferenceKind::integer, nullptr, nullptr, member};
}

// Each name is the key in the store; a value stored under a name absent from this table is never
// read.
const std::array<PreferenceValue, 33> values_table = {
    text("port", &R::port),
    text("FileName", &R::FileName),
    boolean("datalog_enable", &R::datalog_enable),
    boolean("save_main", &R::save_main),
    boolean("save_network", &R::save_network),
    boolean("save_tripstat", &R::save_tripstat),
    boolean("save_setpointstat", &R::save_setpointstat),
    boolean("save_portA", &R::save_portA),
    boolean("save_portG", &R::save_portG),
    boolean("save_portH", &R::save_portH),
    boolean("ct_selected", &R::ct_selected),
    boolean("voltage_selected", &R::voltage_selected),
    boolean("show_prompt", &R::show_prompt),
    boolean("use_settings", &R::use_settings),
    integer("Top", &R::Top),
    integer("Left", &R::Left),
    integer("voltage", &R::voltage),
    integer("save_rate", &R::save_rate),
    integer("model_type", &R::model_type),
    integer("ct_series", &R::ct_series),
    integer("ef_connection", &R::ef_connection),
    integer("ct_primary", &R::ct_primary),
    integer("ct_secondary", &R::ct_secondary),
    // Added after the relay's values, so that a file written before it reads as it did.
    boolean("auto_reconnect", &R::auto_reconnect),
    text("color_background", &R::color_background),
    text("color_clickable", &R::color_clickable),
    text("color_data_background", &R::color_data_background),
    text("color_data_text", &R::color_data_text),
    text("window_geometry", &R::window_geometry),
    boolean("trip_notifications", &R::trip_notifications),
    text("remote_url", &R::remote_url),
    text("remote_topic", &R::remote_topic),
    boolean("remote_datalog", &R::remote_datalog),
};

// Built once; read_preference copies single members from it by pointer.
const PreferencesRecord read_defaults{};

// The voltage lists hold eleven entries; the known unit variants are 0 to 2.
constexpr int32_t max_voltage_index = 10;
constexpr int32_t max_unit_variant = 2;

constexpr std::string_view base_name = "HXT8120";

}  // namespace

std::span<const PreferenceValue> preference_values() {
  return values_table;
}

PreferencesRecord factory_preferences() {
  return PreferencesRecord{};
}

// The sign is stripped only to test that a digit follows. This refuses "+-5", which would
// otherwise reach from_chars as "-5" once the plus is dropped.
std::optional<int32_t> parse_preference_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  // from_chars takes a "-" but not a "+".
  if (text.front() == '+') text = digits;
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // Overflow gives result_out_of_range, and trailing characters leave end short of the text's end;
  // either gives nothing. Example: "2147483648" overflows, and "7 " stops at the space.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void read_preference(PreferencesRecord& record, const PreferenceValue& value,
                     const std::optional<std::string>& stored) {
  switch (value.kind) {
    case PreferenceKind::text:
      // A stored text is taken as it is, even when empty.
      record.*value.text = stored ? *stored : read_defaults.*value.text;
      break;
    case PreferenceKind::boolean: {
      auto number = stored ? parse_preference_integer(*stored) : std::nullopt;
      // Any nonzero number is true: "2" and "-1" read as true, "0" reads as false, and "yes" gives
      // the default.
      record.*value.boolean = number ? *number != 0 : read_defaults.*value.boolean;
      break;
    }
    case PreferenceKind::integer: {
      auto number = stored ? parse_preference_integer(*stored) : std::nullopt;
      record.*value.integer = number.value_or(read_defaults.*value.integer);
      break;
    }
  }
}

// Every output parses back through read_preference to the same value, since to_string of an int32
// never leaves its range.
std::string encode_preference(const PreferencesRecord& record, const PreferenceValue& value) {
  switch (value.kind) {
    case PreferenceKind::text:
      return record.*value.text;
    case PreferenceKind::boolean:
      return record.*value.boolean ? "1" : "0";
    case PreferenceKind::integer:
      return std::to_string(record.*value.integer);
  }
  return {};
}

// A slash is added only when missing, so "/logs" and "/logs/" both give "/logs/" followed by the
// base name. An empty folder gives the bare name.
std::string factory_file_name(std::string_view datalog_folder) {
  std::string name(datalog_folder);
  if (!name.empty() && !name.ends_with('/')) name += '/';
  return name += base_name;
}

// rfind finds the last separator, so "/a/b/log" keeps "log". A name ending in "/" has an empty
// leaf and takes the factory name instead.
std::string in_datalog_folder(std::string_view file_name, std::string_view folder) {
  const std::size_t slash = file_name.rfind('/');
  const std::string_view leaf =
      slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  if (leaf.empty()) return factory_file_name(folder);
  std::string name(folder);
  if (!name.empty() && !name.ends_with('/')) name += '/';
  return name += leaf;
}

StartPreferences apply_at_start(const PreferencesRecord& stored, const std::string& factory_name,
                                int highest_variant_index) {
  StartPreferences start;
  WorkingSettings& s = start.settings;
  // How the program behaves is kept even when the relay's values start from their defaults.
  s.show_prompt = stored.show_prompt;
  s.auto_reconnect = stored.auto_reconnect;
  // The look is copied whole from the record, whatever use_settings says.
  start.look = stored;
  s.trip_notifications = stored.trip_notifications;
  s.remote_url = stored.remote_url;
  s.remote_topic = stored.remote_topic;
  s.remote_datalog = stored.remote_datalog;
  if (stored.use_settings) {
    // Assigning to the WorkingSettings base overwrites the behaviour values set above with the
    // same stored ones, so they hold in either branch.
    s = stored;
    // A stored name that datalog_base_name_fault refuses falls back to factory_name.
    if (datalog_base_name_fault(s.FileName) != BaseNameFault::none) s.FileName = factory_name;
    if (s.voltage < 0 || s.voltage > max_voltage_index) s.voltage = 0;
    // A negative model_type starts as 0; a variant that is too high is caught below.
    start.unit_variant = std::max(stored.model_type, 0);
    start.move_window = true;
    start.top = stored.Top;
    start.left = stored.Left;
  } else {
    s.FileName = factory_name;
  }
  // The cap is the lower of the selector's highest index and the last known variant. Example: with
  // highest_variant_index 1, a stored 2 starts as 0. Both selected flags are cleared only on this
  // reset.
  if (start.unit_variant > std::min(highest_variant_index, max_unit_variant)) {
    start.unit_variant = 0;
    s.voltage_selected = false;
    s.ct_selected = false;
  }
  return start;
}

PreferencesRecord collect_at_exit(const WorkingSettings& settings, int unit_variant, int top,
                                  int left, const WindowLook& look) {
  PreferencesRecord r;
  // Assigning into each base copies the settings and the look; the three remaining fields are set
  // below.
  static_cast<WorkingSettings&>(r) = settings;
  static_cast<WindowLook&>(r) = look;
  r.Top = top;
  r.Left = left;
  r.model_type = unit_variant;
  return r;
}

}  // namespace hxt

// The preferences parsing over damaged, truncated and binary stored values. The input reads as
// a stored preferences file:
//   0  highest index of the offline model selector (signed)
//   1  unused (kept so the corpus stays valid)
//   then lines "name=value" (any bytes but the line feed; later lines win, unknown names and
//   lines without "=" are skipped). "@documents" names the folder the factory datalog name is
//   made in.
// Checked: integers parse exactly when the text is a decimal int32; every value reads as its
// stored value or its read default; writing and reading back keeps the record; the start step
// keeps voltage in 0-10, the unit variant within the selector and the known variants, and a
// datalog name the datalog writer accepts, and takes nothing else than it should.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "settings/datalog_base_name.h"
#include "settings/preferences.h"

namespace {

using namespace hxt;
using hxt::fuzz::check;

// The decimal int32 a text holds as a whole, worked out digit by digit.
std::optional<int32_t> reference_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > int64_t{1} << 32) value = int64_t{1} << 32;  // far outside either way
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

void check_read(const PreferencesRecord& r, const PreferenceValue& v,
                const std::optional<std::string>& stored) {
  const PreferencesRecord defaults;
  switch (v.kind) {
    case PreferenceKind::text:
      check(r.*v.text == (stored ? *stored : defaults.*v.text), "text value");
      break;
    case PreferenceKind::boolean: {
      const auto n = stored ? reference_integer(*stored) : std::nullopt;
      check(r.*v.boolean == (n ? *n != 0 : defaults.*v.boolean), "boolean value");
      break;
    }
    case PreferenceKind::integer: {
      const auto n = stored ? reference_integer(*stored) : std::nullopt;
      check(r.*v.integer == n.value_or(defaults.*v.integer), "integer value");
      break;
    }
  }
}

void check_round_trip(const PreferencesRecord& r) {
  PreferencesRecord back;
  back.port = "changed";
  back.FileName = "changed";
  for (const PreferenceValue& v : preference_values()) {
    read_preference(back, v, encode_preference(r, v));
  }
  check(back == r, "writing and reading back changed the record");
}

void check_start(const PreferencesRecord& stored, const std::string& factory_name, int highest) {
  const StartPreferences start = apply_at_start(stored, factory_name, highest);
  const WorkingSettings& s = start.settings;
  check(s.show_prompt == stored.show_prompt, "show_prompt not taken");
  check(s.voltage >= 0 && s.voltage <= 10, "voltage index outside 0-10");
  const int limit = highest < 2 ? highest : 2;
  check(start.unit_variant >= 0 && (start.unit_variant <= limit || start.unit_variant == 0),
        "unit variant outside the selector");
  check(start.move_window == stored.use_settings, "window moved");
  if (!stored.use_settings) {
    WorkingSettings factory;
    factory.FileName = factory_name;
    // How the program behaves is kept without the relay's values: the exit prompt, the
    // reconnection, trip notifications and the remote watch's broker.
    factory.show_prompt = stored.show_prompt;
    factory.auto_reconnect = stored.auto_reconnect;
    factory.trip_notifications = stored.trip_notifications;
    factory.remote_url = stored.remote_url;
    factory.remote_topic = stored.remote_topic;
    factory.remote_datalog = stored.remote_datalog;
    check(s == factory, "factory start took a stored value");
    return;
  }
  check(start.top == stored.Top && start.left == stored.Left, "window position");
  // The limit counts bytes, as the file system does.
  const bool name_fits = stored.FileName.size() <= datalog_base_name_max &&
                         stored.FileName.find('\0') == std::string::npos;
  check(s.FileName == (name_fits ? stored.FileName : factory_name), "datalog name");
  check(s.FileName == factory_name || datalog_base_name_fault(s.FileName) == BaseNameFault::none,
        "start keeps a datalog name the writer refuses");
  const bool voltage_ok = stored.voltage >= 0 && stored.voltage <= 10;
  const int32_t variant = stored.model_type < 0 ? 0 : stored.model_type;
  const bool variant_ok = variant <= limit;
  WorkingSettings expected = stored;
  expected.FileName = s.FileName;
  expected.voltage = voltage_ok ? stored.voltage : 0;
  if (!variant_ok) {
    expected.voltage_selected = false;
    expected.ct_selected = false;
  }
  check(s == expected, "stored settings not taken as they are");
  check(start.unit_variant == (variant_ok ? variant : 0), "unit variant");

  const PreferencesRecord saved = collect_at_exit(s, start.unit_variant, start.top, start.left);
  check(static_cast<const WorkingSettings&>(saved) == s, "exit step lost a setting");
  check(
      saved.model_type == start.unit_variant && saved.Top == start.top && saved.Left == start.left,
      "exit step lost the variant or the position");
  check_round_trip(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  hxt::fuzz::FuzzInput in(data, size);
  const int highest = static_cast<int8_t>(in.byte());
  in.flag();

  std::map<std::string, std::string, std::less<>> lines;
  std::string_view file = in.rest();
  while (!file.empty()) {
    const std::size_t end = file.find('\n');
    const std::string_view line = file.substr(0, end);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view value = line.substr(eq + 1);
    lines[std::string(line.substr(0, eq))] = std::string(value);

    const auto parsed = parse_preference_integer(value);
    check(parsed == reference_integer(value), "integer parsing");
  }

  const auto folder = [&](std::string_view name) {
    const auto it = lines.find(name);
    return it == lines.end() ? std::string_view() : std::string_view(it->second);
  };
  const std::string_view documents = folder("@documents");
  const std::string factory_name = factory_file_name(documents);
  check(factory_name.ends_with("HXT8120"), "factory datalog name");
  if (documents.empty()) check(factory_name == "HXT8120", "bare factory name");
  if (factory_name != "HXT8120") {
    const std::string_view dir = std::string_view(factory_name).substr(0, factory_name.size() - 7);
    check(dir.ends_with('/') && dir.starts_with(documents),
          "factory datalog name outside the chosen folder");
  }

  PreferencesRecord record;
  for (const PreferenceValue& v : preference_values()) {
    const auto it = lines.find(v.name);
    const std::optional<std::string> stored =
        it == lines.end() ? std::nullopt : std::optional<std::string>(it->second);
    read_preference(record, v, stored);
    check_read(record, v, stored);
  }
  check_round_trip(record);
  check_start(record, factory_name, highest);
  return 0;
}

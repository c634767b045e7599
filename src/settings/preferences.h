#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/working_settings.h"

namespace hxt {

// How the window looks: the user's four colours as "#rrggbb" (kept whatever use_settings says)
// and the window's saved geometry in base64 (applied, like its position, with use_settings).
// Empty: the program's own default.
struct WindowLook {
  std::string color_background;
  std::string color_clickable;
  std::string color_data_background;
  std::string color_data_text;
  std::string window_geometry;

  bool operator==(const WindowLook&) const = default;
};

// The stored preferences as read at start and written at exit: the working settings, the unit
// variant, the window's position and look. Its initial values are the read defaults, which every
// value falls back to when it is missing or unreadable.
struct PreferencesRecord : WorkingSettings, WindowLook {
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t model_type = 0;

  bool operator==(const PreferencesRecord&) const = default;
};

enum class PreferenceKind { text, boolean, integer };

// One stored value: its name in the store and where it lives in the record. Exactly one of the
// three member pointers is set, the one of `kind`.
struct PreferenceValue {
  const char* name;
  PreferenceKind kind;
  std::string PreferencesRecord::*text = nullptr;
  bool PreferencesRecord::*boolean = nullptr;
  int32_t PreferencesRecord::*integer = nullptr;
};

// Every stored value, in the record's order; load and save both walk this table.
std::span<const PreferenceValue> preference_values();

// The values written by a reset (first start). They equal the read defaults.
PreferencesRecord factory_preferences();

// The whole text must be an optional "+" or "-" followed by decimal digits, within the int32
// range: "12abc", " 7", "7 ", "", "-", "0x10" and "2147483648" give nothing; "+3" gives 3 and
// "007" gives 7.
std::optional<int32_t> parse_preference_integer(std::string_view text);

// Sets the value in `record` from its stored text; no text (missing, or stored with another
// type), or a number that does not parse, gives the value's read default. A boolean is true
// when its number is not zero.
void read_preference(PreferencesRecord& record, const PreferenceValue& value,
                     const std::optional<std::string>& stored);

// The stored text of the value: texts as they are, integers in signed decimal, booleans "1"/"0".
std::string encode_preference(const PreferencesRecord& record, const PreferenceValue& value);

// Factory datalog base name: "HXT8120" in `datalog_folder` (with or without a trailing "/");
// the bare name when no folder is known.
std::string factory_file_name(std::string_view datalog_folder);

// The datalog base name `file_name` moved into `folder`: its last path component in `folder`,
// or the factory base name there when `file_name` ends in a separator or is empty.
std::string in_datalog_folder(std::string_view file_name, std::string_view folder);

// What the main window takes from the stored preferences at start.
struct StartPreferences {
  WorkingSettings settings;
  int32_t unit_variant = 0;
  bool move_window = false;  // only with use_settings; else the window keeps its own position
  int32_t top = 0;
  int32_t left = 0;
  WindowLook look;  // as stored; the geometry is for a window that moves
};

// The start-up step. `factory_name` is the FileName used when the stored values are not
// applied, and for a stored FileName the datalog writer refuses (too long, or holding a zero
// byte). `highest_variant_index` is the highest entry index of the offline model selector
// (unit_type_CB); a variant above it, or above the last known variant (2), starts as 0 with both
// selected flags cleared. A negative stored
// model_type and a voltage index outside 0-10 start as 0.
StartPreferences apply_at_start(const PreferencesRecord& stored, const std::string& factory_name,
                                int highest_variant_index);

// The exit step: the record to save from the working settings, the unit variant and the main
// window's position and look.
PreferencesRecord collect_at_exit(const WorkingSettings& settings, int unit_variant, int top,
                                  int left, const WindowLook& look = {});

}  // namespace hxt

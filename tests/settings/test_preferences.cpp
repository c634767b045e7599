/*
 * Covers the preference table and the functions built on it. preference_values lists each stored
 * name with its kind and a member pointer into PreferencesRecord. encode_preference and
 * read_preference turn one member into stored text and back, and parse_preference_integer decides
 * which text counts as a number. apply_at_start turns a stored record into the WorkingSettings,
 * unit variant and window position used while running, and collect_at_exit rebuilds the record at
 * exit. Most cases start from distinct_record, whose values all differ from the read defaults, so
 * a value read, written or copied into the wrong place changes the comparison.
 */
#include "settings/preferences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "distinct_record.h"

namespace hxt {
namespace {

// A missing stored value, for the optional text read_preference takes.
std::optional<std::string> none = std::nullopt;

// Finds a table entry by its stored name. An unknown name throws, so a misspelt name in a case
// fails loudly instead of matching nothing.
const PreferenceValue& value_named(std::string_view name) {
  for (const PreferenceValue& v : preference_values())
    if (name == v.name) return v;
  throw std::invalid_argument(std::string(name));
}

// Copies the one member selected by the entry's kind and member pointer. It builds an expected
// record that differs from another in that member only.
void copy_value(PreferencesRecord& to, const PreferencesRecord& from, const PreferenceValue& v) {
  switch (v.kind) {
    case PreferenceKind::text:
      to.*v.text = from.*v.text;
      break;
    case PreferenceKind::boolean:
      to.*v.boolean = from.*v.boolean;
      break;
    case PreferenceKind::integer:
      to.*v.integer = from.*v.integer;
      break;
  }
}

TEST(PreferenceValues, NamesAndKindsInRecordOrder) {
  using K = PreferenceKind;
  const std::vector<std::pair<std::string, PreferenceKind>> expected = {
      {"port", K::text},
      {"FileName", K::text},
      {"datalog_enable", K::boolean},
      {"save_main", K::boolean},
      {"save_network", K::boolean},
      {"save_tripstat", K::boolean},
      {"save_setpointstat", K::boolean},
      {"save_portA", K::boolean},
      {"save_portG", K::boolean},
      {"save_portH", K::boolean},
      {"ct_selected", K::boolean},
      {"voltage_selected", K::boolean},
      {"show_prompt", K::boolean},
      {"use_settings", K::boolean},
      {"Top", K::integer},
      {"Left", K::integer},
      {"voltage", K::integer},
      {"save_rate", K::integer},
      {"model_type", K::integer},
      {"ct_series", K::integer},
      {"ef_connection", K::integer},
      {"ct_primary", K::integer},
      {"ct_secondary", K::integer},
      {"auto_reconnect", K::boolean},
      {"color_background", K::text},
      {"color_clickable", K::text},
      {"color_data_background", K::text},
      {"color_data_text", K::text},
      {"window_geometry", K::text},
      {"trip_notifications", K::boolean},
      {"remote_url", K::text},
      {"remote_topic", K::text},
      {"remote_datalog", K::boolean},
  };
  std::vector<std::pair<std::string, PreferenceKind>> actual;
  for (const PreferenceValue& v : preference_values()) actual.emplace_back(v.name, v.kind);
  // Comparing the whole list checks names, kinds and sequence together, so a reordering fails as
  // surely as a renaming.
  EXPECT_EQ(actual, expected);
}

// Round trip of every entry into a default record. A member missing from the table would keep its
// default and fail the comparison, because distinct_record differs from every default.
TEST(PreferenceValues, EncodingAndReadingEveryValueRestoresTheRecord) {
  const PreferencesRecord original = distinct_record();
  PreferencesRecord read;
  for (const PreferenceValue& v : preference_values())
    read_preference(read, v, encode_preference(original, v));
  EXPECT_EQ(read, original);
}

TEST(PreferenceValues, EncodingIsDecimalTextAndOneOrZero) {
  PreferencesRecord r = distinct_record();
  EXPECT_EQ(encode_preference(r, value_named("Top")), "-40");
  EXPECT_EQ(encode_preference(r, value_named("ct_primary")), "1500");
  EXPECT_EQ(encode_preference(r, value_named("datalog_enable")), "1");
  EXPECT_EQ(encode_preference(r, value_named("save_main")), "0");
  EXPECT_EQ(encode_preference(r, value_named("FileName")), "/var/log/relay/site4");
  r.Left = INT32_MIN;
  // INT32_MIN is written out in full, without overflowing as it would if it were negated.
  EXPECT_EQ(encode_preference(r, value_named("Left")), "-2147483648");
}

TEST(PreferenceValues, FactoryDefaultsAreTheReadDefaults) {
  const PreferencesRecord f = factory_preferences();
  EXPECT_EQ(f, PreferencesRecord{});
  EXPECT_EQ(f.port, "COM1");
  EXPECT_EQ(f.FileName, "HXT8120");
  EXPECT_FALSE(f.datalog_enable);
  EXPECT_TRUE(f.save_main && f.save_network && f.save_tripstat && f.save_setpointstat &&
              f.save_portA && f.save_portG && f.save_portH);
  EXPECT_FALSE(f.ct_selected || f.voltage_selected || f.use_settings);
  EXPECT_TRUE(f.show_prompt);
  EXPECT_EQ(f.save_rate, 5);
  EXPECT_EQ(f.ct_primary, 200);
  EXPECT_EQ(
      f.Top + f.Left + f.voltage + f.model_type + f.ct_series + f.ef_connection + f.ct_secondary,
      0);
}

// Accepted: at most one leading sign, then one or more decimal digits filling the whole text,
// within int32; leading zeros and -0 are allowed. Rejected: empty text, whitespace anywhere, a
// bare or doubled sign, hex, exponents, fractions, and values beyond range such as 2147483648.
TEST(ParsePreferenceInteger, OnlyWholeDecimalTextInRange) {
  struct Case {
    const char* text;
    std::optional<int32_t> expected;
  };
  for (Case c : {Case{"5", 5},
                 Case{"-1", -1},
                 Case{"+3", 3},
                 Case{"007", 7},
                 Case{"0", 0},
                 Case{"-0", 0},
                 Case{"2147483647", INT32_MAX},
                 Case{"-2147483648", INT32_MIN},
                 Case{"2147483648", std::nullopt},
                 Case{"-2147483649", std::nullopt},
                 Case{"99999999999999999999", std::nullopt},
                 Case{"12abc", std::nullopt},
                 Case{"abc", std::nullopt},
                 Case{"", std::nullopt},
                 Case{" 7", std::nullopt},
                 Case{"7 ", std::nullopt},
                 Case{"-", std::nullopt},
                 Case{"+", std::nullopt},
                 Case{"+-3", std::nullopt},
                 Case{"-+3", std::nullopt},
                 Case{"--3", std::nullopt},
                 Case{"0x10", std::nullopt},
                 Case{"1e3", std::nullopt},
                 Case{"3.0", std::nullopt},
                 Case{"7\n", std::nullopt}}) {
    EXPECT_EQ(parse_preference_integer(c.text), c.expected) << '"' << c.text << '"';
  }
  // The view carries an embedded zero byte, so parsing must go by the view's length and not stop
  // at a terminator; 12, a zero byte and 3 is rejected.
  EXPECT_EQ(parse_preference_integer(std::string_view("12\0"
                                                      "3",
                                                      4)),
            std::nullopt);
}

TEST(ReadPreference, MissingOrBadTextGivesTheReadDefaultNotThePreviousValue) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
  };
  for (const Case& c :
       {Case{"ct_primary", none}, Case{"save_rate", "abc"}, Case{"save_rate", "12abc"},
        Case{"Top", ""}, Case{"save_main", "yes"}, Case{"show_prompt", none},
        Case{"datalog_enable", "true"}, Case{"port", none}, Case{"FileName", none}}) {
    // A missing or unparsable value resets only its own member to the read default; all other
    // distinct values must survive. The empty Top shows that empty text counts as bad for an
    // integer, and yes and true count as bad for a boolean.
    PreferencesRecord r = distinct_record();
    read_preference(r, value_named(c.name), c.stored);
    PreferencesRecord expected = distinct_record();
    copy_value(expected, PreferencesRecord{}, value_named(c.name));
    EXPECT_EQ(r, expected) << c.name << " " << c.stored.value_or("(missing)");
  }
  PreferencesRecord r = distinct_record();
  read_preference(r, value_named("ct_primary"), none);
  // Concrete defaults: ct_primary 200 and save_rate 5.
  EXPECT_EQ(r.ct_primary, 200);
  read_preference(r, value_named("save_rate"), "abc");
  EXPECT_EQ(r.save_rate, 5);
}

TEST(ReadPreference, BooleanIsTrueForAnyNonZeroNumber) {
  struct Case {
    const char* stored;
    bool expected;
  };
  // Booleans go through the integer parser, so +0 and 000 read false while 2 and -1 read true.
  for (Case c : {Case{"1", true}, Case{"0", false}, Case{"2", true}, Case{"-1", true},
                 Case{"+0", false}, Case{"000", false}}) {
    for (const char* name : {"datalog_enable", "save_main"}) {
      PreferencesRecord r;
      read_preference(r, value_named(name), std::string(c.stored));
      EXPECT_EQ(r.*value_named(name).boolean, c.expected) << name << "=" << c.stored;
    }
  }
}

// Text members take the stored text unchanged, including empty text and spaces at either end,
// which an integer would reject.
TEST(ReadPreference, TextIsTakenAsItStandsEvenEmpty) {
  PreferencesRecord r;
  read_preference(r, value_named("port"), std::string());
  EXPECT_EQ(r.port, "");
  read_preference(r, value_named("FileName"), std::string(" C:\\Logs\\x, y "));
  EXPECT_EQ(r.FileName, " C:\\Logs\\x, y ");
}

// A separator is added only when the folder does not already end with one; an empty folder gives
// the bare name.
TEST(FactoryFileName, IsHxt8120InTheGivenFolder) {
  EXPECT_EQ(factory_file_name("/home/ann/Documents"), "/home/ann/Documents/HXT8120");
  EXPECT_EQ(factory_file_name("/home/ann/Documents/"), "/home/ann/Documents/HXT8120");
  EXPECT_EQ(factory_file_name(""), "HXT8120");
}

TEST(InDatalogFolder, KeepsTheBaseNameAndReplacesItsFolder) {
  struct Case {
    const char* file_name;
    const char* folder;
    const char* expected;
  };
  // Only the part after the last slash is kept. A name that is empty or ends in a slash has no
  // base name and gets HXT8120. The multibyte case splits on the ASCII slash, so the UTF-8 base
  // name stays whole.
  for (Case c : {Case{"/home/ann/Documents/site4", "/media/usb", "/media/usb/site4"},
                 Case{"/home/ann/Documents/site4", "/media/usb/", "/media/usb/site4"},
                 Case{"site4", "/media/usb", "/media/usb/site4"},
                 Case{"/var/log/relay/", "/media/usb", "/media/usb/HXT8120"},
                 Case{"", "/media/usb", "/media/usb/HXT8120"},
                 Case{"/home/j\xC3\xBCrgen/\xE2\x82\xAC", "/tmp", "/tmp/\xE2\x82\xAC"}}) {
    EXPECT_EQ(in_datalog_folder(c.file_name, c.folder), c.expected) << c.file_name;
  }
}

// Highest index of the model selector: 0 for a one-entry selector and 2 for a three-entry one.
constexpr int one_entry_selector = 0;
constexpr int three_entry_selector = 2;
// The factory file name handed to apply_at_start; the cases check where it replaces the stored
// name.
const std::string factory_name = "/opt/hxt8120/bin/HXT8120";

TEST(ApplyAtStart, UseSettingsRestoresEveryValueAndThePosition) {
  const PreferencesRecord stored = distinct_record();
  // With use_settings every relay value comes through. model_type 2 is accepted as variant 2
  // because the selector reaches index 2, and Top -40 and Left 1210 are reported with move_window
  // set.
  const StartPreferences start = apply_at_start(stored, factory_name, three_entry_selector);
  const WorkingSettings& s = start.settings;
  EXPECT_EQ(s.port, stored.port);
  EXPECT_EQ(s.FileName, stored.FileName);
  EXPECT_EQ(s.datalog_enable, stored.datalog_enable);
  EXPECT_EQ(s.save_main, stored.save_main);
  EXPECT_EQ(s.save_network, stored.save_network);
  EXPECT_EQ(s.save_tripstat, stored.save_tripstat);
  EXPECT_EQ(s.save_setpointstat, stored.save_setpointstat);
  EXPECT_EQ(s.save_portA, stored.save_portA);
  EXPECT_EQ(s.save_portG, stored.save_portG);
  EXPECT_EQ(s.save_portH, stored.save_portH);
  EXPECT_EQ(s.ct_selected, stored.ct_selected);
  EXPECT_EQ(s.voltage_selected, stored.voltage_selected);
  EXPECT_EQ(s.show_prompt, stored.show_prompt);
  EXPECT_TRUE(s.use_settings);
  EXPECT_EQ(s.voltage, stored.voltage);
  EXPECT_EQ(s.save_rate, stored.save_rate);
  EXPECT_EQ(s.ct_series, stored.ct_series);
  EXPECT_EQ(s.ef_connection, stored.ef_connection);
  EXPECT_EQ(s.ct_primary, stored.ct_primary);
  EXPECT_EQ(s.ct_secondary, stored.ct_secondary);
  EXPECT_EQ(start.unit_variant, 2);
  EXPECT_TRUE(start.move_window);
  EXPECT_EQ(start.top, -40);
  EXPECT_EQ(start.left, 1210);
}

TEST(ApplyAtStart, WithoutUseSettingsFactoryDefaultsAndTheFactoryFileName) {
  PreferencesRecord stored = distinct_record();
  stored.use_settings = false;
  const StartPreferences start = apply_at_start(stored, factory_name, three_entry_selector);
  // Without use_settings the relay values are defaults, the file name is the given factory name,
  // the variant is 0 and the window is not moved. show_prompt alone keeps the stored value among
  // the tied fields.
  WorkingSettings expected;
  expected.FileName = factory_name;
  expected.show_prompt = stored.show_prompt;
  const WorkingSettings& s = start.settings;
  auto tie = [](const WorkingSettings& w) {
    return std::tie(w.port, w.FileName, w.datalog_enable, w.save_main, w.save_network,
                    w.save_tripstat, w.save_setpointstat, w.save_portA, w.save_portG, w.save_portH,
                    w.ct_selected, w.voltage_selected, w.show_prompt, w.use_settings, w.voltage,
                    w.save_rate, w.ct_series, w.ef_connection, w.ct_primary, w.ct_secondary);
  };
  EXPECT_TRUE(tie(s) == tie(expected));
  EXPECT_EQ(start.unit_variant, 0);
  EXPECT_FALSE(start.move_window);
}

TEST(ApplyAtStart, ShowPromptComesFromTheStoreInEveryCase) {
  for (bool use_settings : {false, true}) {
    for (bool show_prompt : {false, true}) {
      PreferencesRecord stored;
      stored.use_settings = use_settings;
      stored.show_prompt = show_prompt;
      // trip_notifications is set opposite to show_prompt so a swap of the two would show.
      stored.trip_notifications = !show_prompt;
      const WorkingSettings s = apply_at_start(stored, factory_name, 0).settings;
      EXPECT_EQ(s.show_prompt, show_prompt) << use_settings;
      // How the program behaves, like the prompt: kept with default relay values too.
      EXPECT_EQ(s.trip_notifications, !show_prompt) << use_settings;
    }
  }
}

// The broker and the topic watched are the user's way of working, not a relay's values.
TEST(ApplyAtStart, TheRemoteWatchIsRememberedWithOrWithoutUseSettings) {
  for (bool use_settings : {false, true}) {
    PreferencesRecord stored = distinct_record();
    stored.use_settings = use_settings;
    const WorkingSettings s = apply_at_start(stored, factory_name, 0).settings;
    EXPECT_EQ(s.remote_url, "mqtts://broker.plant:8883") << use_settings;
    EXPECT_EQ(s.remote_topic, "site4/relay one") << use_settings;
    EXPECT_TRUE(s.remote_datalog) << use_settings;
  }
}

TEST(ApplyAtStart, ModelCheckAgainstTheSelector) {
  struct Case {
    int32_t model_type;
    int highest_index;
    int32_t variant;
    bool flags_kept;
  };
  // Types 1 and 2 are accepted only when the selector reaches them, and 3 is refused even with a
  // selector up to index 5. A refusal gives variant 0 and clears both ct_selected and
  // voltage_selected. Type 0 and negative types give variant 0 but keep both flags. For example,
  // type 2 with one entry is refused, while type 1 with three entries gives variant 1.
  for (Case c :
       {Case{2, one_entry_selector, 0, false}, Case{1, one_entry_selector, 0, false},
        Case{0, one_entry_selector, 0, true}, Case{2, three_entry_selector, 2, true},
        Case{1, three_entry_selector, 1, true}, Case{3, 5, 0, false},
        Case{INT32_MAX, three_entry_selector, 0, false}, Case{-1, one_entry_selector, 0, true},
        Case{INT32_MIN, three_entry_selector, 0, true}}) {
    PreferencesRecord stored = distinct_record();
    stored.model_type = c.model_type;
    const StartPreferences start = apply_at_start(stored, factory_name, c.highest_index);
    EXPECT_EQ(start.unit_variant, c.variant) << c.model_type << " " << c.highest_index;
    EXPECT_EQ(start.settings.voltage_selected, c.flags_kept) << c.model_type;
    EXPECT_EQ(start.settings.ct_selected, c.flags_kept) << c.model_type;
  }
}

TEST(ApplyAtStart, VoltageOutsideTheListStartsAtZero) {
  struct Case {
    int32_t stored, applied;
  };
  for (Case c :
       {Case{0, 0}, Case{10, 10}, Case{11, 0}, Case{15, 0}, Case{-1, 0}, Case{INT32_MIN, 0}}) {
    PreferencesRecord stored = distinct_record();
    stored.voltage = c.stored;
    EXPECT_EQ(apply_at_start(stored, factory_name, 2).settings.voltage, c.applied) << c.stored;
  }
}

TEST(ApplyAtStart, FileNameTooLongToLogToIsReplacedByTheFactoryName) {
  const std::string folder = "/data/";
  struct Case {
    std::string stored;
    bool kept;
  };
  // Bytes of UTF-8 count, as the datalog file's name is counted by the file system.
  const std::string u_umlaut = "\xC3\xBC";
  std::string wide;
  for (int i = 0; i < 122; ++i) wide += u_umlaut;
  // The limit is 244 bytes. 244 ASCII bytes or 122 two-byte characters are kept, and one more byte
  // is not. An embedded zero byte also causes a replacement, while an empty name is kept.
  for (const Case& c : {Case{std::string(244, 'a'), true}, Case{std::string(245, 'a'), false},
                        Case{wide, true}, Case{wide + "a", false}, Case{wide + wide, false},
                        Case{std::string("a\0b", 3), false}, Case{"", true}}) {
    PreferencesRecord stored = distinct_record();
    stored.FileName = c.stored;
    EXPECT_EQ(apply_at_start(stored, factory_name, 2).settings.FileName,
              c.kept ? c.stored : factory_name)
        << c.stored.size();
  }
}

// collect_at_exit must give back what apply_at_start took from the record, field for field; each
// boolean is flipped on its own so that two swapped flags cannot hide behind equal values.
TEST(CollectAtExit, GivesBackWhatWasAppliedFieldForField) {
  std::vector<PreferencesRecord> records = {distinct_record()};
  for (const PreferenceValue& v : preference_values()) {
    // use_settings is not flipped: false would make apply_at_start return defaults, and the round
    // trip could not restore the stored record.
    if (v.kind != PreferenceKind::boolean || v.boolean == &PreferencesRecord::use_settings)
      continue;
    PreferencesRecord r = distinct_record();
    r.*v.boolean = !(r.*v.boolean);
    records.push_back(r);
  }
  for (const PreferencesRecord& stored : records) {
    // The three-entry selector accepts distinct_record's model_type 2, so the variant passed back
    // restores it.
    const StartPreferences start = apply_at_start(stored, factory_name, three_entry_selector);
    EXPECT_EQ(
        collect_at_exit(start.settings, start.unit_variant, start.top, start.left, start.look),
        stored);
  }
}

TEST(CollectAtExit, TakesTheVariantAndPositionAsGiven) {
  WorkingSettings s;
  s.use_settings = false;
  // The look argument may be left out here. model_type, Top and Left are copied as given, without
  // the checks apply_at_start applies, so -1 comes back as -1.
  const PreferencesRecord r = collect_at_exit(s, -1, 310, -20);
  EXPECT_EQ(r.model_type, -1);
  EXPECT_EQ(r.Top, 310);
  EXPECT_EQ(r.Left, -20);
  EXPECT_FALSE(r.use_settings);
  EXPECT_EQ(r.FileName, s.FileName);
}

}  // namespace
}  // namespace hxt

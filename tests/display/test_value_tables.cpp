/*
 * Unit tests for the value-table layer. convert_record turns a StatusRecord's raw codes, flag
 * bytes and metered percentages into display texts, using a WorkingSettings and the record's unit
 * variant and model flag. The tests check every result against columns written out here, apart
 * from the code's own tables. They also cover the lookup helpers (voltage lists, resistor
 * multiplier, CT factor, names, full scales and allowed CT choices) and the status bar formatters.
 * A replaced global operator new counts allocations while a flag is armed, so the last test can
 * show that conversion and these lookups allocate nothing.
 */
#include "display/value_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Counts global allocations while armed, so the per-packet path can be shown to need none.
namespace {
// Read by the replaced operator new on every allocation; only while it is true does the counter
// move.
std::atomic<bool> counting_allocations{false};
// Total allocations seen while armed; the allocation test resets it with exchange before it
// measures.
std::atomic<long> allocations{0};
}  // namespace

// Counts the allocation first, then takes memory from malloc. A zero-byte request is raised to one
// byte, so even operator new(0) returns a distinct non-null pointer; a null from malloc becomes
// std::bad_alloc, as the standard form of new requires.
void* operator new(std::size_t size) {
  if (counting_allocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Out of line, so the compiler does not pair this free with the operator new it sees inlined.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
// The sized form frees with the same free, so both delete forms release what the malloc above
// handed out.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace hxt {
namespace {

using Column = std::array<std::string_view, 11>;

// Only the variant and model flag are set; every other field keeps the StatusRecord default, so
// codes, flags and meter values start from the same state in each case.
StatusRecord record_of(int32_t unit_variant, bool model_flag = false) {
  StatusRecord r;
  r.unit_variant = unit_variant;
  r.model_flag = model_flag;
  return r;
}

// Trip time, trip level and pulse period columns, written out apart from the code's tables.
constexpr Column trip_time_dx = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.7",
                                 "1.0", "2.0", "3.0", "5.0", "10.0"};
// The time column of variant 2; all other variants, known or not, use trip_time_dx.
constexpr Column trip_time_au = {"0.10", "0.12", "0.14", "0.16", "0.18", "0.20",
                                 "0.25", "0.30", "0.35", "0.40", "0.50"};
constexpr Column trip_level_percent = {"2",  "4",  "6",  "8",  "10", "15",
                                       "20", "40", "60", "80", "100"};
// Variant 2's level column when ct_series is 0.
constexpr Column trip_level_ma = {"125 mA", "250 mA", "300 mA", "400 mA", "500 mA", "750 mA",
                                  "1 A",    "2 A",    "3 A",    "4 A",    "5 A"};
// Variant 2's level column for any ct_series other than 0, including unknown ones such as 9 and
// -1.
constexpr Column trip_level_a = {"0.75 A", "1.5 A",  "1.8 A",  "2.4 A",  "3.0 A", "4.5 A",
                                 "6.0 A",  "12.0 A", "18.0 A", "24.0 A", "30.0 A"};
// A single pulse period column, shared by every variant.
constexpr Column pulse_period = {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0",
                                 "2.2", "2.4", "2.6", "2.8", "3.0"};

// Only variant 2 switches columns: its time column always, its level column by ct_series (0 gives
// milliamps, anything else amps). Variants 0, 1, 3 and -1 ignore ct_series.
TEST(ConvertRecord, CodeFieldsFollowVariantAndCtSeries) {
  struct Case {
    int32_t variant;
    int32_t ct_series;
    const Column& time;
    const Column& level;
  };
  const Case cases[] = {
      {0, 0, trip_time_dx, trip_level_percent}, {0, 2, trip_time_dx, trip_level_percent},
      {1, 0, trip_time_dx, trip_level_percent}, {1, 1, trip_time_dx, trip_level_percent},
      {2, 0, trip_time_au, trip_level_ma},      {2, 1, trip_time_au, trip_level_a},
      {2, 3, trip_time_au, trip_level_a},       {2, 9, trip_time_au, trip_level_a},
      {2, -1, trip_time_au, trip_level_a},      {3, 0, trip_time_dx, trip_level_percent},
      {-1, 0, trip_time_dx, trip_level_percent}};
  for (const Case& c : cases) {
    WorkingSettings settings;
    settings.ct_series = c.ct_series;
    // Both ends of the table, the first value past each end, and 255 and 256. Code 256 would read
    // as code 0 if cut to a byte, so it must still give Error.
    for (int32_t code : {0, 1, 5, 9, 10, 11, 12, 255, -1, 256}) {
      SCOPED_TRACE(testing::Message()
                   << "variant " << c.variant << " ct_series " << c.ct_series << " code " << code);
      StatusRecord r = record_of(c.variant);
      r.gf_time_code = code;
      r.gf_setting_code = code;
      r.pulse_time_code = code;
      convert_record(r, settings);
      // Codes 0 to 10 index the eleven-entry columns; any other code gives "Error" in all three
      // texts.
      const bool in_table = code >= 0 && code <= 10;
      EXPECT_EQ(r.gf_time_text, in_table ? c.time[code] : "Error");
      EXPECT_EQ(r.gf_setting_text, in_table ? c.level[code] : "Error");
      EXPECT_EQ(r.pulse_time_text, in_table ? pulse_period[code] : "Error");
    }
  }
}

// Walks each code in order, so an entry shifted by one place fails at that code. For the amps
// record only the level is checked, since the test above shows time and pulse texts do not depend
// on ct_series.
TEST(ConvertRecord, EveryCodeOfEveryColumn) {
  WorkingSettings milliamps;
  WorkingSettings amps;
  amps.ct_series = 1;
  for (int32_t code = 0; code <= 10; ++code) {
    SCOPED_TRACE(code);
    StatusRecord dx = record_of(0);
    StatusRecord au = record_of(2);
    StatusRecord au_amps = record_of(2);
    for (StatusRecord* r : {&dx, &au, &au_amps}) {
      // The chained assignment gives all three code fields of the record the same code.
      r->gf_time_code = r->gf_setting_code = r->pulse_time_code = code;
    }
    convert_record(dx, milliamps);
    convert_record(au, milliamps);
    convert_record(au_amps, amps);
    EXPECT_EQ(dx.gf_time_text, trip_time_dx[code]);
    EXPECT_EQ(dx.gf_setting_text, trip_level_percent[code]);
    EXPECT_EQ(dx.pulse_time_text, pulse_period[code]);
    EXPECT_EQ(au.gf_time_text, trip_time_au[code]);
    EXPECT_EQ(au.gf_setting_text, trip_level_ma[code]);
    EXPECT_EQ(au.pulse_time_text, pulse_period[code]);
    EXPECT_EQ(au_amps.gf_setting_text, trip_level_a[code]);
  }
}

// The text shown for one bit when it is 1 (set) and when it is 0 (clear).
struct BitTexts {
  std::string_view set, clear;
};
using FlagColumn = std::array<BitTexts, 8>;

// Indexed by bit number, 0 being the least significant bit of the byte.
constexpr FlagColumn trip_status_bits = {{{"Trip", "No Trip"},
                                          {"Trip", "No Trip"},
                                          {"Error", "OK"},
                                          {"Error", "OK"},
                                          {"Trip", "No Trip"},
                                          {"Error", "OK"},
                                          {"Internal Fault", "OK"},
                                          {"Trip", "No Trip"}}};
constexpr FlagColumn setpoint_status_bits = {{{"Detected", "None"},
                                              {"Detected", "None"},
                                              {"1", "0"},
                                              {"1", "0"},
                                              {"Detected", "None"},
                                              {"1", "0"},
                                              {"Detected", "None"},
                                              {"Trip", "No Trip"}}};
constexpr FlagColumn port_a_bits = {{{"Latching", "Non Latching"},
                                     {"Latching", "Non Latching"},
                                     {"20 K", "100 K"},
                                     {"50 Hz", "60 Hz"},
                                     {"Fail Safe", "Non Fail Safe"},
                                     {"Trip", "Pulsing"},
                                     {"1", "0"},
                                     {"1", "0"}}};
// Differs from port_a_bits only at bit 2, where the set text is "200 K" instead of "20 K"; used
// for variant 1 alone.
constexpr FlagColumn port_a_hv_bits = {{{"Latching", "Non Latching"},
                                        {"Latching", "Non Latching"},
                                        {"200 K", "100 K"},
                                        {"50 Hz", "60 Hz"},
                                        {"Fail Safe", "Non Fail Safe"},
                                        {"Trip", "Pulsing"},
                                        {"1", "0"},
                                        {"1", "0"}}};
constexpr FlagColumn port_g_bits = {{{"Negative", "Positive"},
                                     {"On", "Off"},
                                     {"On", "Off"},
                                     {"On", "Off"},
                                     {"Open", "Closed"},
                                     {"Open", "Closed"},
                                     {"Off", "On"},
                                     {"1", "0"}}};
constexpr FlagColumn port_h_bits = {{{"1", "0"},
                                     {"On", "Off"},
                                     {"On", "Off"},
                                     {"On", "Off"},
                                     {"1", "0"},
                                     {"Healthy", "Fault"},
                                     {"1", "0"},
                                     {"1", "0"}}};

// Each flag byte is tried with no bit, every single bit, all bits and two mixed patterns, so a
// swapped text, a swapped bit or a shifted table all show.
TEST(ConvertRecord, FlagTextsForEveryBitSetAndClear) {
  // Pointers to members pair each raw flag field with its text array, so a single loop checks all
  // five bytes.
  struct Flag {
    const char* name;
    int32_t StatusRecord::*bits;
    FlagTexts StatusRecord::*texts;
  };
  const Flag flags[] = {
      {"trip_status", &StatusRecord::trip_status, &StatusRecord::trip_status_texts},
      {"setpoint_status", &StatusRecord::setpoint_status, &StatusRecord::setpoint_status_texts},
      {"port_a", &StatusRecord::port_a, &StatusRecord::port_a_texts},
      {"port_g", &StatusRecord::port_g, &StatusRecord::port_g_texts},
      {"port_h", &StatusRecord::port_h, &StatusRecord::port_h_texts},
  };
  // 0xA5 and 0x5A are each other's complement, so every bit is seen both set and clear among mixed
  // neighbours.
  std::vector<int32_t> patterns = {0x00, 0xFF, 0xA5, 0x5A};
  // Adds the eight single-bit patterns 0x01 to 0x80.
  for (int bit = 0; bit < 8; ++bit) patterns.push_back(1 << bit);

  // Variant 5 is not a known unit and must get the same port A texts as variants 0 and 2.
  for (int32_t variant : {0, 1, 2, 5}) {
    const std::array<const FlagColumn*, 5> expected = {
        &trip_status_bits, &setpoint_status_bits, variant == 1 ? &port_a_hv_bits : &port_a_bits,
        &port_g_bits, &port_h_bits};
    for (int32_t pattern : patterns) {
      StatusRecord r = record_of(variant);
      for (const Flag& f : flags) r.*f.bits = pattern;
      convert_record(r, WorkingSettings{});
      for (std::size_t i = 0; i < std::size(flags); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
          const BitTexts& want = (*expected[i])[bit];
          // Bit `bit` of the pattern chooses the set or the clear text; for example 0xA5 has bit 0
          // set, so bit 0 of trip_status reads "Trip".
          EXPECT_EQ((r.*flags[i].texts)[bit], (pattern >> bit) & 1 ? want.set : want.clear)
              << flags[i].name << " variant " << variant << " pattern " << pattern << " bit "
              << bit;
        }
      }
    }
  }
}

// Bits whose set text reads as the opposite of the usual: port G bit 6 set (0x40) reads "Off",
// port G bit 1 clear reads "Off", and 0xDF clears only bit 5 of port H, which reads "Fault".
TEST(ConvertRecord, NamedFlagEdgeCases) {
  StatusRecord r = record_of(0);
  r.port_g = 0x40;
  r.port_h = 0xDF;
  convert_record(r, WorkingSettings{});
  EXPECT_EQ(r.port_g_texts[6], "Off");
  EXPECT_EQ(r.port_g_texts[1], "Off");
  EXPECT_EQ(r.port_h_texts[5], "Fault");

  // 0x04 sets only bit 2 and 0xFB clears only bit 2, so the other bits cannot mask a wrong bit-2
  // text.
  for (auto [variant, set_text] : {std::pair{0, "20 K"}, {1, "200 K"}, {2, "20 K"}}) {
    StatusRecord set = record_of(variant);
    StatusRecord clear = record_of(variant);
    set.port_a = 0x04;
    clear.port_a = 0xFB;
    convert_record(set, WorkingSettings{});
    convert_record(clear, WorkingSettings{});
    EXPECT_EQ(set.port_a_texts[2], set_text) << variant;
    EXPECT_EQ(clear.port_a_texts[2], "100 K") << variant;
  }
}

// The current text is ngr_current percent of the CT's full scale. Series 0, 1 and 3 have fixed
// full scales of 5, 30 and 200 A. For series 2 the full scale is ct_primary times
// ct_factor(ef_connection, ct_secondary).
TEST(ConvertRecord, MeteredCurrent) {
  struct Case {
    int32_t ngr_current, ct_series, ef_connection, ct_secondary, ct_primary;
    std::string_view expected;
  };
  // Worked cases: series 0 at 99% gives 5 x 99 / 100 = 4.95; series 1 at 40% gives 30 x 40 / 100 =
  // 12.00; series 2 at 100% with connection 2, secondary 1 and 1000 A primary gives 1000 x 0.05 x
  // 100 / 100 = 50.00.
  const Case cases[] = {
      {99, 0, 0, 0, 200, "4.95"},
      {0, 0, 0, 0, 200, "0.00"},
      {255, 0, 0, 0, 200, "12.75"},
      {40, 1, 0, 0, 200, "12.00"},
      {57, 1, 0, 0, 200, "17.10"},  // 17.0999... in binary
      {255, 3, 0, 0, 200, "510.00"},
      {40, 2, 0, 0, 200, "80.00"},      // Other CT, 5 A terminals, 5 A secondary
      {100, 2, 2, 1, 1000, "50.00"},    // sensitive input, 1 A secondary: x 0.05
      {100, 2, 0, 1, 1000, "200.00"},   // x 0.2
      {100, 2, 1, 0, 1000, "5000.00"},  // x 5
      {100, 2, 1, 1, 1000, "1000.00"},  // x 1
      {100, 2, 2, 0, 1000, "250.00"},   // x 0.25
      {255, 2, 1, 0, 5000, "63750.00"},
      {100, 2, 3, 0, 1000, "0.00"},  // connection outside the table
      {100, 2, 0, 2, 1000, "0.00"},  // secondary outside the table
      // Exact ties round to even, as printf does; near-ties follow the binary value.
      {1, 2, 2, 0, 50, "0.12"},   // 0.125 exactly
      {5, 2, 2, 0, 50, "0.62"},   // 0.625 exactly
      {1, 2, 2, 0, 150, "0.38"},  // 0.375 exactly
      {2, 2, 2, 0, 15, "0.07"},   // 0.0749999...
      {1, 2, 2, 0, 10, "0.03"},   // 0.0250000...1
  };
  for (const Case& c : cases) {
    WorkingSettings s;
    s.ct_series = c.ct_series;
    s.ef_connection = c.ef_connection;
    s.ct_secondary = c.ct_secondary;
    s.ct_primary = c.ct_primary;
    StatusRecord r = record_of(0);
    r.ngr_current = c.ngr_current;
    convert_record(r, s);
    // Compares through view(), so the expected text must match exactly, with two decimals.
    EXPECT_EQ(r.ngr_current_a_text.view(), c.expected)
        << c.ngr_current << "% series " << c.ct_series << " connection " << c.ef_connection
        << " secondary " << c.ct_secondary << " primary " << c.ct_primary;
  }
}

// The voltage text is ngr_voltage percent of the listed setting times the resistor multiplier. For
// example, variant 1 with bit 2 set, index 10 and 100% gives 10000 x 2 x 100 / 100 = 20000.00;
// variant 0 with bit 2 clear, index 7 and 50% gives 800 x 5 x 50 / 100 = 2000.00.
TEST(ConvertRecord, MeteredVoltageAndItsScale) {
  struct Case {
    int32_t variant, port_a, voltage, ngr_voltage;
    int32_t voltage_setting, multiplier;
    std::string_view expected;
  };
  const Case cases[] = {
      {1, 0x04, 10, 100, 10000, 2, "20000.00"},
      {0, 0x00, 7, 50, 800, 5, "2000.00"},
      {0, 0xFB, 7, 50, 800, 5, "2000.00"},
      {2, 0x04, 0, 255, 20, 1, "51.00"},
      {1, 0x00, 3, 33, 650, 1, "214.50"},
      {0, 0x04, 3, 29, 130, 1, "37.70"},
      {0, 0x00, 10, 0, 2000, 5, "0.00"},
      {0, 0x00, 11, 100, 20, 5, "100.00"},  // index outside the list reads entry 0
      {1, 0x00, -1, 100, 100, 1, "100.00"},
      {7, 0x00, 10, 10, 2000, 5, "1000.00"},  // unknown variant reads as the DX-410
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "variant " << c.variant << " port_a " << c.port_a << " voltage " << c.voltage);
    WorkingSettings s;
    s.voltage = c.voltage;
    StatusRecord r = record_of(c.variant);
    r.port_a = c.port_a;
    r.ngr_voltage = c.ngr_voltage;
    // convert_record also returns the setting and multiplier it used, so the caller can show the
    // scale without looking them up again.
    const VoltageScale scale = convert_record(r, s);
    EXPECT_EQ(scale.voltage_setting, c.voltage_setting);
    EXPECT_EQ(scale.resistor_multiplier, c.multiplier);
    EXPECT_EQ(r.ngr_voltage_v_text.view(), c.expected);
  }
}

// The first two calls show that both texts are rebuilt on each call. With a ct_series of 4, -1 or
// 255 the current text keeps "1.00" from the previous 20% of 5 A rather than taking 80%. The
// voltage text still follows: 30% of 200 V x 5 = 300.00.
TEST(ConvertRecord, MeteredTextsFollowEveryPacketUnlessTheCtSeriesIsUnknown) {
  WorkingSettings s;
  s.voltage = 5;  // 200 V
  StatusRecord r = record_of(0);
  r.ngr_current = 99;
  r.ngr_voltage = 10;
  convert_record(r, s);
  ASSERT_EQ(r.ngr_current_a_text.view(), "4.95");
  ASSERT_EQ(r.ngr_voltage_v_text.view(), "100.00");

  r.ngr_current = 20;
  r.ngr_voltage = 20;
  convert_record(r, s);
  EXPECT_EQ(r.ngr_current_a_text.view(), "1.00");
  EXPECT_EQ(r.ngr_voltage_v_text.view(), "200.00");

  for (int32_t series : {4, -1, 255}) {
    s.ct_series = series;
    r.ngr_current = 80;
    r.ngr_voltage = 30;
    convert_record(r, s);
    EXPECT_EQ(r.ngr_current_a_text.view(), "1.00") << series;
    EXPECT_EQ(r.ngr_voltage_v_text.view(), "300.00") << series;
  }
}

// Variant 1 alone takes list b; every other value, including 3, -1 and 128, takes list a. An index
// outside 0 to 10, however large, returns entry 0 of the list.
TEST(VoltageLists, ListsByVariant) {
  const VoltageList a = {20, 60, 100, 130, 170, 200, 340, 800, 1200, 1700, 2000};
  const VoltageList b = {100, 300, 500, 650, 850, 1000, 1700, 4000, 6000, 8500, 10000};
  const VoltageListTexts a_texts = {"20",  "60",  "100",  "130",  "170", "200",
                                    "340", "800", "1200", "1700", "2000"};
  const VoltageListTexts b_texts = {"100",  "300",  "500",  "650",  "850",  "1000",
                                    "1700", "4000", "6000", "8500", "10000"};
  for (int32_t variant : {0, 1, 2, 3, -1, 128}) {
    SCOPED_TRACE(variant);
    const bool hv = variant == 1;
    EXPECT_EQ(voltage_list(variant), hv ? b : a);
    EXPECT_EQ(voltage_list_texts(variant), hv ? b_texts : a_texts);
    for (int32_t index = 0; index < voltage_list_size; ++index) {
      EXPECT_EQ(voltage_setting(variant, index), (hv ? b : a)[index]) << index;
    }
    for (int32_t index : {11, 12, -1, 1000000}) {
      EXPECT_EQ(voltage_setting(variant, index), (hv ? b : a)[0]) << index;
    }
  }
}

// On variant 1, port A bit 2 set gives 2 and clear gives 1. On every other variant, bit 2 set
// gives 1 and clear gives 5. For example 0xFF has bit 2 set, so variant 0 gives 1.
TEST(ResistorMultiplier, FollowsBitTwoAndVariant) {
  struct Case {
    int32_t variant, port_a, expected;
  };
  for (Case c : {Case{0, 0x04, 1}, Case{0, 0x00, 5}, Case{0, 0xFB, 5}, Case{0, 0xFF, 1},
                 Case{2, 0x04, 1}, Case{2, 0xFB, 5}, Case{1, 0x04, 2}, Case{1, 0xFB, 1},
                 Case{1, 0x00, 1}, Case{3, 0x00, 5}, Case{-1, 0x04, 1}}) {
    EXPECT_EQ(resistor_multiplier(c.variant, c.port_a), c.expected)
        << "variant " << c.variant << " port_a " << c.port_a;
  }
}

// The table has connections 0 to 2 by secondaries 0 and 1; any pair outside it gives 0.0.
// EXPECT_EQ compares the doubles exactly.
TEST(CtTables, FactorTableAndOutsideCombinations) {
  struct Case {
    int32_t ef_connection, ct_secondary;
    double expected;
  };
  for (Case c : {Case{0, 0, 1.0}, Case{0, 1, 0.2}, Case{1, 0, 5.0}, Case{1, 1, 1.0},
                 Case{2, 0, 0.25}, Case{2, 1, 0.05}, Case{3, 0, 0.0}, Case{-1, 0, 0.0},
                 Case{0, 2, 0.0}, Case{2, -1, 0.0}, Case{255, 255, 0.0}}) {
    EXPECT_EQ(ct_factor(c.ef_connection, c.ct_secondary), c.expected)
        << c.ef_connection << "/" << c.ct_secondary;
  }
}

// Series 3 without the model flag has no name but still a 200 A full scale. A series outside 0 to
// 3 has an empty name and no full scale. Other CT's 50 A is 1000 A x 0.05, the factor for
// connection 2 with secondary 1.
TEST(CtTables, NamesFullScalesAndAllowedChoices) {
  struct Case {
    int32_t ct_series;
    bool model_flag;
    std::string_view name;
    std::optional<double> full_scale;
  };
  // Other CT: sensitive input, 1 A secondary, 1000 A primary.
  const Case cases[] = {
      {0, false, "ZAVI", 5.0},         {1, false, "KT-RG40-Q", 30.0},
      {2, false, "Other CT", 50.0},    {3, false, "", 200.0},
      {0, true, "TRN-30 series", 5.0}, {1, true, "TRN-50 series", 30.0},
      {2, true, "Other CT", 50.0},     {3, true, "TRN-20 series", 200.0},
      {4, false, "", std::nullopt},    {4, true, "", std::nullopt},
      {-1, true, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ct_series << " model_flag " << c.model_flag);
    EXPECT_EQ(ct_name(c.ct_series, c.model_flag), c.name);
    EXPECT_EQ(ct_full_scale(c.ct_series, 2, 1, 1000), c.full_scale);
  }

  for (int32_t variant : {0, 1, 2}) {
    for (bool flag : {false, true}) {
      for (int32_t series : {0, 1, 2, 3, 4}) {
        // Two refusals: variant 2 may not choose series 2, and series 3 needs the model flag.
        // Series 4 is allowed here even though it has no name or full scale.
        const bool refused = (variant == 2 && series == 2) || (!flag && series == 3);
        EXPECT_EQ(ct_choice_allowed(variant, flag, series), !refused)
            << "variant " << variant << " model_flag " << flag << " series " << series;
      }
    }
  }
}

// Connection 0 and 1 have their own texts and every other value falls to the sensitive text; for
// the secondary, only 0 reads 5A.
TEST(StatusBarTexts, FixedTexts) {
  EXPECT_EQ(ct_connection_text(0), "CT Connection: 5A");
  EXPECT_EQ(ct_connection_text(1), "CT Connection: 1A");
  for (int32_t other : {2, 3, -1}) {
    EXPECT_EQ(ct_connection_text(other), "CT Connection: Sensitive/ZAVI") << other;
  }
  EXPECT_EQ(ct_secondary_text(0), "CT Secondary: 5A");
  for (int32_t other : {1, 2, -1}) EXPECT_EQ(ct_secondary_text(other), "CT Secondary: 1A");

  struct Unit {
    int32_t variant;
    bool model_flag;
    std::optional<std::string_view> name;
  };
  // With the model flag only variant 0 has a name; unknown variants have none with or without the
  // flag.
  for (Unit u :
       {Unit{0, false, "DX-410"}, Unit{1, false, "DX-410HV"}, Unit{2, false, "DX-410AU"},
        Unit{0, true, "MRX-7410"}, Unit{1, true, std::nullopt}, Unit{2, true, std::nullopt},
        Unit{3, false, std::nullopt}, Unit{-1, true, std::nullopt}}) {
    EXPECT_EQ(unit_name(u.variant, u.model_flag), u.name)
        << u.variant << " model_flag " << u.model_flag;
  }
}

// The count has at least seven digits, zero-padded after any sign, and longer numbers are not cut:
// 12345678 keeps all eight digits and -12 becomes -0000012.
TEST(StatusBarTexts, FormattedTexts) {
  EXPECT_EQ(packet_count_text(0).view(), "Packets: 0000000");
  EXPECT_EQ(packet_count_text(1).view(), "Packets: 0000001");
  EXPECT_EQ(packet_count_text(1234).view(), "Packets: 0001234");
  EXPECT_EQ(packet_count_text(9999999).view(), "Packets: 9999999");
  EXPECT_EQ(packet_count_text(12345678).view(), "Packets: 12345678");
  EXPECT_EQ(packet_count_text(-12).view(), "Packets: -0000012");
  EXPECT_EQ(firmware_version_text(0).view(), "Firmware Version: 0");
  EXPECT_EQ(firmware_version_text(31).view(), "Firmware Version: 31");
  EXPECT_EQ(vn_trip_level_text(10000, 2).view(), "Vn Trip Level: 10000 x 2 V");
  EXPECT_EQ(vn_trip_level_text(20, 5).view(), "Vn Trip Level: 20 x 5 V");
  EXPECT_EQ(ct_primary_text(200).view(), "CT Primary: 200A");
  // The most negative int32 must format in full, without its negation overflowing.
  EXPECT_EQ(ct_primary_text(-2147483647 - 1).view(), "CT Primary: -2147483648A");
}

// Arms the counter around conversions that cover each known variant, the model flag, an unknown
// variant, every CT series, an out-of-table code and all flag bits set.
TEST(NoAllocation, ConversionAndLookups) {
  // The counter must see an allocation, or the zero below proves nothing.
  counting_allocations = true;
  // One known allocation while armed proves the replaced operator new is the one being called.
  void* probe = ::operator new(64);
  counting_allocations = false;
  ::operator delete(probe);
  // exchange checks the single count and resets it to zero in one step.
  ASSERT_EQ(allocations.exchange(0), 1);

  StatusRecord records[] = {record_of(0), record_of(1), record_of(2, true), record_of(9)};
  WorkingSettings settings;
  settings.ct_primary = 5000;
  settings.ef_connection = 1;
  counting_allocations = true;
  for (StatusRecord& r : records) {
    r.gf_time_code = 3;
    // Code 200 is outside the tables, so the Error texts are produced without allocating too.
    r.gf_setting_code = 200;
    r.port_a = 0xFF;
    r.ngr_current = 255;
    r.ngr_voltage = 255;
    // The voltage index follows the series, so indexes 0 to 3 and the out-of-list 7 are all
    // covered.
    for (int32_t series : {0, 1, 2, 3, 7}) {
      settings.ct_series = series;
      settings.voltage = series;
      convert_record(r, settings);
    }
    // The results are discarded; only whether an allocation happened matters here.
    voltage_setting(r.unit_variant, 4);
    ct_name(2, r.model_flag);
    unit_name(r.unit_variant, r.model_flag);
    packet_count_text(1234567);
    firmware_version_text(31);
    vn_trip_level_text(10000, 5);
    ct_primary_text(5000);
  }
  // Disarmed before the checks, so allocations made by gtest itself are not counted.
  counting_allocations = false;
  EXPECT_EQ(allocations.load(), 0);
  // Variant 1 with 0xFF has bit 2 set (multiplier 2), and the last index 7 selects 4000 V from
  // list b, so 255% gives 4000 x 2 x 255 / 100 = 20400.00.
  EXPECT_EQ(records[1].ngr_voltage_v_text.view(), "20400.00");
}

}  // namespace
}  // namespace hxt

/*
 * Builds a real MainPage, DetailsPage and StatusBar inside one window and drives them through
 * PageSet, checking child widgets found by object name: texts, visibility, tooltips, palette
 * colours and geometry. The display helper decodes a packet and its unit byte into a StatusRecord,
 * converts it with the fixture's WorkingSettings, and then calls PageSet to relabel for the
 * variant, update the system panels, write the values and set the version. Tests vary the packet
 * bytes or the settings and compare labels with literal strings. Some also check that switching
 * variants or pages leaves no state behind and never narrows the window.
 */
#include "display/page_set.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <string_view>
#include <vector>

#include "display/color_panel.h"
#include "display/details_page.h"
#include "display/main_page.h"
#include "display/status_bar.h"
#include "display/value_tables.h"
#include "link/status_record.h"

namespace hxt {
namespace {

// Unit bytes go last in the sample packet, and decode_unit_byte turns each into variant, model
// flag and firmware version. Later tests expect dx410_au to be named DX-410AU and mrx7410 to be
// named MRX-7410.
constexpr uint8_t dx410 = 0x07;  // firmware 7
constexpr uint8_t dx410_hv = 0x87;
constexpr uint8_t dx410_au = 0x47;
constexpr uint8_t mrx7410 = 0x27;

using Packet = std::array<uint8_t, packet_size>;

// A packet with a value in every field, so that a field written from the wrong byte shows.
Packet sample_packet(uint8_t unit_byte) {
  // Bytes follow the record's fields in order, with two-byte values high byte first. Index 19 is
  // port_a, which the asterisk test overwrites, and the unit byte comes last.
  return {10,              // gf_time_code
          5,               // gf_setting_code
          3,               // pulse_time_code
          0xFF,     0x38,  // ngr_cal -200
          40,              // ngr_current
          50,              // ngr_voltage
          0x01,     0x2C,  // ngr_change 300
          0x40,            // trip_status: trap
          0x81,            // setpoint_status: ground fault, CT latch
          17,              // relay_status
          170,             // switches
          3,        4,    5,
          6,        7,    8,  // record head, net mode, net GF time, setting, pulse, switches
          0xC5,               // port_a: bits 0, 2, 6, 7
          0x99,               // spare_port, shown nowhere
          0x40,               // port_g: pulse input bit
          0x20,               // port_h: unit healthy
          unit_byte};
}

// The pages are created with window as their parent, so the window owns them. pages holds
// references to them and must be declared after them, because members are built in declaration
// order.
class PageSetTest : public testing::Test {
 protected:
  QWidget window;
  MainPage* main_page = new MainPage(&window);
  DetailsPage* details_page = new DetailsPage(&window);
  StatusBar* status_bar = new StatusBar(&window);
  PageSet pages{*main_page, *details_page, *status_bar};
  // Passed by reference to the conversion and panel updates, which can change ct_selected and
  // ct_series, as CtPanelsAndTheCtCheck expects.
  WorkingSettings settings;

  // Latin-1 conversion with an explicit length, so the view needs no terminating null.
  static QString qname(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  template <typename T = QLabel>
  T* find(std::string_view name) {
    T* widget = window.findChild<T*>(qname(name));
    // Returns nullptr after recording the failure; callers dereference the result directly.
    if (widget == nullptr) ADD_FAILURE() << "no widget " << name;
    return widget;
  }
  QString text(std::string_view name) {
    // Buttons are tried first because findChild<QLabel*> does not match them; any other name is
    // read as a QLabel.
    if (auto* button = window.findChild<QAbstractButton*>(qname(name))) {
      return button->text();
    }
    return find(name)->text();
  }
  // isHidden reads the widget's own hidden flag, so it works although the window is never shown;
  // isVisible would be false for every child.
  bool shown(std::string_view name) { return !find<QWidget>(name)->isHidden(); }

  // What the packet handler does with an accepted packet.
  void display(const Packet& packet) {
    StatusRecord record;
    decode_packet(packet.data(), record);
    // The decoded identity is copied into the record before conversion, because the page calls
    // below take variant, model flag and version from the record.
    const UnitIdentity id = decode_unit_byte(record.unit_byte);
    record.unit_variant = id.unit_variant;
    record.model_flag = id.model_flag;
    record.firmware_version = id.firmware_version;
    // The scale returned by the conversion supplies the resistor multiplier for the voltage panel.
    const VoltageScale scale = convert_record(record, settings);
    pages.apply_variant_labels(record.unit_variant);
    pages.update_system_panels(record.unit_variant, record.model_flag, settings,
                               scale.resistor_multiplier);
    pages.write_values(record, settings);
    pages.set_version_text(record.firmware_version);
  }

  // Collects the value label of every row on both pages, hidden rows included.
  std::vector<QLabel*> value_fields() {
    std::vector<QLabel*> fields;
    for (const PageRowWidgets* rows : {&main_page->rows(), &details_page->rows()}) {
      for (const RowWidgets& row : *rows) fields.push_back(row.value);
    }
    return fields;
  }
};

struct Expect {
  std::string_view name;
  std::string_view text;
};

TEST_F(PageSetTest, DecodedPacketFillsBothPages) {
  settings.ct_selected = true;
  settings.ct_series = 1;
  settings.voltage_selected = false;
  // The CT is chosen and the voltage is not, so the current rows convert (40 % of the CT gives
  // 12.00) while both voltage rows read Not Configured.
  display(sample_packet(dx410));
  // Plain byte rows show the raw number (relay 17, switches 170, the six network bytes 3 to 8).
  // Bit rows use word tables, such as port_a 0xC5 giving PA0 Latching. Rows never shown (S5, PH0,
  // PA6, PA7, PG7) are still written.
  for (const Expect& e : {
           Expect{"main_gftime_E", "10.0"},
           Expect{"main_gfsetting_E", "15"},
           Expect{"main_pulsetime_E", "1.6"},
           Expect{"main_ngrcal_E", "-200"},
           Expect{"main_ngrcurrent_E", "40"},
           Expect{"main_ngrvoltage_E", "50"},
           Expect{"main_ngrchange_E", "300"},
           Expect{"main_current_E", "12.00"},
           Expect{"main_voltage_E", "Not Configured"},
           Expect{"main_config0_E", "Latching"},
           Expect{"main_config1_E", "Non Latching"},
           Expect{"main_config2_E", "20 K"},
           Expect{"main_config3_E", "60 Hz"},
           Expect{"main_config4_E", "Non Fail Safe"},
           Expect{"main_config5_E", "Pulsing"},
           Expect{"main_tripstat0_E", "No Trip"},
           Expect{"main_tripstat1_E", "No Trip"},
           Expect{"main_portH5_E", "Healthy"},
           Expect{"main_S7_E", "Trip"},
           Expect{"detail_gftime_E", "10.0"},
           Expect{"detail_gfsetting_E", "15"},
           Expect{"detail_pulsetime_E", "1.6"},
           Expect{"detail_ngrcal_E", "-200"},
           Expect{"detail_ngrchange_E", "300"},
           Expect{"detail_relaystatus_E", "17"},
           Expect{"detail_current_E", "12.00"},
           Expect{"detail_voltage_E", "Not Configured"},
           Expect{"detail_switches_E", "170"},
           Expect{"detail_recordhead_E", "3"},
           Expect{"detail_netmode_E", "4"},
           Expect{"detail_netgftime_E", "5"},
           Expect{"detail_netgfsetting_E", "6"},
           Expect{"detail_netpulsetime_E", "7"},
           Expect{"detail_netswitches_E", "8"},
           Expect{"T0_E", "No Trip"},
           Expect{"T2_E", "OK"},
           Expect{"T6_E", "Internal Fault"},
           Expect{"T7_E", "No Trip"},
           Expect{"S0_E", "Detected"},
           Expect{"S1_E", "None"},
           Expect{"S7_E", "Trip"},
           Expect{"S5_E", "0"},
           Expect{"PA0_E", "Latching"},
           Expect{"PA2_E", "20 K"},
           Expect{"PA5_E", "Pulsing"},
           Expect{"PA6_E", "1"},
           Expect{"PA7_E", "1"},
           Expect{"PG0_E", "Positive"},
           Expect{"PG6_E", "Off"},
           Expect{"PG7_E", "0"},
           Expect{"PH3_E", "Off"},
           Expect{"PH5_E", "Healthy"},
           Expect{"PH0_E", "0"},
       }) {
    EXPECT_EQ(text(e.name), qname(e.text)) << e.name;
  }
  // The version comes from the unit byte, not from the packet body.
  EXPECT_EQ(text("version_P"), "Firmware Version: 7");
}

TEST_F(PageSetTest, AsteriskRowsFollowTheirOwnParameterOnBothPages) {
  struct Case {
    bool ct_selected;
    bool voltage_selected;
    std::string_view current;
    std::string_view voltage;
  };
  // 50 % of 800 V with multiplier 5 (port_a bit 2 clear); 40 % of a 30 A CT.
  for (const Case& c :
       {Case{false, false, "Not Configured", "Not Configured"},
        Case{true, false, "12.00", "Not Configured"},
        Case{false, true, "Not Configured", "2000.00"}, Case{true, true, "12.00", "2000.00"}}) {
    settings.ct_selected = c.ct_selected;
    settings.ct_series = 1;
    settings.voltage_selected = c.voltage_selected;
    // Voltage code 7 is the 800 V setting that the voltage-panel test shows for variant 0.
    settings.voltage = 7;
    Packet packet = sample_packet(dx410);
    // Byte 19 is port_a; clearing it gives the multiplier 5 named above.
    packet[19] = 0x00;
    display(packet);
    for (std::string_view name : {"main_current_E", "detail_current_E"}) {
      EXPECT_EQ(text(name), qname(c.current)) << name << " " << c.ct_selected;
    }
    for (std::string_view name : {"main_voltage_E", "detail_voltage_E"}) {
      EXPECT_EQ(text(name), qname(c.voltage)) << name << " " << c.voltage_selected;
    }
  }
}

TEST_F(PageSetTest, CodesOutsideTheirTablesReadError) {
  Packet packet = sample_packet(dx410);
  // Each of the three codes is out of range for its table, and all six fields on both pages must
  // read Error.
  packet[0] = 11;
  packet[1] = 255;
  packet[2] = 200;
  display(packet);
  for (std::string_view name : {"main_gftime_E", "main_gfsetting_E", "main_pulsetime_E",
                                "detail_gftime_E", "detail_gfsetting_E", "detail_pulsetime_E"}) {
    EXPECT_EQ(text(name), "Error") << name;
  }
}

TEST_F(PageSetTest, DX410AUShowsItsOwnSettingTexts) {
  settings.ct_selected = true;
  settings.ct_series = 0;
  Packet packet = sample_packet(dx410_au);
  // On this unit gf_time code 10, which reads 10.0 on a DX-410, reads 0.50. Setting code 0 reads
  // 125 mA, and ngr_current 40 with ct_series 0 gives 2.00.
  packet[1] = 0;
  display(packet);
  EXPECT_EQ(text("main_gftime_E"), "0.50");
  EXPECT_EQ(text("detail_gfsetting_E"), "125 mA");
  EXPECT_EQ(text("main_current_E"), "2.00");
}

TEST_F(PageSetTest, ClearDisplayBlanksEveryValueFieldAndTheVersion) {
  settings.ct_selected = true;
  settings.voltage_selected = true;
  display(sample_packet(dx410_au));
  // The counter is set before clearing so the test can show that clear_display leaves it alone.
  pages.set_packet_count(42);
  ASSERT_EQ(text("unit_P"), "DX-410AU");

  pages.clear_display();
  const std::vector<QLabel*> fields = value_fields();
  // 19 value fields on the Main page and 57 on the Details page, every one of which must read the
  // dash placeholder.
  EXPECT_EQ(fields.size(), 19u + 57u);
  for (QLabel* field : fields) {
    EXPECT_EQ(field->text(), "-----") << field->objectName().toStdString();
  }
  // Hidden rows too: never shown, and hidden for this variant.
  EXPECT_TRUE(find("PH7_E")->isHidden());
  EXPECT_TRUE(find("detail_pulsetime_E")->isHidden());
  EXPECT_EQ(text("PH7_E"), "-----");
  EXPECT_EQ(text("version_P"), "");
  // Captions, counter, unit and system panels stay.
  EXPECT_EQ(text("main_gftime_L"), "EF Trip Time (s)");
  EXPECT_EQ(text("packetcount_P"), "Packets: 0000042");
  EXPECT_EQ(text("unit_P"), "DX-410AU");
  EXPECT_EQ(text("voltage_P"), "Vn Trip Level: 20 x 1 V");
}

// Row names here carry no suffix; the test appends _L and _E and checks caption and value
// together.
struct VariantCase {
  int variant;
  std::vector<Expect> captions;
  std::vector<std::string_view> shown;
  std::vector<std::string_view> hidden;
};

TEST_F(PageSetTest, VariantSetsCaptionsAndVisibilityOnBothPages) {
  // Rows hidden and captionless under every variant.
  const std::vector<std::string_view> never{"PA6", "PA7", "PG7", "S5",  "S2",
                                            "S3",  "PH0", "PH4", "PH6", "PH7"};
  // Variant 0 shows the pulse and config4 rows and hides the S7 rows. Variant 1 shows only
  // config4. Variant 2 shows the S7 rows, hides both of the others, and switches GF and NGR
  // wording to EF and NER.
  const VariantCase cases[] = {
      {0,
       {{"main_gftime_L", "GF Trip Time (s)"},
        {"detail_gfsetting_L", "GF Trip Level (% CT Rating)"},
        {"main_current_L", "*NGR Current (A)"},
        {"T0_L", "Ground Fault"},
        {"PH2_L", "K2, GF LED"},
        {"detail_netgftime_L", "Net GF Time"}},
       {"main_pulsetime", "detail_pulsetime", "detail_netpulsetime", "main_config5", "PA5", "PG6",
        "main_config4", "PA4"},
       {"main_S7", "S6", "S7"}},
      {1,
       {{"main_gfsetting_L", "GF Trip Level (% CT Rating)"}, {"S0_L", "Ground Fault"}},
       {"main_config4", "PA4"},
       {"main_pulsetime", "detail_pulsetime", "detail_netpulsetime", "main_config5", "PA5", "PG6",
        "main_S7", "S6", "S7"}},
      {2,
       {{"main_gftime_L", "EF Trip Time (s)"},
        {"detail_gftime_L", "EF Trip Time (s)"},
        {"main_gfsetting_L", "EF Trip Level"},
        {"detail_ngrcurrent_L", "NER Current (% FS)"},
        {"main_ngrvoltage_L", "NER Voltage (% Setting)"},
        {"main_current_L", "*NER Current (A)"},
        {"detail_voltage_L", "*NER Voltage (V)"},
        {"main_config1_L", "EF-Trip Latch"},
        {"PA1_L", "EF-Trip Latch"},
        {"main_tripstat0_L", "Earth Fault"},
        {"T0_L", "Earth Fault"},
        {"S0_L", "Earth Fault"},
        {"detail_netgftime_L", "Net EF Time"},
        {"detail_netgfsetting_L", "Net EF Setting"},
        {"PH2_L", "K2, EF LED"},
        {"S6_L", "CT Error"},
        {"S7_L", "CT Latch"}},
       {"main_S7", "S6", "S7"},
       {"main_pulsetime", "detail_pulsetime", "detail_netpulsetime", "main_config5", "PA5", "PG6",
        "main_config4", "PA4"}},
  };
  // From every variant to every variant, so nothing depends on the previous one.
  for (const VariantCase& from : cases) {
    for (const VariantCase& c : cases) {
      // Applying from and then c, for all nine pairs including a variant to itself, shows that c's
      // result does not depend on what was shown before.
      pages.apply_variant_labels(from.variant);
      pages.apply_variant_labels(c.variant);
      SCOPED_TRACE(testing::Message() << "variant " << from.variant << " -> " << c.variant);
      for (const Expect& e : c.captions) {
        EXPECT_EQ(text(e.name), qname(e.text)) << e.name;
      }
      for (std::string_view row : c.shown) {
        EXPECT_TRUE(shown(std::string(row) + "_L") && shown(std::string(row) + "_E")) << row;
      }
      for (std::string_view row : c.hidden) {
        EXPECT_FALSE(shown(std::string(row) + "_L") || shown(std::string(row) + "_E")) << row;
      }
      for (std::string_view row : never) {
        EXPECT_FALSE(shown(std::string(row) + "_L") || shown(std::string(row) + "_E")) << row;
        EXPECT_EQ(text(std::string(row) + "_L"), "") << row;
      }
      // These rows are shown for every variant.
      EXPECT_TRUE(shown("main_ngrcal_E") && shown("T5_E") && shown("PH5_L"));
    }
  }
}

TEST_F(PageSetTest, VariantOutsideTheKnownThreeChangesNothing) {
  // Variant 2 sets a known state first; each unknown value must leave its captions and visibility
  // as they were.
  pages.apply_variant_labels(2);
  for (int variant : {3, -1, 255}) {
    pages.apply_variant_labels(variant);
    EXPECT_EQ(text("main_gftime_L"), "EF Trip Time (s)") << variant;
    EXPECT_TRUE(shown("main_S7_E")) << variant;
    EXPECT_FALSE(shown("main_pulsetime_E")) << variant;
    EXPECT_TRUE(shown("main_ngrcal_E")) << variant;
  }
}

TEST_F(PageSetTest, HiddenRowsKeepTheirPlace) {
  pages.apply_variant_labels(0);
  // The argument is the current window width; 0 lets the layout choose its own.
  pages.apply_main_layout(0);
  pages.apply_details_layout(0);
  const QRect calibration = find("main_ngrcal_E")->geometry();
  const QRect pulse = find("main_pulsetime_E")->geometry();
  const QRect net_switches = find("detail_netswitches_E")->geometry();

  pages.apply_variant_labels(2);
  pages.apply_main_layout(0);
  pages.apply_details_layout(0);
  EXPECT_TRUE(find("main_pulsetime_E")->isHidden());
  EXPECT_EQ(find("main_ngrcal_E")->geometry(), calibration);
  EXPECT_EQ(find("main_pulsetime_E")->geometry(), pulse);
  EXPECT_EQ(find("detail_netswitches_E")->geometry(), net_switches);
  // Calibration stays below the pulse-time slot even with pulse time hidden, so hiding a row does
  // not pull later rows up.
  EXPECT_GT(calibration.y(), pulse.y() + pulse.height());
}

TEST_F(PageSetTest, SetBaseCaptionsRestoresStartUpCaptions) {
  pages.apply_variant_labels(2);
  // Variant 2's EF wording must give way to the GF wording, and the never-shown PA7 caption stays
  // empty.
  pages.set_base_captions();
  for (const Expect& e :
       {Expect{"main_gftime_L", "GF Trip Time (s)"},
        Expect{"detail_netgfsetting_L", "Net GF Setting"}, Expect{"T0_L", "Ground Fault"},
        Expect{"PA7_L", ""}, Expect{"Long_Label", "GF Trip Level (% CT Rating)"},
        Expect{"Long_ST", "Not Configured"}}) {
    EXPECT_EQ(text(e.name), qname(e.text)) << e.name;
  }
}

TEST_F(PageSetTest, HintOnBothAsteriskRowsOfBothPages) {
  const QString hint = "Requires Voltage and CT selections to be set.";
  // Caption and value of the current and voltage rows carry the hint on both pages.
  for (std::string_view name :
       {"main_current_L", "main_current_E", "main_voltage_L", "main_voltage_E", "detail_current_L",
        "detail_current_E", "detail_voltage_L", "detail_voltage_E"}) {
    EXPECT_EQ(find(name)->toolTip(), hint) << name;
  }
  // Other rows carry no tooltip.
  for (std::string_view name : {"main_ngrcurrent_L", "main_ngrvoltage_E", "detail_ngrcal_E"}) {
    EXPECT_EQ(find(name)->toolTip(), "") << name;
  }
}

struct PanelCase {
  std::string_view label;
  int variant;
  bool model_flag;
  bool ct_selected;
  int ct_series;
  int ef_connection;
  int ct_secondary;
  int ct_primary;
  std::array<std::string_view, 4> panels;  // efct_P, ef_connection_P, ct_primary_P, ct_secondary_P
  // The expected settings after update_system_panels, which clears a CT choice the unit cannot
  // take and resets its series.
  bool ct_selected_after;
  int ct_series_after;
};

TEST_F(PageSetTest, CtPanelsAndTheCtCheck) {
  // ct_series 0 names ZAVI, and series 1 and 3 name the TRN series when the model flag is set.
  // Series 2 (Other CT) shows connection, primary and secondary. Other CT on variant 2, and series
  // 3 without the model flag, fall back to the CT Selection prompt and clear the choice to series
  // 0. With no CT chosen the series is kept.
  const PanelCase cases[] = {
      {"no CT", 0, false, false, 1, 0, 0, 200, {"", "CT Selection", "", ""}, false, 1},
      {"ZAVI", 0, false, true, 0, 0, 0, 200, {"ZAVI", "", "", ""}, true, 0},
      {"TRN-50", 0, true, true, 1, 0, 0, 200, {"TRN-50 series", "", "", ""}, true, 1},
      {"TRN-20", 0, true, true, 3, 0, 0, 200, {"TRN-20 series", "", "", ""}, true, 3},
      {"Other 5A",
       0,
       false,
       true,
       2,
       0,
       0,
       300,
       {"Other CT", "CT Connection: 5A", "CT Primary: 300A", "CT Secondary: 5A"},
       true,
       2},
      {"Other 1A",
       1,
       false,
       true,
       2,
       1,
       1,
       5000,
       {"Other CT", "CT Connection: 1A", "CT Primary: 5000A", "CT Secondary: 1A"},
       true,
       2},
      {"Other sensitive",
       0,
       true,
       true,
       2,
       2,
       0,
       5,
       {"Other CT", "CT Connection: Sensitive/ZAVI", "CT Primary: 5A", "CT Secondary: 5A"},
       true,
       2},
      {"Other CT on AU", 2, false, true, 2, 0, 0, 300, {"", "CT Selection", "", ""}, false, 0},
      {"series 3 without MRX",
       0,
       false,
       true,
       3,
       0,
       0,
       200,
       {"", "CT Selection", "", ""},
       false,
       0},
  };
  for (const PanelCase& c : cases) {
    // Start from a full Other-CT display, so panels that must empty are seen to.
    WorkingSettings other;
    other.ct_selected = true;
    other.ct_series = 2;
    // Fills all four panels, so a case that must empty one shows it did.
    pages.update_system_panels(0, false, other, 1);

    settings.ct_selected = c.ct_selected;
    settings.ct_series = c.ct_series;
    settings.ef_connection = c.ef_connection;
    settings.ct_secondary = c.ct_secondary;
    settings.ct_primary = c.ct_primary;
    pages.update_system_panels(c.variant, c.model_flag, settings, 1);
    EXPECT_EQ(text("efct_P"), qname(c.panels[0])) << c.label;
    EXPECT_EQ(text("ef_connection_P"), qname(c.panels[1])) << c.label;
    EXPECT_EQ(text("ct_primary_P"), qname(c.panels[2])) << c.label;
    EXPECT_EQ(text("ct_secondary_P"), qname(c.panels[3])) << c.label;
    EXPECT_EQ(settings.ct_selected, c.ct_selected_after) << c.label;
    EXPECT_EQ(settings.ct_series, c.ct_series_after) << c.label;
  }
}

// The fallback also reaches the values: both current rows read Not Configured although the CT was
// chosen when the packet arrived.
TEST_F(PageSetTest, AUReportingWithOtherCtStoredAsksForANewCt) {
  settings.ct_selected = true;
  settings.ct_series = 2;
  display(sample_packet(dx410_au));
  EXPECT_EQ(text("efct_P"), "");
  EXPECT_EQ(text("ef_connection_P"), "CT Selection");
  EXPECT_EQ(text("main_current_E"), "Not Configured");
  EXPECT_EQ(text("detail_current_E"), "Not Configured");
}

TEST_F(PageSetTest, VoltagePanelAndUnitCaption) {
  struct Case {
    int variant;
    bool model_flag;
    bool voltage_selected;
    int voltage;
    int multiplier;
    std::string_view voltage_text;
    std::string_view unit_text;
  };
  // Cases run in order on one page set. The variant 2 with model flag case passes only because the
  // case before it left MRX-7410 in unit_P. The voltage panel shows the setting times the
  // multiplier, or Voltage Trip Level when no voltage is chosen.
  for (const Case& c : {Case{0, false, true, 7, 5, "Vn Trip Level: 800 x 5 V", "DX-410"},
                        Case{1, false, true, 10, 2, "Vn Trip Level: 10000 x 2 V", "DX-410HV"},
                        Case{2, false, true, 0, 1, "Vn Trip Level: 20 x 1 V", "DX-410AU"},
                        Case{0, true, false, 7, 5, "Voltage Trip Level", "MRX-7410"},
                        // MRX-7410 with the AU bits: the unit caption stays as it was.
                        Case{2, true, false, 7, 5, "Voltage Trip Level", "MRX-7410"},
                        Case{1, true, true, 3, 1, "Vn Trip Level: 650 x 1 V", "MRX-7410"}}) {
    settings.voltage_selected = c.voltage_selected;
    settings.voltage = c.voltage;
    pages.update_system_panels(c.variant, c.model_flag, settings, c.multiplier);
    EXPECT_EQ(text("voltage_P"), qname(c.voltage_text)) << c.variant;
    EXPECT_EQ(text("unit_P"), qname(c.unit_text)) << c.variant;
  }
}

TEST_F(PageSetTest, MRX7410PacketNamesTheUnitAndItsCt) {
  settings.ct_selected = true;
  settings.ct_series = 0;
  // With the model flag set, ct_series 0 names TRN-30 series, where a DX-410 shows ZAVI.
  display(sample_packet(mrx7410));
  EXPECT_EQ(text("unit_P"), "MRX-7410");
  EXPECT_EQ(text("efct_P"), "TRN-30 series");
}

TEST_F(PageSetTest, VersionAndPacketCounterTexts) {
  pages.set_version_text(31);
  // The count is zero-padded to seven digits.
  pages.set_packet_count(1234);
  EXPECT_EQ(text("version_P"), "Firmware Version: 31");
  EXPECT_EQ(text("packetcount_P"), "Packets: 0001234");
  pages.set_packet_count(0);
  EXPECT_EQ(text("packetcount_P"), "Packets: 0000000");
}

TEST_F(PageSetTest, ColoursReachHiddenRowsAndEveryArea) {
  const ColorScheme scheme{QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90),
                           QColor(200, 0, 0)};
  pages.apply_variant_labels(0);
  pages.apply_colors(scheme);
  // Rows hidden for variant 0 (main_S7, S7) and rows never shown (PA6, PH7) get the data colours
  // too, so a row shown later already has them.
  for (std::string_view name : {"main_gftime_E", "main_S7_E", "S7_E", "PA6_E", "PH7_E"}) {
    EXPECT_EQ(find(name)->palette().color(QPalette::Window), scheme.data_background) << name;
    EXPECT_EQ(find(name)->palette().color(QPalette::WindowText), scheme.data_text) << name;
  }
  EXPECT_EQ(find("packetcount_P")->palette().color(QPalette::Window), scheme.data_background);
  EXPECT_EQ(find("packetcount_P")->palette().color(QPalette::WindowText), scheme.data_text);
  for (std::string_view name :
       {"voltage_P", "efct_P", "ef_connection_P", "ct_primary_P", "ct_secondary_P"}) {
    EXPECT_EQ(find<QWidget>(name)->palette().color(QPalette::Window), scheme.clickable_background)
        << name;
  }
  for (std::string_view name : {"unit_type_CB", "comport_CB"}) {
    EXPECT_EQ(find<QComboBox>(name)->palette().color(QPalette::Button), scheme.clickable_background)
        << name;
  }
  for (std::string_view name :
       {"Main_Panel", "Main_1_P", "Main_3_P", "Detail_Panel", "Details_4_P", "Status_P"}) {
    EXPECT_EQ(find<QWidget>(name)->palette().color(QPalette::Window), scheme.background) << name;
  }
  // The colour editor is put away, so its panel blends into the background.
  EXPECT_EQ(find<QWidget>("Color_P")->palette().color(QPalette::Window), scheme.background);
  // The colour editor keeps the applied scheme, so it starts from the current colours when opened.
  EXPECT_EQ(main_page->Color_P->scheme().data_text, scheme.data_text);
  // Row-two indicators keep their own colours.
  EXPECT_EQ(find("unit_P")->palette().color(QPalette::Window), QColor(0, 0, 0));
}

TEST_F(PageSetTest, LayoutFitsTheLongestTextsAndStacksPageAndStatusBar) {
  // These settings and the packet give the longest panel texts: Other CT, sensitive connection, a
  // 5000 A primary, the HV voltage and a seven-digit count.
  settings.ct_selected = true;
  settings.ct_series = 2;
  settings.ef_connection = 2;
  settings.ct_primary = 5000;
  settings.voltage_selected = true;
  settings.voltage = 10;
  display(sample_packet(dx410_hv));
  pages.set_packet_count(9999999);

  const QSize main_size = pages.apply_main_layout(0);
  EXPECT_GE(main_size.width(), 750);
  // The page sits at the top-left, and the status bar fills the rest of the returned height at the
  // same width.
  EXPECT_EQ(main_page->geometry(), QRect(0, 0, main_size.width(), main_page->height()));
  EXPECT_EQ(status_bar->geometry(), QRect(0, main_page->height(), main_size.width(),
                                          main_size.height() - main_page->height()));
  // The unit combo lies exactly over the unit panel.
  EXPECT_EQ(find<QWidget>("unit_type_CB")->geometry(), find("unit_P")->geometry());

  // Framed panels and fields need their frame beside the text; captions have none.
  const auto fits = [](QWidget* widget, const QString& text) {
    return widget->fontMetrics().horizontalAdvance(text) + 2 <= widget->width();
  };
  const auto caption_fits = [](QWidget* widget, const QString& text) {
    return widget->fontMetrics().horizontalAdvance(text) <= widget->width();
  };
  for (std::string_view name : {"voltage_P", "efct_P", "ef_connection_P", "ct_primary_P",
                                "ct_secondary_P", "packetcount_P", "version_P"}) {
    EXPECT_TRUE(fits(find<QWidget>(name), text(name))) << name << " " << text(name).toStdString();
  }
  EXPECT_TRUE(fits(find("main_voltage_E"), "Not Configured"));
  EXPECT_TRUE(fits(find("main_gfsetting_E"), "750 mA"));
  EXPECT_TRUE(caption_fits(find("main_gfsetting_L"), "GF Trip Level (% CT Rating)"));

  // Main, Details, Main: the window never narrows.
  const QSize details_size = pages.apply_details_layout(main_size.width());
  EXPECT_GE(details_size.width(), main_size.width());
  EXPECT_EQ(status_bar->y(), details_page->height());
  EXPECT_TRUE(fits(find("detail_voltage_E"), "Not Configured"));
  EXPECT_TRUE(caption_fits(find("detail_gfsetting_L"), "GF Trip Level (% CT Rating)"));
  // Going back to Main with the Details width keeps that width instead of shrinking to Main's own
  // need.
  const QSize back = pages.apply_main_layout(details_size.width());
  EXPECT_EQ(back.width(), details_size.width());
}

}  // namespace
}  // namespace hxt

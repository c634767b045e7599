// Value fields that report a trip or a fault stand out in the alarm pair while it lasts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "display/colors.h"
#include "display/details_page.h"
#include "display/field_style.h"
#include "display/main_page.h"
#include "display/page_set.h"
#include "display/status_bar.h"
#include "display/value_tables.h"

namespace hxt {
namespace {

// Builds the three pages on one window and feeds them records through convert_record and
// write_values. Field colours are then compared with a default ColorScheme.
class AlarmFieldsTest : public testing::Test {
 protected:
  void SetUp() override {
    record.unit_byte = 0x47;  // DX-410AU: the CT latch row is shown
    record.unit_variant = 2;
    record.port_h = 0x20;  // unit healthy
    record.port_a = 0x20;  // K1 function "Trip": a setting, not an alarm
    show(record);
  }

  // Runs the record through conversion and then onto all three pages, the path each record takes
  // in these tests.
  void show(StatusRecord& r) {
    convert_record(r, settings);
    pages.write_values(r, settings);
  }

  QLabel* field(const char* name) { return window.findChild<QLabel*>(QLatin1String(name)); }

  // A field counts as coloured only when both palette roles match and it fills its background.
  // Without autoFillBackground, the Window colour would not be painted.
  static bool in_colors(QLabel* label, const QColor& background, const QColor& text) {
    const QPalette p = label->palette();
    return p.color(QPalette::Window) == background && p.color(QPalette::WindowText) == text &&
           label->autoFillBackground();
  }

  // window is declared first, so it is destroyed last. PageSet, which holds references to the
  // pages, is gone before window deletes its child pages.
  QWidget window;
  MainPage* main_page = new MainPage(&window);
  DetailsPage* details_page = new DetailsPage(&window);
  StatusBar* status_bar = new StatusBar(&window);
  PageSet pages{*main_page, *details_page, *status_bar};
  WorkingSettings settings;
  StatusRecord record;
  ColorScheme scheme;
};

TEST_F(AlarmFieldsTest, TripAndFaultFieldsTakeTheAlarmPairWhileSet) {
  const char* alarm_fields[] = {"main_tripstat0_E", "T0_E", "T6_E", "main_S7_E", "S7_E",
                                "main_portH5_E",    "PH5_E"};
  // S0_E stays quiet even though setpoint bit 0 is set below. PA5_E stays quiet with port A bit 5
  // set in SetUp. A set bit alone does not make an alarm.
  const char* quiet_fields[] = {
      "main_tripstat1_E", "T1_E", "main_config5_E", "PA5_E", "S0_E", "PH3_E", "main_ngrcurrent_E"};
  for (const char* name : alarm_fields) {
    EXPECT_TRUE(in_colors(field(name), scheme.data_background, scheme.data_text)) << name;
  }

  record.trip_status = 0x41;      // ground fault trip, trap
  record.setpoint_status = 0x81;  // CT latch "Trip", ground fault "Detected"
  record.port_h = 0x08;           // K1 on, K4 "Fault"
  show(record);
  for (const char* name : alarm_fields) {
    EXPECT_TRUE(in_colors(field(name), scheme.alarm_background, scheme.alarm_text))
        << name << " shows " << field(name)->text().toStdString();
  }
  for (const char* name : quiet_fields) {
    EXPECT_TRUE(in_colors(field(name), scheme.data_background, scheme.data_text)) << name;
  }
  // The alarmed port H field shows the fault text as well as the colour.
  EXPECT_EQ(field("main_portH5_E")->text(), "Fault");

  record.trip_status = 0x00;
  record.setpoint_status = 0x00;
  record.port_h = 0x20;
  // Clearing the bits returns every alarm field to the data pair.
  show(record);
  for (const char* name : alarm_fields) {
    EXPECT_TRUE(in_colors(field(name), scheme.data_background, scheme.data_text)) << name;
  }
}

TEST_F(AlarmFieldsTest, NewDataColoursWaitUntilTheAlarmEnds) {
  record.trip_status = 0x01;
  show(record);
  ColorScheme dark;
  dark.data_background = QColor(20, 20, 20);
  dark.data_text = QColor(230, 230, 230);
  // Colours applied during an alarm reach quiet fields at once. The alarmed field keeps the alarm
  // pair until the alarm ends.
  pages.apply_colors(dark);
  EXPECT_TRUE(in_colors(field("T0_E"), scheme.alarm_background, scheme.alarm_text));
  EXPECT_TRUE(in_colors(field("T1_E"), dark.data_background, dark.data_text));

  // Clearing the display ends the alarm, and the field then takes the newer data pair rather than
  // the old one.
  pages.clear_display();  // "-----" is no alarm
  EXPECT_TRUE(in_colors(field("T0_E"), dark.data_background, dark.data_text));
  EXPECT_FALSE(shows_alarm(field("T0_E")));
}

}  // namespace
}  // namespace hxt

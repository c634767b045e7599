/*
 * Checks the pure layout functions for the Main page, the Details page and the status bar against
 * rectangles worked out by hand. main_measures and details_measures fix every font-derived size,
 * so each expected number can be traced from row height, gap and field widths. The tests look up
 * rows and headings by name. They index the returned rects arrays in the same order as
 * main_rows(), details_rows() and the heading lists. Each test calls a layout function with a gap
 * and the current window width, then compares the result field by field.
 */
#include "display/page_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "display/page_rows.h"

// Readable rectangles in failure messages.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace hxt {
namespace {

// Linear search by name. A missing name records a non-fatal failure and returns 0, so the test
// goes on and checks row 0 instead of indexing out of range.
std::size_t index_of(std::span<const PageRow> rows, std::string_view name) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name) return i;
  }
  ADD_FAILURE() << "no row " << name;
  return 0;
}

// Same lookup over headings. The index selects into g.headings and g.markers, which follow the
// order of the heading list passed in.
std::size_t heading_index(std::span<const PageHeading> headings, std::string_view name) {
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (headings[i].name == name) return i;
  }
  ADD_FAILURE() << "no heading " << name;
  return 0;
}

// Captions 150 wide, values 50 (" 750 mA ") and 100 (" Not Configured "), rows 17 high.
MainMeasures main_measures() {
  MainMeasures m;
  m.row_height = 17;
  m.caption_width = 150;
  m.narrow_width = 50;
  m.wide_width = 100;
  // Sizes in heading-list order. The widths 70, 101 and 231 feed the centring test, e.g. setpoints
  // at (224 - 70) / 2 = 77.
  m.headings = {{70, 17}, {101, 17}, {231, 17}, {80, 17}};
  m.group_top = 20;
  m.com_label = {50, 17};
  m.combo_height = 24;
  m.button_height = 28;
  m.trends_width = 80;
  m.color_label_width = 100;
  return m;
}

DetailsMeasures details_measures() {
  DetailsMeasures m;
  m.row_height = 17;
  m.caption_width = 150;
  m.meter_caption_width = 110;
  m.narrow_width = 50;
  m.wide_width = 100;
  // Every Details heading gets the same 60 x 17, and the vector is sized from details_headings()
  // so it matches g.headings one for one.
  m.headings.assign(details_headings().size(), QSize(60, 17));
  m.legend_height = 17;
  m.button_height = 28;
  return m;
}

TEST(LayoutMainPage, RowsAndHeadingsStandOnTheRowPitch) {
  // Gap 6 and row height 17 give a pitch of 23.
  const MainPageGeometry g = layout_main_page(main_measures(), 6, 0);
  EXPECT_EQ(g.pitch, 23);
  const auto headings = main_headings();
  // Headings sit on slots gap + n * pitch: setpoints on slot 0 (6), metered on slot 6 (6 + 6 * 23
  // = 144), config on slot 0 and trip on slot 8 (6 + 8 * 23 = 190).
  EXPECT_EQ(g.headings[heading_index(headings, "main_setpoints_L")].y(), 6);
  EXPECT_EQ(g.headings[heading_index(headings, "main_metered_L")].y(), 144);
  EXPECT_EQ(g.headings[heading_index(headings, "main_config_L")].y(), 6);
  EXPECT_EQ(g.headings[heading_index(headings, "main_trip_L")].y(), 190);

  struct Case {
    std::string_view row;
    int top;
  };
  // Rows fill the slots below their headings, e.g. main_ngrcal on slot 4 (6 + 4 * 23 = 98) and
  // main_S7 on slot 12 (282); caption and value share the top.
  for (const Case& c :
       {Case{"main_gftime", 29}, Case{"main_ngrcal", 98}, Case{"main_ngrcurrent", 167},
        Case{"main_voltage", 259}, Case{"main_config0", 29}, Case{"main_config5", 144},
        Case{"main_tripstat0", 213}, Case{"main_S7", 282}}) {
    const RowRects& r = g.rows[index_of(main_rows(), c.row)];
    EXPECT_EQ(r.value.y(), c.top) << c.row;
    EXPECT_EQ(r.caption.y(), c.top) << c.row;
    EXPECT_EQ(r.value.height(), 17) << c.row;
  }
  // The lowest row is the fourth trip-status row: 282 + 17 + 6.
  EXPECT_EQ(g.height, 305);
}

TEST(LayoutMainPage, NarrowAndWideFieldsShareTheirRightEdge) {
  const MainPageGeometry g = layout_main_page(main_measures(), 6, 0);
  // Narrow fields start at caption width + 3 gaps; the column ends one gap after them.
  const RowRects& narrow = g.rows[index_of(main_rows(), "main_gfsetting")];
  EXPECT_EQ(narrow.value, QRect(168, 52, 50, 17));
  // Wide fields are right-aligned to the same edge as the narrow ones: 224 - 6 - 100 = 118, the
  // same as 168 + 50 - 100.
  for (std::string_view name : {"main_current", "main_config3", "main_portH5"}) {
    const RowRects& wide = g.rows[index_of(main_rows(), name)];
    EXPECT_EQ(wide.value.x(), 118) << name;
    EXPECT_EQ(wide.value.width(), 100) << name;
  }
  EXPECT_EQ(g.column_width, 224);
  // Every caption starts one gap in and ends at least one gap before its value, for every row of
  // the page.
  for (const RowRects& r : g.rows) {
    EXPECT_EQ(r.caption.x(), 6);
    EXPECT_LE(r.caption.x() + r.caption.width(), r.value.x() - 6);
  }
}

TEST(LayoutMainPage, WindowIsNeverNarrowerThan750AndKeepsAWiderWidth) {
  struct Case {
    int current;
    int client;
    int middle_left;
    int right_left;
  };
  // The right column ends at the window edge (750 - 224 = 526), and the middle one takes half of
  // that (263). At 901 the odd 677 halves down to 338.
  for (const Case& c : {Case{0, 750, 263, 526}, Case{749, 750, 263, 526}, Case{900, 900, 338, 676},
                        Case{901, 901, 338, 677}}) {
    const MainPageGeometry g = layout_main_page(main_measures(), 6, c.current);
    EXPECT_EQ(g.client_width, c.client) << c.current;
    EXPECT_EQ(g.column_left[0], 0) << c.current;
    EXPECT_EQ(g.column_left[1], c.middle_left) << c.current;
    EXPECT_EQ(g.column_left[2], c.right_left) << c.current;
  }
}

TEST(LayoutMainPage, WindowGrowsToHoldThreeColumnsAndTheStatusTexts) {
  MainMeasures wide_font = main_measures();
  wide_font.caption_width = 200;
  wide_font.narrow_width = 60;
  // 200 + 18 + 60 + 6 = 284 per column.
  EXPECT_EQ(layout_main_page(wide_font, 6, 750).client_width, 852);

  // A minimum_width above both the 750 floor and three 224 columns (672) becomes the client width
  // as it stands.
  MainMeasures long_texts = main_measures();
  long_texts.minimum_width = 820;
  EXPECT_EQ(layout_main_page(long_texts, 6, 750).client_width, 820);
}

TEST(LayoutMainPage, CentringRoundsTowardZero) {
  const MainPageGeometry g = layout_main_page(main_measures(), 6, 0);
  // (224 - 101) / 2 = 61.5 and (224 - 231) / 2 = -3.5.
  EXPECT_EQ(g.headings[heading_index(main_headings(), "main_metered_L")].x(), 61);
  EXPECT_EQ(g.headings[heading_index(main_headings(), "main_config_L")].x(), -3);
  // (224 - 70) / 2 = 77 needs no rounding, as a control for the two rounded cases above it.
  EXPECT_EQ(g.headings[heading_index(main_headings(), "main_setpoints_L")].x(), 77);
}

TEST(LayoutMainPage, RightColumnStacksPortGroupColourPanelAndDetailsButton) {
  const MainPageGeometry g = layout_main_page(main_measures(), 6, 0);
  // Group: column width less two gaps, centred, at top gap; its button is its width less two
  // gaps; the list is right-aligned one gap from its edge.
  EXPECT_EQ(g.communications, QRect(6, 6, 212, 84));
  // The label is centred on the combo (20 + (24 - 17) / 2 = 23). The combo runs from 6 + 50 + 6 =
  // 62 to 206, one gap inside the group's 212. The button sits 20 + 24 + 6 = 50 down, and the
  // group ends one gap below it at 84.
  EXPECT_EQ(g.com_label, QRect(6, 23, 50, 17));
  EXPECT_EQ(g.comport, QRect(62, 20, 144, 24));
  EXPECT_EQ(g.comm_button, QRect(6, 50, 200, 28));
  // Details and Trends share a row of the column width less four gaps, one gap above the
  // column's bottom: Trends at its own width at the right, one gap from Details.
  EXPECT_EQ(g.details_button, QRect(12, 271, 114, 28));
  EXPECT_EQ(g.trends_button, QRect(132, 271, 80, 28));
  // The colour panel fills the column between them, one gap from each.
  EXPECT_EQ(g.color_panel, QRect(0, 96, 224, 169));
  // Labels at left 2; pickers from 10 right of the labels to 5 short of the panel's edge.
  EXPECT_EQ(g.color_labels[2], QRect(2, 66, 100, 24));
  EXPECT_EQ(g.color_pickers[0], QRect(112, 6, 107, 24));
  EXPECT_EQ(g.color_pickers[3], QRect(112, 96, 107, 24));
  // The hide button takes the fifth step (6 + 4 * 30 = 126) at the column width less two gaps.
  EXPECT_EQ(g.hide_button, QRect(6, 126, 212, 28));
  EXPECT_LE(g.hide_button.y() + g.hide_button.height(), g.color_panel.height());
}

TEST(LayoutDetailsPage, RowsHeadingsAndMarkersStandOnTheRowPitch) {
  // Gap 4 and row height 17 give a pitch of 21.
  const DetailsPageGeometry g = layout_details_page(details_measures(), 4, 750);
  EXPECT_EQ(g.pitch, 21);
  EXPECT_EQ(g.height, 403);  // 4 + 19 * 21
  const auto headings = details_headings();
  for (std::string_view name : {"detail_main_L", "detail_network_L", "detail_trip_L"}) {
    EXPECT_EQ(g.headings[heading_index(headings, name)].y(), 4) << name;
  }
  for (std::string_view name : {"detail_meter_L", "detail_portA_L", "detail_portH_L"}) {
    EXPECT_EQ(g.headings[heading_index(headings, name)].y(), 214) << name;
  }
  // Markers are 16 x 16 at their heading's top-left corner. A heading without a marker gets a null
  // rect, which isNull() reports.
  EXPECT_EQ(g.markers[heading_index(headings, "detail_main_L")], QRect(4, 4, 16, 16));
  EXPECT_EQ(g.markers[heading_index(headings, "detail_portA_L")], QRect(4, 214, 16, 16));
  EXPECT_TRUE(g.markers[heading_index(headings, "detail_meter_L")].isNull());

  struct Case {
    std::string_view row;
    QRect value;
  };
  // Column width max(150 + 50 + 12, 110 + 100 + 12, 750 / 4) = 222; values end 4 short of it.
  for (const Case& c :
       {Case{"detail_gftime", QRect(168, 25, 50, 17)},
        Case{"detail_relaystatus", QRect(168, 172, 50, 17)},
        Case{"detail_current", QRect(118, 235, 100, 17)}, Case{"T0", QRect(118, 25, 100, 17)},
        Case{"PG0", QRect(118, 235, 100, 17)}, Case{"PH7", QRect(118, 382, 100, 17)}}) {
    // Tops are 4 + n * 21: gftime on slot 1 (25), relaystatus on slot 8 (172), and the lower half
    // from slot 11 (235) to PH7 on slot 18 (382). Narrow values start at 222 - 4 - 50 = 168 and
    // wide ones at 222 - 4 - 100 = 118.
    const RowRects& r = g.rows[index_of(details_rows(), c.row)];
    EXPECT_EQ(r.value, c.value) << c.row;
    EXPECT_EQ(r.caption.x(), 4) << c.row;
    EXPECT_EQ(r.caption.y(), c.value.y()) << c.row;
  }
}

TEST(LayoutDetailsPage, ColumnsTakeTheWidestNeedOrAQuarterOfTheWindow) {
  struct Case {
    int current;
    int column;
    int client;
    std::array<int, 4> lefts;
  };
  // Lefts are k * client / 4 rounded down: at 1003 that gives 250, 501 and 752, while the column
  // stays 1003 / 4 = 250. At 750 the needed 222 wins, and the window grows to 4 * 222 = 888.
  for (const Case& c :
       {Case{750, 222, 888, {0, 222, 444, 666}}, Case{1000, 250, 1000, {0, 250, 500, 750}},
        Case{1003, 250, 1003, {0, 250, 501, 752}}}) {
    const DetailsPageGeometry g = layout_details_page(details_measures(), 4, c.current);
    EXPECT_EQ(g.column_width, c.column) << c.current;
    EXPECT_EQ(g.client_width, c.client) << c.current;
    EXPECT_EQ(g.column_left, c.lefts) << c.current;
  }
}

TEST(LayoutDetailsPage, NeverNarrowsTheWindowNorLetsColumnsOverlap) {
  // Stepping one pixel at a time covers every remainder of the quarter-width division. No column
  // may reach past the next left or the client edge.
  for (int current = 700; current <= 1300; ++current) {
    const DetailsPageGeometry g = layout_details_page(details_measures(), 4, current);
    ASSERT_GE(g.client_width, current);
    ASSERT_GE(g.client_width, 750);
    for (int k = 0; k < 3; ++k) {
      ASSERT_LE(g.column_left[k] + g.column_width, g.column_left[k + 1]) << current;
    }
    ASSERT_LE(g.column_left[3] + g.column_width, g.client_width) << current;
  }
}

TEST(LayoutDetailsPage, LegendAndReturnButtonSitOneGapAboveTheBottom) {
  const DetailsPageGeometry g = layout_details_page(details_measures(), 4, 750);
  // Everything ends one gap above the 403 bottom, at 399. The image is 399 - 16 = 383, the text
  // 399 - 17 = 382 starting at 4 + 16 + 4 = 24, and Return 399 - 28 = 371 at two gaps in (222 - 16
  // = 206 wide). Trends stacks one gap higher at 371 - 4 - 28 = 339.
  EXPECT_EQ(g.legend_image, QRect(4, 383, 16, 16));
  EXPECT_EQ(g.legend_text, QRect(24, 382, 194, 17));
  EXPECT_EQ(g.return_button, QRect(8, 371, 206, 28));
  EXPECT_EQ(g.trends_button, QRect(8, 339, 206, 28));
}

// The Trends button takes no place of a row: above the Return button, column 4 only has lines
// that no unit shows.
TEST(LayoutDetailsPage, TrendsButtonCoversNoRowThatIsShown) {
  // Three gaps change the pitch, so the button's position is checked against different row tops.
  for (int gap : {2, 4, 8}) {
    const DetailsPageGeometry g = layout_details_page(details_measures(), gap, 750);
    for (std::size_t i = 0; i < details_rows().size(); ++i) {
      const PageRow& row = details_rows()[i];
      // Only column 4 (index 3) rows that some unit can show matter; never-shown rows may lie
      // under the button.
      if (row.column != 3 || row.shown_for == shown_never) continue;
      EXPECT_FALSE(g.rows[i].value.intersects(g.trends_button)) << row.name << " gap " << gap;
      EXPECT_FALSE(g.rows[i].caption.intersects(g.trends_button)) << row.name << " gap " << gap;
    }
    EXPECT_LE(g.trends_button.y() + g.trends_button.height(), g.return_button.y()) << gap;
  }
}

// A narrow column gives both buttons of the Main page's row half of it, never overlapping.
TEST(LayoutMainPage, TrendsButtonNeverCrowdsDetailsOut) {
  MainMeasures m = main_measures();
  m.trends_width = 500;
  const MainPageGeometry g = layout_main_page(m, 6, 0);
  // A Trends width of 500 exceeds the 200-wide row, so each button gets (200 - 6) / 2 = 97, one
  // gap apart.
  EXPECT_EQ(g.trends_button.width(), (200 - 6) / 2);
  EXPECT_GE(g.details_button.width(), g.trends_button.width());
  EXPECT_FALSE(g.details_button.intersects(g.trends_button));
}

TEST(LayoutStatusBar, SharesOfTheWidthLessTheGaps) {
  const StatusBarGeometry g = layout_status_bar(1000, 20);
  // Upper row: shares of 986, lower row: shares of 984, each rounded down.
  const std::array<int, 6> upper_widths{216, 128, 236, 138, 138, 128};
  const std::array<int, 6> upper_lefts{2, 220, 350, 588, 728, 868};
  const std::array<int, 7> lower_widths{98, 137, 137, 196, 137, 137, 137};
  const std::array<int, 7> lower_lefts{2, 102, 241, 380, 578, 717, 856};
  for (std::size_t i = 0; i < 6; ++i) {
    // The upper row sits 2 from the top; the lower row sits at 2 + 20 + 2 = 24, and the bar's
    // height is 24 + 20 + 2.
    EXPECT_EQ(g.upper[i], QRect(upper_lefts[i], 2, upper_widths[i], 20)) << i;
  }
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(g.lower[i], QRect(lower_lefts[i], 24, lower_widths[i], 20)) << i;
  }
  EXPECT_EQ(g.height, 46);
}

TEST(LayoutStatusBar, MinimumWidthIsTheFirstAtWhichEveryPanelFits) {
  std::array<int, 6> upper{};
  std::array<int, 7> lower{};
  // 0.22 * 455 = 100.1 fits while 0.22 * 454 = 99.88 does not, and the 14 added back are the upper
  // row's gaps.
  upper[0] = 100;  // voltage_P, 22 %: 100 <= 0.22 * 455, so 455 + 14
  EXPECT_EQ(status_bar_minimum_width(upper, lower), 469);
  lower[0] = 50;  // network_P, 10 %: 500 + 16
  EXPECT_EQ(status_bar_minimum_width(upper, lower), 516);

  upper = {100, 60, 180, 90, 90, 110};
  lower = {50, 80, 90, 140, 70, 70, 90};
  const int minimum = status_bar_minimum_width(upper, lower);
  // Lays out the bar at a width and checks that each panel is at least as wide as its text needs.
  // It is tried at the minimum and one below, so the minimum is shown to be the least width that
  // fits.
  const auto fits = [&](int width) {
    const StatusBarGeometry g = layout_status_bar(width, 20);
    for (std::size_t i = 0; i < 6; ++i) {
      if (g.upper[i].width() < upper[i]) return false;
    }
    for (std::size_t i = 0; i < 7; ++i) {
      if (g.lower[i].width() < lower[i]) return false;
    }
    return true;
  };
  EXPECT_TRUE(fits(minimum));
  EXPECT_FALSE(fits(minimum - 1));
}

}  // namespace
}  // namespace hxt

#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <vector>

namespace hxt {

inline constexpr int main_row_gap = 6;
inline constexpr int details_row_gap = 4;
inline constexpr int minimum_window_width = 750;
inline constexpr int marker_size = 16;

// What the Main page's layout needs from the screen: text sizes in the page's fonts.
struct MainMeasures {
  int row_height = 0;           // Long_ST holding "Not Configured"
  int caption_width = 0;        // Long_Label holding "GF Trip Level (% CT Rating)"
  int narrow_width = 0;         // Long_ST holding " 750 mA "
  int wide_width = 0;           // Long_ST holding " Not Configured "
  std::vector<QSize> headings;  // one per main_headings() entry
  int group_top = 0;            // Communications_GB's frame and title above its contents
  QSize com_label;              // com_L
  int combo_height = 0;         // comport_CB and the colour pickers
  int button_height = 0;        // Comm_Button, hide_B and Details
  int trends_width = 0;         // Trends at its natural width
  int color_label_width = 0;    // the widest colour-panel caption ("Data Background")
  int minimum_width = 0;        // narrowest client width at which the status bar's texts fit
};

// A row's caption and value field, in its column's coordinates.
struct RowRects {
  QRect caption;
  QRect value;
};

// Where everything of the Main page goes; rectangles are in their parent's coordinates.
struct MainPageGeometry {
  int row_height = 0;
  int pitch = 0;
  int column_width = 0;
  int client_width = 0;  // the window's client width, filled by Main_Panel
  int height = 0;        // Main_Panel and its three columns
  std::array<int, 3> column_left{};
  std::vector<RowRects> rows;         // main_rows() order
  std::vector<QRect> headings;        // main_headings() order
  QRect communications;               // Communications_GB, in Main_3_P; com_search_P takes the same
  QRect com_label;                    // com_L, in the group
  QRect comport;                      // comport_CB, in the group
  QRect comm_button;                  // Comm_Button, in the group
  QRect color_panel;                  // Color_P, in Main_3_P
  std::array<QRect, 4> color_labels;  // in Color_P
  std::array<QRect, 4> color_pickers;  // in Color_P
  QRect hide_button;                   // in Color_P
  QRect details_button;                // in Main_3_P
  QRect trends_button;                 // in Main_3_P, right of details_button in its row
};

MainPageGeometry layout_main_page(const MainMeasures& m, int row_gap, int current_window_width);

// What the Details page's layout needs from the screen.
struct DetailsMeasures {
  int row_height = 0;
  int caption_width = 0;        // Long_Label holding "GF Trip Level (% CT Rating)"
  int meter_caption_width = 0;  // Long_Label holding "*NGR Voltage (V)"
  int narrow_width = 0;
  int wide_width = 0;
  std::vector<QSize> headings;  // one per details_headings() entry
  int legend_height = 0;        // datalog_image_E at the width the layout gives it
  int button_height = 0;        // Simple_Button
  int minimum_width = 0;        // narrowest client width at which the status bar's texts fit
};

struct DetailsPageGeometry {
  int row_height = 0;
  int pitch = 0;
  int column_width = 0;
  int client_width = 0;  // the window's client width, filled by Detail_Panel
  int height = 0;
  std::array<int, 4> column_left{};
  std::vector<RowRects> rows;   // details_rows() order
  std::vector<QRect> headings;  // details_headings() order
  std::vector<QRect> markers;   // details_headings() order; empty where a heading has none
  QRect legend_image;           // datalog_image_I, in Details_1_P
  QRect legend_text;            // datalog_image_E, in Details_1_P
  QRect return_button;          // Simple_Button, in Details_4_P
  QRect trends_button;          // Trends_Button, in Details_4_P, right above return_button
};

DetailsPageGeometry layout_details_page(const DetailsMeasures& m, int row_gap,
                                        int current_window_width);

inline constexpr int status_upper_count = 6;
inline constexpr int status_lower_count = 7;

// Upper row: voltage_P, efct_P, ef_connection_P, ct_primary_P, ct_secondary_P, packetcount_P.
// Lower row: network_P, netstatus_P, unit_P, version_P, read_P, save_P, datalog_P.
struct StatusBarGeometry {
  std::array<QRect, status_upper_count> upper;
  std::array<QRect, status_lower_count> lower;
  int height = 0;
};

StatusBarGeometry layout_status_bar(int client_width, int panel_height);

// The narrowest client width at which layout_status_bar makes every panel at least as wide
// as the width given for it.
int status_bar_minimum_width(const std::array<int, status_upper_count>& upper,
                             const std::array<int, status_lower_count>& lower);

}  // namespace hxt

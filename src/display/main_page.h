#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "display/colors.h"
#include "display/page_layout.h"
#include "display/row_widgets.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace hxt {

class ColorPanel;

// Main_Panel: set points, metered values, switches and trip status in two columns built from
// main_rows(), and the port, colour and page controls in the third.
class MainPage : public QWidget {
  Q_OBJECT

 public:
  explicit MainPage(QWidget* parent = nullptr);

  std::array<QWidget*, 3> columns() const { return {Main_1_P, Main_2_P, Main_3_P}; }
  // In main_rows() and main_headings() order; named <row>_L / <row>_E and by the headings.
  const PageRowWidgets& rows() const { return rows_; }
  const std::vector<QLabel*>& headings() const { return headings_; }

  // Shows com_search_P ("Finding Comports...") in place of Communications_GB, or back.
  void show_port_search(bool searching);

  // Page background, clickable colour on comport_CB, data colours on every value field.
  void apply_colors(const ColorScheme& scheme);

  // Text sizes come from the hidden measuring labels: Long_Label for captions, Long_ST
  // (framed like a value field) for values.
  MainMeasures measure();
  QSize measure_caption(const QString& text);
  QSize measure_value(const QString& text);
  void apply_geometry(const MainPageGeometry& geometry);

  QWidget* Main_1_P = nullptr;
  QWidget* Main_2_P = nullptr;
  QWidget* Main_3_P = nullptr;
  QGroupBox* Communications_GB = nullptr;
  QLabel* com_L = nullptr;
  QComboBox* comport_CB = nullptr;
  QPushButton* Comm_Button = nullptr;
  QLabel* com_search_P = nullptr;
  ColorPanel* Color_P = nullptr;
  QPushButton* Details = nullptr;
  QPushButton* Trends = nullptr;  // beside Details: opens the Trends page
  QLabel* Long_Label = nullptr;
  QLabel* Long_ST = nullptr;

 signals:
  // Forwarded from Color_P: the user changed one of the four colours.
  void colors_changed(const hxt::ColorScheme& scheme);

 private:
  PageRowWidgets rows_;
  std::vector<QLabel*> headings_;
};

}  // namespace hxt

#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "display/colors.h"
#include "display/page_layout.h"
#include "display/row_widgets.h"
#include "settings/working_settings.h"

class QLabel;
class QPushButton;

namespace hxt {

// Detail_Panel: every field of the status record in four columns built from details_rows(),
// with markers on the groups the datalog records.
class DetailsPage : public QWidget {
  Q_OBJECT

 public:
  explicit DetailsPage(QWidget* parent = nullptr);

  std::array<QWidget*, 4> columns() const {
    return {Details_1_P, Details_2_P, Details_3_P, Details_4_P};
  }
  // In details_rows() and details_headings() order.
  const PageRowWidgets& rows() const { return rows_; }
  const std::vector<QLabel*>& headings() const { return headings_; }
  // One per heading; nullptr where a heading has no marker ("Meter Values").
  const std::vector<QLabel*>& markers() const { return markers_; }

  // With datalogging off every group marker is hidden; otherwise a group's marker shows
  // exactly when its group is logged. The legend stays.
  void set_datalog_markers(const WorkingSettings& settings);

  // Page background and data colours on every value field, hidden ones included.
  void apply_colors(const ColorScheme& scheme);

  // Sizes of the page's own controls; the text widths come from the Main page's measuring
  // labels, which the caller fills in.
  DetailsMeasures measure_controls() const;
  // The legend's height when wrapped to the given width.
  int legend_height_for_width(int width) const;
  void apply_geometry(const DetailsPageGeometry& geometry);

  QWidget* Details_1_P = nullptr;
  QWidget* Details_2_P = nullptr;
  QWidget* Details_3_P = nullptr;
  QWidget* Details_4_P = nullptr;
  QLabel* datalog_image_I = nullptr;
  QLabel* datalog_image_E = nullptr;
  QPushButton* Simple_Button = nullptr;
  QPushButton* Trends_Button = nullptr;  // above Simple_Button: opens the Trends page

 private:
  PageRowWidgets rows_;
  std::vector<QLabel*> headings_;
  std::vector<QLabel*> markers_;
};

}  // namespace hxt

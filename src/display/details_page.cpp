/*
 * Builds the Details page: four column widgets; headings and value rows made from the
 * details_headings() and details_rows() tables; a datalog marker beside each heading that names
 * one; a legend; and two buttons. headings_ and markers_ are filled in heading order, with nullptr
 * in markers_ where a heading has no marker, so one index reaches a heading, its marker and its
 * details_headings() entry. The page only creates widgets and applies colours and geometry. It
 * reports sizes through measure_controls, and the caller computes the positions and passes them to
 * apply_geometry.
 */
#include "display/details_page.h"

#include <QLabel>
#include <QPushButton>

#include "display/datalog_marker.h"
#include "display/field_style.h"
#include "display/qt_text.h"

namespace hxt {
namespace {

// Fixed to marker_size so the picture and the layout's marker rectangles agree. The accessible
// name lets a screen reader say what the picture means.
QLabel* make_marker(QWidget* parent, const QString& name, const QPixmap& picture) {
  auto* marker = new QLabel(parent);
  marker->setObjectName(name);
  marker->setPixmap(picture);
  marker->setFixedSize(marker_size, marker_size);
  marker->setAccessibleName(QObject::tr("Datalogged"));
  return marker;
}

}  // namespace

DetailsPage::DetailsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Detail_Panel"));
  setAutoFillBackground(true);

  Details_1_P = make_column(this, "Details_1_P");
  Details_2_P = make_column(this, "Details_2_P");
  Details_3_P = make_column(this, "Details_3_P");
  Details_4_P = make_column(this, "Details_4_P");
  const std::array<QWidget*, 4> cols = columns();

  const QPixmap marker_picture = datalog_marker_pixmap();
  for (const PageHeading& heading : details_headings()) {
    // heading.column selects one of the four columns and is used unchecked, so it must be 0 to 3.
    QWidget* column = cols[static_cast<std::size_t>(heading.column)];
    headings_.push_back(make_heading(column, qt_text(heading.name), qt_text(heading.text)));
    QLabel* marker = nullptr;
    if (!heading.marker.empty()) {
      // Hidden until the datalog settings are first confirmed or cancelled.
      marker = make_marker(column, qt_text(heading.marker), marker_picture);
      marker->hide();
    }
    markers_.push_back(marker);
  }
  rows_ = create_rows(details_rows(), cols);

  datalog_image_I = make_marker(Details_1_P, QStringLiteral("datalog_image_I"), marker_picture);
  datalog_image_E = new QLabel(tr("-Shows which groups are being Datalogged."), Details_1_P);
  datalog_image_E->setObjectName(QStringLiteral("datalog_image_E"));
  datalog_image_E->setWordWrap(true);
  datalog_image_E->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

  Simple_Button = new QPushButton(tr("Return to Main Page"), Details_4_P);
  Simple_Button->setObjectName(QStringLiteral("Simple_Button"));
  Trends_Button = new QPushButton(tr("Trends Page"), Details_4_P);
  Trends_Button->setObjectName(QStringLiteral("Trends_Button"));
  Trends_Button->setAccessibleName(tr("Trends Page"));

  // The page starts with empty values and the default colours until the caller supplies data and
  // the user's scheme.
  clear_values(rows_);
  apply_colors(ColorScheme{});
}

// Indexes markers_ by heading position, relying on the constructor having pushed one entry per
// heading. logged_when is a member pointer into WorkingSettings: a group whose flag is false stays
// hidden even with logging on.
void DetailsPage::set_datalog_markers(const WorkingSettings& settings) {
  const auto headings = details_headings();
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (markers_[i] == nullptr) continue;
    markers_[i]->setVisible(settings.datalog_enable && settings.*(headings[i].logged_when));
  }
}

void DetailsPage::apply_colors(const ColorScheme& scheme) {
  set_background_color(this, scheme.background);
  set_data_colors(rows_, scheme.data_background, scheme.data_text);
}

DetailsMeasures DetailsPage::measure_controls() const {
  DetailsMeasures m;
  for (const QLabel* heading : headings_) m.headings.push_back(heading->sizeHint());
  // The legend is at least as tall as the marker, or one text line if that is taller.
  m.legend_height = std::max(marker_size, datalog_image_E->fontMetrics().height());
  m.button_height = Simple_Button->sizeHint().height();
  return m;
}

int DetailsPage::legend_height_for_width(int width) const {
  // Uses the same floor as measure_controls, but with the wrapped text height. For example, text
  // that wraps to two lines gives two line heights if that exceeds marker_size.
  return std::max(marker_size, datalog_image_E->heightForWidth(width));
}

void DetailsPage::apply_geometry(const DetailsPageGeometry& g) {
  resize(g.client_width, g.height);
  const std::array<QWidget*, 4> cols = columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // Every column spans the full page height with one shared width; only the left edges differ.
    cols[i]->setGeometry(g.column_left[i], 0, g.column_width, g.height);
  }
  place_rows(rows_, g.rows);
  // Stops at the shorter of the two lists, so headings beyond the geometry's count keep their old
  // place.
  for (std::size_t i = 0; i < headings_.size() && i < g.headings.size(); ++i) {
    headings_[i]->setGeometry(g.headings[i]);
    if (markers_[i] != nullptr) markers_[i]->setGeometry(g.markers[i]);
  }
  datalog_image_I->setGeometry(g.legend_image);
  datalog_image_E->setGeometry(g.legend_text);
  Simple_Button->setGeometry(g.return_button);
  Trends_Button->setGeometry(g.trends_button);
}

}  // namespace hxt

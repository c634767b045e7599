/*
 * Builds Main_Panel's widgets unplaced and uncoloured beyond the defaults; measure() then collects
 * text and control sizes for layout_main_page, and apply_geometry places everything from the
 * resulting MainPageGeometry. Headings and value rows come from main_headings() and main_rows()
 * and go into the three column widgets, while the third column also holds the port group, the
 * port-search notice, the colour panel and the page buttons. Long_Label and Long_ST stay hidden
 * and serve only for measuring: each measure call overwrites their text. apply_colors carries a
 * ColorScheme to the page, comport_CB, the value fields and Color_P.
 */
#include "display/main_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "display/color_panel.h"
#include "display/color_picker.h"
#include "display/field_style.h"
#include "display/qt_text.h"

namespace hxt {
namespace {

QPushButton* make_button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

MainPage::MainPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Main_Panel"));
  setAutoFillBackground(true);

  Main_1_P = make_column(this, "Main_1_P");
  Main_2_P = make_column(this, "Main_2_P");
  Main_3_P = make_column(this, "Main_3_P");
  const std::array<QWidget*, 3> cols = columns();

  for (const PageHeading& heading : main_headings()) {
    // heading.column indexes the three columns, so each heading entry must name column 0, 1 or 2.
    headings_.push_back(make_heading(cols[static_cast<std::size_t>(heading.column)],
                                     qt_text(heading.name), qt_text(heading.text)));
  }
  rows_ = create_rows(main_rows(), cols);

  Communications_GB = new QGroupBox(tr("Communications"), Main_3_P);
  Communications_GB->setObjectName(QStringLiteral("Communications_GB"));
  com_L = make_caption(Communications_GB, QStringLiteral("com_L"), tr("Comport"));
  comport_CB = new QComboBox(Communications_GB);
  comport_CB->setObjectName(QStringLiteral("comport_CB"));
  com_L->setBuddy(comport_CB);
  Comm_Button = make_button(Communications_GB, "Comm_Button", tr("Enable"));

  // The notice starts hidden; show_port_search swaps it with Communications_GB, and apply_geometry
  // gives both the same rectangle so the swap shows in one place.
  com_search_P = new QLabel(tr("Finding Comports..."), Main_3_P);
  com_search_P->setObjectName(QStringLiteral("com_search_P"));
  com_search_P->setFrameStyle(QFrame::Panel | QFrame::Raised);
  com_search_P->setAlignment(Qt::AlignCenter);
  com_search_P->hide();

  Color_P = new ColorPanel(Main_3_P);
  // A signal-to-signal connection: Color_P's change is re-emitted as this page's colors_changed.
  connect(Color_P, &ColorPanel::colors_changed, this, &MainPage::colors_changed);

  Details = make_button(Main_3_P, "Details", tr("Details Page"));
  Trends = make_button(Main_3_P, "Trends", tr("Trends Page"));
  Trends->setAccessibleName(tr("Trends Page"));

  Long_Label = make_caption(this, QStringLiteral("Long_Label"), QString());
  Long_Label->hide();
  Long_ST = make_value_field(this, QStringLiteral("Long_ST"));
  Long_ST->hide();

  clear_values(rows_);
  // The page starts in the default scheme so it is coloured before any other scheme is applied.
  apply_colors(ColorScheme{});
}

void MainPage::show_port_search(bool searching) {
  com_search_P->setVisible(searching);
  Communications_GB->setVisible(!searching);
}

void MainPage::apply_colors(const ColorScheme& scheme) {
  set_background_color(this, scheme.background);
  set_combo_background_color(comport_CB, scheme.clickable_background);
  set_data_colors(rows_, scheme.data_background, scheme.data_text);
  Color_P->set_scheme(scheme);
}

QSize MainPage::measure_caption(const QString& text) {
  Long_Label->setText(text);
  return Long_Label->sizeHint();
}

QSize MainPage::measure_value(const QString& text) {
  Long_ST->setText(text);
  return Long_ST->sizeHint();
}

MainMeasures MainPage::measure() {
  MainMeasures m;
  // Column widths follow from these sample texts: captions from the longest caption, narrow fields
  // from " 750 mA ", wide ones from " Not Configured ", the outer spaces adding margin.
  m.caption_width = measure_caption(QStringLiteral("GF Trip Level (% CT Rating)")).width();
  m.narrow_width = measure_value(QStringLiteral(" 750 mA ")).width();
  m.wide_width = measure_value(QStringLiteral(" Not Configured ")).width();
  // Measured in Long_ST, framed like a value field, so the row height includes the field's border.
  m.row_height = measure_value(QString::fromLatin1(not_configured_text)).height();
  for (const QLabel* heading : headings_) m.headings.push_back(heading->sizeHint());

  // The layout uses this top margin to place com_L and comport_CB below the group's frame and
  // title.
  m.group_top = Communications_GB->contentsMargins().top();
  m.com_label = com_L->sizeHint();
  m.combo_height = comport_CB->sizeHint().height();
  // One height serves every button of the page: the tallest of Comm_Button, Details and, below,
  // hide_B.
  m.button_height = std::max(Comm_Button->sizeHint().height(), Details->sizeHint().height());
  m.trends_width = Trends->sizeHint().width();
  for (const QLabel* label : {Color_P->background_L, Color_P->clickable_background_L,
                              Color_P->text_background_L, Color_P->text_color_L}) {
    m.color_label_width = std::max(m.color_label_width, label->sizeHint().width());
  }
  // combo_height also grows to the tallest colour picker, so one height fits comport_CB and every
  // picker row.
  for (const ColorPicker* picker : {Color_P->ColorBox1, Color_P->clickable_background_CB,
                                    Color_P->text_background_CB, Color_P->ColorBox4}) {
    m.combo_height = std::max(m.combo_height, picker->sizeHint().height());
  }
  m.button_height = std::max(m.button_height, Color_P->hide_B->sizeHint().height());
  return m;
}

void MainPage::apply_geometry(const MainPageGeometry& g) {
  resize(g.client_width, g.height);
  const std::array<QWidget*, 3> cols = columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    cols[i]->setGeometry(g.column_left[i], 0, g.column_width, g.height);
  }
  place_rows(rows_, g.rows);
  // Bounded by both sizes, so surplus headings or surplus rectangles are simply left alone.
  for (std::size_t i = 0; i < headings_.size() && i < g.headings.size(); ++i) {
    headings_[i]->setGeometry(g.headings[i]);
  }

  Communications_GB->setGeometry(g.communications);
  com_search_P->setGeometry(g.communications);
  com_L->setGeometry(g.com_label);
  comport_CB->setGeometry(g.comport);
  Comm_Button->setGeometry(g.comm_button);

  Color_P->setGeometry(g.color_panel);
  // Same order as in measure() and as color_labels and color_pickers in the geometry; a mismatch
  // would swap widgets' places.
  const std::array<QWidget*, 4> labels{Color_P->background_L, Color_P->clickable_background_L,
                                       Color_P->text_background_L, Color_P->text_color_L};
  const std::array<QWidget*, 4> pickers{Color_P->ColorBox1, Color_P->clickable_background_CB,
                                        Color_P->text_background_CB, Color_P->ColorBox4};
  for (std::size_t i = 0; i < 4; ++i) {
    labels[i]->setGeometry(g.color_labels[i]);
    pickers[i]->setGeometry(g.color_pickers[i]);
  }
  Color_P->hide_B->setGeometry(g.hide_button);
  Details->setGeometry(g.details_button);
  Trends->setGeometry(g.trends_button);
}

}  // namespace hxt

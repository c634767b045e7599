/*
 * Builds the window's two bottom rows of status panels and keeps their text and colours current.
 * Panels that open a dialog or toggle the link are PanelButtons whose clicks are forwarded as the
 * bar's own signals; the rest are framed labels, with a unit combo box stacked over unit_P. The
 * constructor runs the same setters later calls use, so the starting look is packet count 0,
 * OFFLINE and Datalog OFF. Layout is two steps: place asks layout_status_bar for rectangles from
 * the client width and the tallest child's size hint, and apply_geometry hands them out by index
 * in a fixed panel order. minimum_width measures the longest text each panel can show so that text
 * is never cut.
 */
#include "display/status_bar.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "display/field_style.h"
#include "display/panel_button.h"
#include "display/qt_text.h"
#include "display/value_tables.h"

namespace hxt {
namespace {

// Background of every lower-row indicator; only the text colour changes with state.
const QColor panel_black{0, 0, 0};

// A sunken, framed, centred label that fills its own background, so a background colour set later
// covers the whole panel rather than only behind the text.
QLabel* make_panel(QWidget* parent, const char* name) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setAlignment(Qt::AlignCenter);
  panel->setAutoFillBackground(true);
  return panel;
}

// Starts from the widget's current font so that only the weight changes and the family and size
// stay.
void make_bold(QWidget* widget) {
  QFont font = widget->font();
  font.setBold(true);
  widget->setFont(font);
}

// Lower-row look: bold text of the given colour on black.
void set_indicator(QWidget* panel, const QColor& text) {
  set_field_colors(panel, panel_black, text);
}

}  // namespace

// The labels and the combo box are created with the bar as their parent, so Qt deletes them
// together with it.
StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Status_P"));
  setAutoFillBackground(true);

  voltage_P = new PanelButton(QStringLiteral("voltage_P"), tr("Opens the voltage setting"), this);
  efct_P = new PanelButton(QStringLiteral("efct_P"), tr("Opens the earth-fault CT setting"), this);
  ef_connection_P = new PanelButton(QStringLiteral("ef_connection_P"),
                                    tr("Opens the earth-fault CT setting"), this);
  ct_primary_P =
      new PanelButton(QStringLiteral("ct_primary_P"), tr("Opens the earth-fault CT setting"), this);
  ct_secondary_P = new PanelButton(QStringLiteral("ct_secondary_P"),
                                   tr("Opens the earth-fault CT setting"), this);
  packetcount_P = make_panel(this, "packetcount_P");

  network_P = make_panel(this, "network_P");
  netstatus_P = new PanelButton(QStringLiteral("netstatus_P"), tr("Connects or disconnects"), this);
  unit_P = make_panel(this, "unit_P");
  version_P = make_panel(this, "version_P");
  read_P = make_panel(this, "read_P");
  save_P = make_panel(this, "save_P");
  datalog_P = new PanelButton(QStringLiteral("datalog_P"), tr("Opens the datalog settings"), this);

  // Created after unit_P, so that it lies on top of it.
  unit_type_CB = new QComboBox(this);
  unit_type_CB->setObjectName(QStringLiteral("unit_type_CB"));
  unit_type_CB->setAccessibleName(tr("Unit"));
  unit_type_CB->addItem(QStringLiteral("MRX-7410"));

  // The element type is written out because the list mixes QLabel* and PanelButton*, from which no
  // single type can be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{network_P, netstatus_P, unit_P, version_P,
                                                    read_P, save_P, datalog_P}) {
    make_bold(w);
  }
  // These three panels are all QLabel*, so the list deduces on its own; aqua marks information,
  // lime marks the read and save activity panels.
  for (QWidget* w : {network_P, unit_P, version_P}) set_indicator(w, indicator_aqua);
  for (QWidget* w : {read_P, save_P}) set_indicator(w, indicator_lime);

  connect(voltage_P, &PanelButton::clicked, this, &StatusBar::voltage_clicked);
  // The four CT panels all open the same dialog, so every one of them feeds the single ct_clicked
  // signal.
  for (PanelButton* ct : {efct_P, ef_connection_P, ct_primary_P, ct_secondary_P}) {
    connect(ct, &PanelButton::clicked, this, &StatusBar::ct_clicked);
  }
  connect(netstatus_P, &PanelButton::clicked, this, &StatusBar::netstatus_clicked);
  connect(datalog_P, &PanelButton::clicked, this, &StatusBar::datalog_clicked);

  // The starting state goes through the ordinary setters, so a later call that changes state uses
  // exactly the same paths.
  packetcount_P->setText(qt_text(packet_count_text(0).view()));
  set_net_status(NetStatus::Offline);
  set_datalog_state(false);
  apply_colors(ColorScheme{});
}

void StatusBar::set_net_status(NetStatus status) {
  // Sent with every packet: an indicator set again to what it shows would repaint for nothing.
  QString text;
  QColor color;
  switch (status) {
    case NetStatus::Offline:
      text = QStringLiteral("OFFLINE");
      color = indicator_red;
      break;
    case NetStatus::Connecting:
      text = QStringLiteral("Connecting");
      color = indicator_yellow;
      break;
    case NetStatus::Online:
      text = QStringLiteral("ONLINE");
      color = indicator_lime;
      break;
  }
  if (netstatus_P->text() == text) return;
  netstatus_P->setText(text);
  // Colour is set only together with the text, since each status has its own text.
  set_indicator(netstatus_P, color);
}

void StatusBar::set_datalog_state(bool datalog_enable) {
  datalog_P->setText(datalog_enable ? QStringLiteral("Datalog ON") : QStringLiteral("Datalog OFF"));
  set_indicator(datalog_P, datalog_enable ? indicator_lime : indicator_red);
  // Clearing the tooltip also ends any failure shown by set_datalog_failure, which left the panel
  // red with a reason.
  datalog_P->setToolTip(QString());
}

void StatusBar::set_link_hint(const QString& hint) {
  // The same hint goes to the tooltip and the accessible description, so screen readers get what
  // the pointer shows.
  netstatus_P->setToolTip(hint);
  netstatus_P->setAccessibleDescription(hint);
}

void StatusBar::set_datalog_failure(const QString& reason) {
  set_indicator(datalog_P, indicator_red);
  // Only the colour and tooltip change; the ON or OFF text from the last set_datalog_state stays.
  datalog_P->setToolTip(tr("The datalog cannot be written: %1").arg(reason));
}

void StatusBar::set_status_panels_enabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           save_P, version_P, unit_P, network_P, read_P, datalog_P, voltage_P, efct_P,
           ef_connection_P, ct_secondary_P, packetcount_P, ct_primary_P, unit_type_CB}) {
    // unit_type_CB is included so that the selector lying over unit_P follows the state of the
    // other panels.
    w->setEnabled(enabled);
  }
}

// The lower-row indicators keep their black backgrounds and state colours; only the bar, the upper
// buttons, the combo and packetcount_P take the scheme.
void StatusBar::apply_colors(const ColorScheme& scheme) {
  set_background_color(this, scheme.background);
  for (PanelButton* w : {voltage_P, efct_P, ef_connection_P, ct_primary_P, ct_secondary_P}) {
    set_background_color(w, scheme.clickable_background);
  }
  set_combo_background_color(unit_type_CB, scheme.clickable_background);
  set_field_colors(packetcount_P, scheme.data_background, scheme.data_text);
}

int StatusBar::panel_height() const {
  // Starting from the combo only seeds the maximum; the combo is also a direct child and is
  // visited again in the loop.
  int height = unit_type_CB->sizeHint().height();
  for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    height = std::max(height, w->sizeHint().height());
  }
  return height;
}

int StatusBar::minimum_width() const {
  // Longest texts: the largest voltage list entry and multiplier, every CT name, the largest
  // CT primary the CT dialog accepts, a pseudo-terminal's name and a 5-bit firmware version.
  constexpr int padding = 8;
  // Widest text in the panel's own font plus 8 px: texts measuring 60 and 72 px give 80.
  const auto need = [](const QWidget* panel, std::initializer_list<std::string_view> texts) {
    int width = 0;
    for (std::string_view text : texts) {
      width = std::max(width, panel->fontMetrics().horizontalAdvance(qt_text(text)));
    }
    return width + padding;
  };
  // The order here must follow the order in which apply_geometry places the upper row, so each
  // width belongs to the right slot.
  const std::array<int, status_upper_count> upper{
      need(voltage_P, {vn_trip_level_text(10000, 5).view(), "Voltage Trip Level"}),
      need(efct_P, {ct_name(0, false), ct_name(1, false), ct_name(2, false), ct_name(0, true),
                    ct_name(1, true), ct_name(3, true)}),
      need(ef_connection_P,
           {ct_connection_text(0), ct_connection_text(1), ct_connection_text(2), "CT Selection"}),
      need(ct_primary_P, {ct_primary_text(5000).view()}),
      need(ct_secondary_P, {ct_secondary_text(0), ct_secondary_text(1)}),
      need(packetcount_P, {packet_count_text(0).view()})};
  const std::array<int, status_lower_count> lower{
      need(network_P, {"/dev/pts/10"}),
      need(netstatus_P, {"OFFLINE", "Connecting", "ONLINE"}),
      std::max(need(unit_P, {"DX-410", "DX-410HV", "DX-410AU", "MRX-7410"}),
               unit_type_CB->sizeHint().width()),
      need(version_P, {firmware_version_text(31).view()}),
      need(read_P, {"READING"}),
      need(save_P, {"SAVING"}),
      need(datalog_P, {"Datalog ON", "Datalog OFF"})};
  return status_bar_minimum_width(upper, lower);
}

int StatusBar::place(int top, int client_width) {
  // The geometry depends only on the client width and the common panel height; the bar itself
  // always starts at x 0.
  const StatusBarGeometry g = layout_status_bar(client_width, panel_height());
  setGeometry(0, top, client_width, g.height);
  apply_geometry(g);
  return g.height;
}

void StatusBar::apply_geometry(const StatusBarGeometry& g) {
  const std::initializer_list<QWidget*> upper{voltage_P,    efct_P,         ef_connection_P,
                                              ct_primary_P, ct_secondary_P, packetcount_P};
  const std::initializer_list<QWidget*> lower{network_P, netstatus_P, unit_P,   version_P,
                                              read_P,    save_P,      datalog_P};
  // g.upper and g.lower are read by position, so these lists must keep the panel order that
  // minimum_width uses.
  std::size_t i = 0;
  for (QWidget* w : upper) w->setGeometry(g.upper[i++]);
  i = 0;
  for (QWidget* w : lower) w->setGeometry(g.lower[i++]);
  // Done after the lower row is placed, so the combo covers unit_P exactly.
  unit_type_CB->setGeometry(unit_P->geometry());
}

}  // namespace hxt

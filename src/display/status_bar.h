#pragma once

#include <QWidget>

#include "display/colors.h"
#include "display/page_layout.h"
#include "link/net_status.h"

class QComboBox;
class QLabel;

namespace hxt {

class PanelButton;

// Status_P: the two rows of panels along the bottom of the window. Panels that open something
// are PanelButtons (keyboard and screen-reader reachable); the others are framed labels.
class StatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  // Upper row.
  PanelButton* voltage_P = nullptr;
  PanelButton* efct_P = nullptr;
  PanelButton* ef_connection_P = nullptr;
  PanelButton* ct_primary_P = nullptr;
  PanelButton* ct_secondary_P = nullptr;
  QLabel* packetcount_P = nullptr;
  // Lower row.
  QLabel* network_P = nullptr;
  PanelButton* netstatus_P = nullptr;
  QLabel* unit_P = nullptr;
  QLabel* version_P = nullptr;
  QLabel* read_P = nullptr;
  QLabel* save_P = nullptr;
  PanelButton* datalog_P = nullptr;
  // The offline unit selector, laid over unit_P.
  QComboBox* unit_type_CB = nullptr;

  // "OFFLINE" red, "Connecting" yellow, "ONLINE" lime.
  void set_net_status(NetStatus status);
  // "Datalog ON" lime or "Datalog OFF" red.
  void set_datalog_state(bool datalog_enable);
  // Lines cannot be written: the panel turns red, with the reason as its tooltip, until the
  // next set_datalog_state.
  void set_datalog_failure(const QString& reason);
  // What to check when a connected port stays silent, on netstatus_P; empty clears it.
  void set_link_hint(const QString& hint);
  // Every panel but netstatus_P, which stays clickable so the link can always be dropped.
  void set_status_panels_enabled(bool enabled);

  // Window background on the bar, clickable-area colour on the upper panels and the unit
  // selector, data colours on packetcount_P.
  void apply_colors(const ColorScheme& scheme);

  int panel_height() const;
  // The narrowest client width at which the longest text each panel can show still fits.
  int minimum_width() const;
  void apply_geometry(const StatusBarGeometry& geometry);
  // Laid out across its parent's client area at `top`, `client_width` wide; returns its height.
  int place(int top, int client_width);

 signals:
  void voltage_clicked();    // voltage_P: the voltage dialog
  void ct_clicked();         // efct_P, ef_connection_P, ct_primary_P, ct_secondary_P: CT dialog
  void netstatus_clicked();  // netstatus_P: connect or disconnect
  void datalog_clicked();    // datalog_P: the datalog settings
};

}  // namespace hxt

/*
 * Tests the StatusBar widget: which panel clicks emit which signals, how disabling the status
 * panels leaves the connection panel live, keyboard and accessibility behaviour, and indicator
 * texts and colours. The fixture lays the bar out 1000 wide and connects the four click signals to
 * counters it owns. Each test reads these counts as one array in voltage, CT, connection, datalog
 * order. Panels are looked up by object name, so renaming a panel breaks these lookups.
 */
#include "display/status_bar.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <string_view>

#include "display/panel_button.h"

namespace hxt {
namespace {

// The name is read as Latin-1, so panel names passed here are plain ASCII object names.
QString qname(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Sends a synthetic press and then a release at the widget's centre through sendEvent, so no
// window has to be shown or focused. The press reports LeftButton as held and the release reports
// no button, as a real click does.
void click(QWidget* widget) {
  const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(pos);
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

class StatusBarTest : public testing::Test {
 protected:
  StatusBarTest() {
    // Geometry is applied before any test so that panels have a size; click() aims at the centre
    // computed from that size.
    bar.apply_geometry(layout_status_bar(1000, bar.panel_height()));
    connect_counter(&StatusBar::voltage_clicked, voltage);
    connect_counter(&StatusBar::ct_clicked, ct);
    connect_counter(&StatusBar::netstatus_clicked, netstatus);
    connect_counter(&StatusBar::datalog_clicked, datalog);
  }

  // The counter is captured by reference, so the lambda updates the same fixture member that
  // clicks() reads.
  void connect_counter(void (StatusBar::*signal)(), int& counter) {
    QObject::connect(&bar, signal, [&counter] { ++counter; });
  }
  QWidget* panel(std::string_view name) {
    QWidget* w = bar.findChild<QWidget*>(qname(name));
    // A missing panel records a non-fatal failure and still returns nullptr to the caller.
    if (w == nullptr) ADD_FAILURE() << "no panel " << name;
    return w;
  }
  std::array<int, 4> clicks() const { return {voltage, ct, netstatus, datalog}; }

  StatusBar bar;
  int voltage = 0;
  int ct = 0;
  int netstatus = 0;
  int datalog = 0;
};

TEST_F(StatusBarTest, ClicksOpenWhatEachPanelStandsFor) {
  struct Case {
    std::string_view panel;
    std::array<int, 4> clicks;  // voltage, CT, connection, datalog
  };
  // Four panels (efct, ef_connection, ct_primary, ct_secondary) all emit ct_clicked. The lower-row
  // panels and packetcount_P emit nothing.
  for (const Case& c : {Case{"voltage_P", {1, 0, 0, 0}}, Case{"efct_P", {0, 1, 0, 0}},
                        Case{"ef_connection_P", {0, 1, 0, 0}}, Case{"ct_primary_P", {0, 1, 0, 0}},
                        Case{"ct_secondary_P", {0, 1, 0, 0}}, Case{"netstatus_P", {0, 0, 1, 0}},
                        Case{"datalog_P", {0, 0, 0, 1}}, Case{"packetcount_P", {0, 0, 0, 0}},
                        Case{"network_P", {0, 0, 0, 0}}, Case{"unit_P", {0, 0, 0, 0}},
                        Case{"version_P", {0, 0, 0, 0}}, Case{"read_P", {0, 0, 0, 0}},
                        Case{"save_P", {0, 0, 0, 0}}}) {
    // Counters are reset before each case, so each expected array counts only that one click.
    voltage = ct = netstatus = datalog = 0;
    click(panel(c.panel));
    EXPECT_EQ(clicks(), c.clicks) << c.panel;
  }
}

TEST_F(StatusBarTest, DisabledPanelsIgnoreClicksButTheConnectionPanelStaysLive) {
  // Disabling turns off every listed panel and the unit selector, but not netstatus_P, whose
  // clicks must still reach netstatus_clicked.
  bar.set_status_panels_enabled(false);
  for (std::string_view name :
       {"save_P", "version_P", "unit_P", "network_P", "read_P", "datalog_P", "voltage_P", "efct_P",
        "ef_connection_P", "ct_secondary_P", "packetcount_P", "ct_primary_P", "unit_type_CB"}) {
    EXPECT_FALSE(panel(name)->isEnabled()) << name;
  }
  for (std::string_view name : {"voltage_P", "efct_P", "ct_primary_P", "datalog_P"}) {
    click(panel(name));
  }
  EXPECT_EQ(clicks(), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(panel("netstatus_P")->isEnabled());
  click(panel("netstatus_P"));
  EXPECT_EQ(netstatus, 1);

  // Re-enabling must bring back both panel clicks and the unit selector.
  bar.set_status_panels_enabled(true);
  click(panel("datalog_P"));
  EXPECT_EQ(datalog, 1);
  EXPECT_TRUE(panel("unit_type_CB")->isEnabled());
}

TEST_F(StatusBarTest, ClickablePanelsWorkFromTheKeyboard) {
  QWidget* connection = panel("netstatus_P");
  // Tab focus is one bit of the focus policy, so it is tested with a bitwise and rather than
  // equality.
  EXPECT_TRUE(connection->focusPolicy() & Qt::TabFocus);
  // A Space press and release on the connection panel must act like a button press. unit_P emits
  // no signal and takes no focus.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(connection, &press);
  QApplication::sendEvent(connection, &release);
  EXPECT_EQ(netstatus, 1);
  EXPECT_EQ(panel("unit_P")->focusPolicy(), Qt::NoFocus);
}

TEST_F(StatusBarTest, AssistiveTechnologySeesButtonsWithTextStateAndAction) {
  bar.voltage_P->setText("Voltage Trip Level");
  QAccessibleInterface* voltage_panel = QAccessible::queryAccessibleInterface(bar.voltage_P);
  ASSERT_NE(voltage_panel, nullptr);
  EXPECT_EQ(voltage_panel->role(), QAccessible::Button);
  EXPECT_EQ(voltage_panel->text(QAccessible::Name), "Voltage Trip Level");
  EXPECT_FALSE(voltage_panel->text(QAccessible::Description).isEmpty());
  ASSERT_NE(voltage_panel->actionInterface(), nullptr);
  EXPECT_TRUE(voltage_panel->actionInterface()->actionNames().contains(
      QAccessibleActionInterface::pressAction()));

  bar.set_status_panels_enabled(false);
  // Disabling the panels must also show up in the accessible state, not only in isEnabled.
  EXPECT_TRUE(voltage_panel->state().disabled);
  QAccessibleInterface* connection = QAccessible::queryAccessibleInterface(bar.netstatus_P);
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(connection->state().disabled);
  // The connection panel stays enabled to assistive tools. Its accessible name is its current
  // text, which is OFFLINE before any status is set here.
  EXPECT_EQ(connection->text(QAccessible::Name), "OFFLINE");

  QAccessibleInterface* unit = QAccessible::queryAccessibleInterface(bar.unit_P);
  ASSERT_NE(unit, nullptr);
  // unit_P has no click action, so it must not be exposed as a button.
  EXPECT_NE(unit->role(), QAccessible::Button);
}

TEST_F(StatusBarTest, ConnectionAndDatalogIndicators) {
  struct Case {
    NetStatus status;
    QString text;
    QColor color;
  };
  // Each status sets both the text and the text colour, while the background stays black in every
  // case.
  for (const Case& c : {Case{NetStatus::Connecting, "Connecting", QColor(255, 255, 0)},
                        Case{NetStatus::Online, "ONLINE", QColor(0, 255, 0)},
                        Case{NetStatus::Offline, "OFFLINE", QColor(255, 0, 0)}}) {
    bar.set_net_status(c.status);
    EXPECT_EQ(bar.netstatus_P->text(), c.text);
    EXPECT_EQ(bar.netstatus_P->palette().color(QPalette::WindowText), c.color)
        << c.text.toStdString();
    EXPECT_EQ(bar.netstatus_P->palette().color(QPalette::Window), QColor(0, 0, 0));
  }
  bar.set_datalog_state(true);
  EXPECT_EQ(bar.datalog_P->text(), "Datalog ON");
  EXPECT_EQ(bar.datalog_P->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  bar.set_datalog_state(false);
  EXPECT_EQ(bar.datalog_P->text(), "Datalog OFF");
  EXPECT_EQ(bar.datalog_P->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(StatusBarTest, LowerRowIsBoldOnBlack) {
  struct Case {
    std::string_view panel;
    QColor text;
  };
  for (const Case& c : {Case{"network_P", QColor(0, 255, 255)}, Case{"unit_P", QColor(0, 255, 255)},
                        Case{"version_P", QColor(0, 255, 255)}, Case{"read_P", QColor(0, 255, 0)},
                        Case{"save_P", QColor(0, 255, 0)}}) {
    QWidget* w = panel(c.panel);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 0, 0)) << c.panel;
    EXPECT_EQ(w->palette().color(QPalette::WindowText), c.text) << c.panel;
    EXPECT_TRUE(w->font().bold()) << c.panel;
  }
  EXPECT_FALSE(panel("voltage_P")->font().bold());
}

TEST_F(StatusBarTest, UnitSelectorCoversTheUnitPanelWhileShown) {
  const QPoint centre = bar.unit_P->geometry().center();
  // The selector sits exactly over the unit panel, so childAt the centre hits the selector. Once
  // it is hidden, the same point hits unit_P.
  EXPECT_EQ(bar.unit_type_CB->geometry(), bar.unit_P->geometry());
  EXPECT_EQ(bar.childAt(centre), bar.unit_type_CB);
  bar.unit_type_CB->hide();
  EXPECT_EQ(bar.childAt(centre), bar.unit_P);
}

}  // namespace
}  // namespace hxt

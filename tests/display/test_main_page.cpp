/*
 * Tests the main page's colour panel, which stays in place but shows its editor only after a
 * double click. colors_changed carries the whole scheme, and only when the user picks a colour.
 * The tests also cover the port search panel standing in for the Communications group and controls
 * found by object name. The constructor lays out the page with layout_main_page first, so widgets
 * have sizes and positions, and keeps the last reported scheme in received.
 */
#include "display/main_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <optional>

#include "display/color_panel.h"
#include "display/color_picker.h"
#include "display/page_set.h"

namespace hxt {
namespace {

const QColor silver{192, 192, 192};

// Synthetic left-button event at the widget's centre. A release holds no buttons, and every other
// event holds the left button.
void send_mouse(QWidget* widget, QEvent::Type type) {
  const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget) {
  send_mouse(widget, QEvent::MouseButtonPress);
  send_mouse(widget, QEvent::MouseButtonRelease);
}

// Press, release, double-click, release: the order Qt delivers for a real double click.
void double_click(QWidget* widget) {
  send_mouse(widget, QEvent::MouseButtonPress);
  send_mouse(widget, QEvent::MouseButtonRelease);
  send_mouse(widget, QEvent::MouseButtonDblClick);
  send_mouse(widget, QEvent::MouseButtonRelease);
}

class MainPageTest : public testing::Test {
 protected:
  MainPageTest() {
    const MainPageGeometry g = layout_main_page(page.measure(), main_row_gap, 0);
    page.apply_geometry(g);
    QObject::connect(&page, &MainPage::colors_changed,
                     [this](const ColorScheme& scheme) { received = scheme; });
  }

  // The nine editor widgets are four labels, four colour boxes and the hide button.
  std::vector<QWidget*> editor() const {
    ColorPanel* p = page.Color_P;
    return {p->background_L, p->clickable_background_L,  p->text_background_L,  p->text_color_L,
            p->ColorBox1,    p->clickable_background_CB, p->text_background_CB, p->ColorBox4,
            p->hide_B};
  }
  void expect_editor(bool shown) {
    for (QWidget* w : editor()) {
      // isHidden checks each widget's own flag, so it works although the page is never shown.
      EXPECT_EQ(!w->isHidden(), shown) << w->objectName().toStdString();
    }
  }

  MainPage page;
  std::optional<ColorScheme> received;
};

TEST_F(MainPageTest, ColourEditorStartsPutAway) {
  expect_editor(false);
  EXPECT_EQ(page.Color_P->frameShape(), QFrame::NoFrame);
  // Put away, the panel takes the scheme's background and blends into the page.
  EXPECT_EQ(page.Color_P->palette().color(QPalette::Window), ColorScheme{}.background);
  EXPECT_EQ(page.Color_P->scheme().clickable_background, QColor(192, 220, 192));
  EXPECT_EQ(page.Color_P->scheme().data_background, QColor(255, 255, 255));
  EXPECT_EQ(page.Color_P->scheme().data_text, QColor(0, 0, 0));
}

TEST_F(MainPageTest, DoubleClickShowsTheEditorAndHideBlendsItIn) {
  ColorScheme navy;
  navy.background = QColor(0, 0, 128);
  // A non-default background is applied first, so hiding must restore that colour rather than a
  // default.
  page.apply_colors(navy);

  double_click(page.Color_P);
  expect_editor(true);
  EXPECT_EQ(page.Color_P->frameShape(), QFrame::Box);
  EXPECT_EQ(page.Color_P->palette().color(QPalette::Window), silver);

  click(page.Color_P->hide_B);
  expect_editor(false);
  EXPECT_EQ(page.Color_P->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(page.Color_P->palette().color(QPalette::Window), navy.background);

  // Invisible to the eye, the panel is still there to be double-clicked.
  ASSERT_FALSE(page.Color_P->isHidden());
  double_click(page.Color_P);
  expect_editor(true);
}

TEST_F(MainPageTest, PickingAColourReportsTheWholeScheme) {
  double_click(page.Color_P);
  ColorPicker* text_color = page.Color_P->ColorBox4;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // Down on the text colour box changes data_text.
  QApplication::sendEvent(text_color, &down);

  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->data_text, text_color->color());
  EXPECT_NE(received->data_text, QColor(0, 0, 0));
  // Fields the user did not touch come back with their current values.
  EXPECT_EQ(received->background, silver);
  EXPECT_EQ(received->clickable_background, QColor(192, 220, 192));
  EXPECT_EQ(received->data_background, QColor(255, 255, 255));
}

TEST_F(MainPageTest, SettingTheSchemeFromOutsideReportsNothing) {
  ColorScheme scheme;
  scheme.data_text = QColor(255, 0, 0);
  // A scheme applied from outside updates the pickers without emitting colors_changed.
  page.apply_colors(scheme);
  EXPECT_FALSE(received.has_value());
  EXPECT_EQ(page.Color_P->ColorBox4->color(), QColor(255, 0, 0));
}

TEST_F(MainPageTest, PortSearchPanelStandsInForThePortGroup) {
  page.show_port_search(true);
  EXPECT_FALSE(page.com_search_P->isHidden());
  EXPECT_TRUE(page.Communications_GB->isHidden());
  // The search panel takes exactly the group's rectangle while the group is hidden.
  EXPECT_EQ(page.com_search_P->geometry(), page.Communications_GB->geometry());
  page.show_port_search(false);
  EXPECT_TRUE(page.com_search_P->isHidden());
  EXPECT_FALSE(page.Communications_GB->isHidden());
}

TEST_F(MainPageTest, NamedControlsAreFoundByTheirNames) {
  struct Case {
    const char* name;
    QString text;
  };
  for (const Case& c :
       {Case{"com_L", "Comport"}, Case{"com_search_P", "Finding Comports..."},
        Case{"main_setpoints_L", "Set Points"}, Case{"main_metered_L", "Metered Values"},
        Case{"main_config_L", "Configuration Switches"}, Case{"main_trip_L", "Trip Status"}}) {
    auto* label = page.findChild<QLabel*>(c.name);
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->text(), c.text) << c.name;
  }
  for (const char* heading : {"main_setpoints_L", "main_trip_L"}) {
    // The two section headings must be bold.
    EXPECT_TRUE(page.findChild<QLabel*>(heading)->font().bold()) << heading;
  }
  EXPECT_EQ(page.findChild<QPushButton*>("Comm_Button")->text(), "Enable");
  EXPECT_EQ(page.findChild<QPushButton*>("Details")->text(), "Details Page");
  EXPECT_EQ(page.findChild<QGroupBox*>("Communications_GB")->title(), "Communications");
  EXPECT_NE(page.findChild<QComboBox*>("comport_CB"), nullptr);
  for (const char* column : {"Main_1_P", "Main_2_P", "Main_3_P"}) {
    EXPECT_NE(page.findChild<QWidget*>(column), nullptr) << column;
  }
  // The page's own object name, used for lookups from outside.
  EXPECT_EQ(page.objectName(), "Main_Panel");
}

}  // namespace
}  // namespace hxt

// The window on a desktop as a new user finds it: a dark theme, a small screen, the keyboard.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "display/color_panel.h"
#include "display/color_picker.h"
#include "display/details_page.h"
#include "display/field_style.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/port_choices.h"
#include "display/row_widgets.h"
#include "display/status_bar.h"
#include "display/theme_palette.h"
#include "settings/preferences_store.h"
#include "support/dark_palette.h"
#include "support/modal_driver.h"
#include "support/recording_opener.h"
#include "support/window_test_environment.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

// Built once, on the first call. The global below makes that call during static initialisation, so
// the environment is set up before main and before any test runs.
const WindowTestEnvironment& environment() {
  static const WindowTestEnvironment env("hxt-desktop");
  return env;
}
[[maybe_unused]] const WindowTestEnvironment& environment_before_main = environment();

// WCAG's minimum contrast ratio for normal text.
constexpr double readable_contrast = 4.5;

// What a widget's text stands on: its own fill, else that of the nearest ancestor that fills.
QColor visible_background(const QWidget* w) {
  // The walk stops at the first widget that fills its own background. A window always counts,
  // because it paints its background. For example, a label on a panel that fills with navy is
  // checked against navy.
  for (const QWidget* at = w; at != nullptr; at = at->parentWidget()) {
    if (at->autoFillBackground() || at->isWindow()) return at->palette().color(at->backgroundRole());
  }
  return w->palette().color(QPalette::Window);
}

// One text/background colour pair to check. The roles text names the pair in failure messages.
struct Pair {
  QColor text;
  QColor background;
  const char* roles;
};

// The colour pairs the style draws the widget's texts with.
std::vector<Pair> text_pairs(const QWidget* w) {
  const QPalette& p = w->palette();
  // These widgets draw their text in their foreground role on whatever background shows through
  // from below.
  if (qobject_cast<const PanelButton*>(w) || qobject_cast<const QLabel*>(w) ||
      qobject_cast<const QGroupBox*>(w) || qobject_cast<const QCheckBox*>(w) ||
      qobject_cast<const QRadioButton*>(w)) {
    return {{p.color(w->foregroundRole()), visible_background(w), "text on background"}};
  }
  if (qobject_cast<const QPushButton*>(w)) {
    // A push button draws its caption on its own face, so the button roles are checked.
    return {{p.color(QPalette::ButtonText), p.color(QPalette::Button), "ButtonText on Button"}};
  }
  if (qobject_cast<const QComboBox*>(w)) {
    // A combo box is held to both pairs: the button face and the text field colours.
    return {{p.color(QPalette::ButtonText), p.color(QPalette::Button), "ButtonText on Button"},
            {p.color(QPalette::Text), p.color(QPalette::Base), "Text on Base"}};
  }
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
    return {{p.color(QPalette::Text), p.color(QPalette::Base), "Text on Base"}};
  }
  // Any other widget adds no pairs and adds nothing to the count.
  return {};
}

// Every enabled text under `root` (disabled texts are meant to recede) reads at WCAG's
// contrast for normal text. Returns how many texts were checked.
int expect_readable(const QWidget* root) {
  int checked = 0;
  QList<const QWidget*> widgets{root};
  // findChildren searches recursively and includes hidden widgets. The check therefore also covers
  // pages and editors that are not shown at the moment.
  for (const QWidget* w : root->findChildren<QWidget*>()) widgets << w;
  for (const QWidget* w : widgets) {
    // isEnabled is false when any ancestor is disabled, so a disabled group skips all its
    // contents.
    if (!w->isEnabled()) continue;
    for (const Pair& pair : text_pairs(w)) {
      // Each pair counts separately, so a combo box counts twice. Callers compare the total
      // against a lower bound, so a walk that finds too few texts fails instead of passing with
      // nothing checked.
      ++checked;
      const double ratio = contrast_ratio(pair.text, pair.background);
      EXPECT_GE(ratio, readable_contrast)
          << w->objectName().toStdString() << " (" << w->metaObject()->className() << ") "
          << pair.roles << ": " << pair.text.name().toStdString() << " on "
          << pair.background.name().toStdString();
    }
  }
  return checked;
}

class WindowOnTheDesktop : public testing::Test {
 protected:
  // Each test starts with a dark theme and no stored preferences. The error_code overload of
  // remove_all keeps a missing folder from throwing.
  void SetUp() override {
    ASSERT_FALSE(environment().pty_path.empty());
    test::use_dark_theme();
    std::error_code ignored;
    fs::remove_all(environment().config_home / "Norvane", ignored);
  }

  // Waits until the window is exposed so that its size, position and palette are settled before a
  // test reads them.
  static std::unique_ptr<TMainForm> open_window() {
    auto window = std::make_unique<TMainForm>();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }

  // Reads back what the window saved, usually on close.
  static PreferencesRecord stored() {
    PreferencesRecord record;
    PreferencesStore().load(record);
    return record;
  }
};

// Black on white gives the maximum, 21, in either order. Identical colours give 1. Grey 118 on
// white just clears the 4.5 threshold. readable_text_on chooses black on silver and white on navy.
TEST(ContrastRatio, FollowsTheAccessibilityFormula) {
  EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(QColor(192, 192, 192), QColor(192, 192, 192)), 1.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
  EXPECT_NEAR(contrast_ratio(QColor(230, 230, 230), QColor(192, 192, 192)), 1.46, 0.01);
  EXPECT_EQ(readable_text_on(QColor(192, 192, 192)), QColor(Qt::black));
  EXPECT_EQ(readable_text_on(QColor(0, 0, 128)), QColor(Qt::white));
}

TEST_F(WindowOnTheDesktop, EveryTextReadsUnderADarkTheme) {
  auto w = open_window();
  // A double-click on the colour panel opens its editor, so the pickers are among the texts
  // checked.
  QTest::mouseDClick(w->Main_Panel->Color_P, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(w->Main_Panel->Color_P->editor_visible());
  EXPECT_GT(expect_readable(w->Main_Panel), 40);
  EXPECT_GT(expect_readable(w->Status_P), 10);
  w->DetailsClick();
  EXPECT_GT(expect_readable(w->Detail_Panel), 60);

  // A trip shown in the alarm pair, and a dark background the user picked, read as well.
  set_alarm(w->Main_Panel->rows().front().value, true);
  ColorPicker* background = w->Main_Panel->Color_P->ColorBox1;
  background->set_color(QColor(0, 0, 128));
  // The pick reaches the window through color_changed, emitted here the way a user's choice would
  // emit it.
  emit background->color_changed(background->color());
  w->Simple_ButtonClick();
  EXPECT_EQ(w->colors().background, QColor(0, 0, 128));
  // No count is asserted here; only the contrast of the alarm and navy colours is checked.
  expect_readable(w->Main_Panel);
  expect_readable(w->Status_P);
}

TEST_F(WindowOnTheDesktop, DialogsTheProgramColoursReadUnderADarkTheme) {
  auto w = open_window();
  // Each menu item opens a modal dialog. The handler checks the dialog when it appears and rejects
  // it, so trigger returns.
  for (QAction* item : {w->Datalog_Settings, w->EFCTRating1, w->VoltageSetting1,
                        w->ProgramSettings1}) {
    SCOPED_TRACE(item->objectName().toStdString());
    int checked = 0;
    test::on_modal([](QWidget* modal) { return qobject_cast<QDialog*>(modal) != nullptr; },
                   [&checked](QWidget* modal) {
                     checked = expect_readable(modal);
                     // Fixed captions: the keys are shortcuts the controls describe.
                     EXPECT_FALSE(modal->findChildren<QShortcut*>().isEmpty());
                     qobject_cast<QDialog*>(modal)->reject();
                   });
    item->trigger();
    // checked stays 0 if no dialog appeared, so this check also proves that the item opened one.
    EXPECT_GT(checked, 2);
  }
}

TEST_F(WindowOnTheDesktop, ChosenColoursAreKeptForTheNextStart) {
  // The order is background, clickable background, data background, data text, matching the stored
  // fields checked below.
  const ColorScheme chosen{QColor(0, 0, 128), QColor(240, 230, 140), QColor(0, 0, 0),
                           QColor(255, 255, 0)};
  {
    auto w = open_window();
    ColorPanel* panel = w->Main_Panel->Color_P;
    panel->set_scheme(chosen);
    // A single color_changed signal is enough for all four colours of the set scheme to be saved,
    // as the record checks show.
    emit panel->ColorBox4->color_changed(chosen.data_text);
    EXPECT_EQ(w->colors().data_text, chosen.data_text);
    // Closing the window writes the preferences that stored() reads.
    w->close();
  }
  const PreferencesRecord record = stored();
  EXPECT_EQ(record.color_background, "#000080");
  EXPECT_EQ(record.color_clickable, "#f0e68c");
  EXPECT_EQ(record.color_data_background, "#000000");
  EXPECT_EQ(record.color_data_text, "#ffff00");
  EXPECT_FALSE(record.use_settings) << "the colours come back whatever use_settings says";

  auto w = open_window();
  EXPECT_EQ(w->colors().background, chosen.background);
  EXPECT_EQ(w->colors().clickable_background, chosen.clickable_background);
  EXPECT_EQ(w->colors().data_background, chosen.data_background);
  EXPECT_EQ(w->colors().data_text, chosen.data_text);
  const ColorScheme shown = w->Main_Panel->Color_P->scheme();
  EXPECT_EQ(shown.background, chosen.background) << "the pickers show the restored colours";
  EXPECT_EQ(shown.data_text, chosen.data_text);
  const QLabel* field = w->Main_Panel->rows().front().value;
  EXPECT_EQ(field->palette().color(QPalette::Window), chosen.data_background);
  EXPECT_EQ(field->palette().color(QPalette::WindowText), chosen.data_text);
  EXPECT_EQ(w->Main_Panel->palette().color(QPalette::Window), chosen.background);
  // Panel text follows from the navy background: white, as readable_text_on picks for it.
  EXPECT_EQ(w->Main_Panel->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(WindowOnTheDesktop, UnreadableStoredColoursStartAsTheDefaults) {
  PreferencesRecord record;
  // Each stored value is malformed in a different way. Only the colour name in data text should
  // parse.
  record.color_background = "not a colour";
  record.color_clickable = "#12345";
  record.color_data_background = "";
  record.color_data_text = "red";
  ASSERT_TRUE(PreferencesStore().save(record));
  auto w = open_window();
  const ColorScheme defaults;
  EXPECT_EQ(w->colors().background, defaults.background);
  EXPECT_EQ(w->colors().clickable_background, defaults.clickable_background);
  EXPECT_EQ(w->colors().data_background, defaults.data_background);
  // A named colour is accepted; the other three fall back to ColorScheme's defaults.
  EXPECT_EQ(w->colors().data_text, QColor(255, 0, 0)) << "a colour name reads too";
}

TEST_F(WindowOnTheDesktop, ShrinksBelowThePagesAndScrollsToEveryControl) {
  auto w = open_window();
  auto* area = w->findChild<QScrollArea*>(QStringLiteral("Client_Scroll"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->widget(), w->Client_P);
  // The window is never wider than the page. Its height allows for the menu bar above the page.
  EXPECT_EQ(w->maximumWidth(), w->Client_P->width()) << "never wider than the page";
  EXPECT_GT(w->maximumHeight(), w->Client_P->height()) << "the menu above the page";
  // The offscreen screen (800 x 600) is narrower than the page: the window starts as wide as
  // the screen and tall enough for the page and the horizontal scroll bar.
  QApplication::processEvents();
  ASSERT_LT(w->width(), w->Client_P->width());
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());

  // A page is reached through a member function of the window, together with the controls that
  // must be reachable by scrolling on that page.
  struct Page {
    void (TMainForm::*show)();
    std::vector<QWidget*> controls;
  };
  const Page pages[] = {
      {&TMainForm::Simple_ButtonClick,
       {w->Main_Panel->Comm_Button, w->Main_Panel->Details, w->Main_Panel->comport_CB,
        w->Main_Panel->Color_P, w->Status_P->netstatus_P, w->Status_P->datalog_P}},
      {&TMainForm::DetailsClick,
       {w->Detail_Panel->Simple_Button, w->Status_P->voltage_P, w->Status_P->datalog_P}},
  };
  // 700 x 400 is lower than the window's natural height on the offscreen screen; 450 x 250
  // needs both scroll bars.
  for (const QSize wanted : {QSize(700, 400), QSize(450, 250)}) {
    for (const Page& page : pages) {
      SCOPED_TRACE(testing::Message() << wanted.width() << "x" << wanted.height());
      (w.get()->*page.show)();
      w->resize(wanted);
      QApplication::processEvents();
      // The window cannot grow past its maximum, so any requested size above the maximum is
      // clamped to it.
      EXPECT_EQ(w->size(), wanted.boundedTo(w->maximumSize()));
      EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
      // A vertical scroll bar is expected only when the requested height is below the height the
      // page and menu need.
      if (wanted.height() < w->maximumHeight()) {
        EXPECT_TRUE(area->verticalScrollBar()->isVisible());
      }
      const QRect viewport = area->viewport()->rect();
      for (QWidget* control : page.controls) {
        // Margins of 0 mean the control must fit entirely inside the viewport, not merely touch
        // it.
        area->ensureWidgetVisible(control, 0, 0);
        QApplication::processEvents();
        // The control's rectangle in viewport coordinates, compared against the viewport's own
        // rectangle.
        const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(viewport.contains(shown))
            << control->objectName().toStdString() << " at " << shown.x() << "," << shown.y();
      }
    }
  }
}

TEST_F(WindowOnTheDesktop, GeometryIsRestoredWithTheStoredSettings) {
  PreferencesRecord record;
  // With use_settings on, the window restores the stored size and position when it opens.
  record.use_settings = true;
  ASSERT_TRUE(PreferencesStore().save(record));
  {
    auto w = open_window();
    w->resize(720, 300);
    w->move(40, 50);
    QApplication::processEvents();
    w->close();
  }
  EXPECT_FALSE(stored().window_geometry.empty());
  // The position is stored in Left and Top as well as in the geometry blob.
  EXPECT_EQ(stored().Left, 40);
  EXPECT_EQ(stored().Top, 50);

  auto w = open_window();
  EXPECT_EQ(w->size(), QSize(720, 300));
  EXPECT_EQ(w->pos(), QPoint(40, 50));
}

TEST_F(WindowOnTheDesktop, KeysReachTheirActions) {
  auto w = open_window();
  // Shortcuts reach their actions only while the window is active.
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QComboBox* ports = w->Main_Panel->comport_CB;
  // Choosing the test's pseudo-terminal gives Ctrl+E a real device to connect to.
  const int pty = find_port_choice(ports, environment().pty_path);
  ASSERT_GE(pty, 0);
  ports->setCurrentIndex(pty);
  w->comport_CBChange();

  const QString folder = QString::fromStdString(environment().runtime_dir.string());
  const QString record = folder + "/opened-by-f1";
  // The program opens files through the command named in HXT8120_OPENER. The script records what
  // it was asked to open, so the F1 press can be checked without a browser.
  ASSERT_TRUE(test::write_recording_opener(folder + "/opener.sh", record));
  ::setenv("HXT8120_OPENER", (folder + "/opener.sh").toLocal8Bit().constData(), 1);

  auto* connect_item = w->findChild<QAction*>(QStringLiteral("Connect1"));
  ASSERT_NE(connect_item, nullptr);
  EXPECT_TRUE(w->File1->actions().contains(connect_item)) << "the key is shown in the menu";
  EXPECT_EQ(connect_item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
  EXPECT_EQ(w->Exit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(w->Help2->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(w->Main_Panel->Comm_Button->accessibleDescription().contains("Ctrl+E"));

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<bool()> done;
    const char* what;
  };
  // The steps run in order and each builds on the one before. The second Ctrl+E disconnects what
  // the first connected, and Ctrl+M leaves the Details page that Ctrl+D opened.
  const Step steps[] = {
      {Qt::Key_E, Qt::ControlModifier,
       [&] { return w->Main_Panel->Comm_Button->text() == "Disable"; }, "connects"},
      {Qt::Key_E, Qt::ControlModifier,
       [&] { return w->Main_Panel->Comm_Button->text() == "Enable"; }, "disconnects"},
      {Qt::Key_D, Qt::ControlModifier,
       [&] { return w->Detail_Panel->isVisible() && !w->Main_Panel->isVisible(); },
       "shows the Details page"},
      {Qt::Key_M, Qt::ControlModifier,
       [&] { return w->Main_Panel->isVisible() && !w->Detail_Panel->isVisible(); },
       "returns to the Main page"},
      {Qt::Key_C, Qt::AltModifier,
       [&] { return ports->view()->isVisible() && QApplication::focusWidget() == ports->view(); },
       "opens the port list"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(w.get(), step.key, step.modifiers);
    EXPECT_TRUE(step.done()) << step.what;
    // Closing the popup after every step does nothing when it is closed. After Alt+C it keeps the
    // port list from holding focus for the next key.
    ports->hidePopup();
    // The closed popup hands the activation back to the window a little later.
    QTRY_VERIFY((QApplication::setActiveWindow(w.get()), QApplication::activeWindow() == w.get()));
  }

  QTest::keyClick(w.get(), Qt::Key_F1);
  // F1 opens the help index in the help folder next to the executable.
  EXPECT_EQ(QString::fromUtf8(test::wait_for_record(record)),
            QCoreApplication::applicationDirPath() + "/help/hx_index.html");
  ::unsetenv("HXT8120_OPENER");

  QTRY_VERIFY((QApplication::setActiveWindow(w.get()), QApplication::activeWindow() == w.get()));
  // The port was chosen, so exiting asks whether to keep the settings.
  bool asked = false;
  test::on_modal([](QWidget* modal) { return qobject_cast<QDialog*>(modal) != nullptr; },
                 [&asked](QWidget* modal) {
                   asked = true;
                   qobject_cast<QDialog*>(modal)->reject();
                 });
  // The dialog is rejected, yet the window still closes: the question only decides whether the
  // settings are kept.
  QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(w->isVisible()) << "Ctrl+Q exits";
}

}  // namespace
}  // namespace hxt

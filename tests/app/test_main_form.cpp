/*
 * Drives the main window, TMainForm, through its start, page switching, colour panel, menus,
 * dialogs, settings store and what assistive technology sees. Every test starts from an empty
 * settings folder. A shared WindowTestEnvironment, built before main runs, supplies the config
 * home, a runtime folder and the pty_path used as a port. Modal dialogs are answered by handlers
 * registered with test::on_modal before the action that opens them, because showing a modal blocks
 * that call until it closes. Packets reach the display through the peer classes, which feed the
 * link's own handler without a port being opened.
 */
#include "app/main_form.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "controls/message_box.h"
#include "display/color_panel.h"
#include "display/color_picker.h"
#include "display/colors.h"
#include "display/details_page.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/row_widgets.h"
#include "display/status_bar.h"
#include "settings/preferences_store.h"
#include "support/main_form_peer.h"
#include "support/modal_driver.h"
#include "support/recording_opener.h"
#include "support/window_test_environment.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

// A function-local static, so the environment is built once on first use and lives until the
// program exits.
const WindowTestEnvironment& environment() {
  static const WindowTestEnvironment env("hxt-form");
  return env;
}
// Reading it at namespace scope forces the build during static initialisation, before main runs.
// The reference itself is never used.
[[maybe_unused]] const WindowTestEnvironment& environment_before_main = environment();

// The settings file is config_home/Norvane/HXT8120.conf. SetUp deletes this folder, so each test
// starts with nothing stored.
fs::path conf_folder() {
  return environment().config_home / "Norvane";
}
fs::path conf_file() {
  return conf_folder() / "HXT8120.conf";
}

// The stored values as the next start reads them.
PreferencesRecord stored_preferences() {
  // A fresh PreferencesStore reads the file again, so the record shows what was written and not
  // any copy the window holds.
  PreferencesRecord record;
  PreferencesStore().load(record);
  return record;
}

// Colours are read through the widget's own foreground and background roles, so a check follows
// the role the widget actually paints with.
QColor text_color(const QWidget* w) {
  return w->palette().color(w->foregroundRole());
}
QColor background_color(const QWidget* w) {
  return w->palette().color(w->backgroundRole());
}

// Runs the handler; a modal widget that shows meanwhile is recorded and closed. The recorded
// title and text are empty when none showed.
struct ShownBox {
  QString title;
  QString text;
  QString class_name;
  QWidget* owner = nullptr;
};

// The handler is registered before handler() runs, because that call blocks while the modal is
// open. The matcher accepts any widget, so the first modal to show, of any class, is recorded and
// closed. A TMessageBoxF is read and closed with OK; any other modal is rejected as a QDialog.
ShownBox close_next_box(const std::function<void()>& handler) {
  ShownBox shown;
  test::on_modal([](QWidget*) { return true; },
                 [&shown](QWidget* modal) {
                   shown.title = modal->windowTitle();
                   shown.class_name = QString::fromLatin1(modal->metaObject()->className());
                   shown.owner = modal->parentWidget();
                   if (auto* box = qobject_cast<TMessageBoxF*>(modal)) {
                     shown.text = box->text_L->text();
                     box->ok_B->click();  // the box has no other way out with only OK shown
                   } else {
                     qobject_cast<QDialog*>(modal)->reject();
                   }
                 });
  handler();
  return shown;
}

class MainFormTest : public testing::Test {
 protected:
  void SetUp() override {
    // Several tests choose or store pty_path as the port, so an environment without one cannot run
    // them.
    ASSERT_FALSE(environment().pty_path.empty());
    std::error_code ignored;
    // The error_code overload turns a missing folder into a silent no-op instead of an exception.
    fs::remove_all(conf_folder(), ignored);
  }

  // Waiting for exposure makes the geometry and visibility checks see a window that has been laid
  // out. The unique_ptr destroys the window at the end of the test.
  std::unique_ptr<TMainForm> open_window() {
    auto window = std::make_unique<TMainForm>();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }

  static void save_preferences(const PreferencesRecord& record) {
    ASSERT_TRUE(PreferencesStore().save(record));
  }

  // Collects the main page's rows first and then the details page's. It takes every field whether
  // or not it is shown, so the checks reach hidden pages too.
  static std::vector<QLabel*> value_fields(TMainForm& w) {
    std::vector<QLabel*> fields;
    for (const RowWidgets& row : w.Main_Panel->rows()) fields.push_back(row.value);
    for (const RowWidgets& row : w.Detail_Panel->rows()) fields.push_back(row.value);
    return fields;
  }
};

TEST_F(MainFormTest, StartsOfflineOnTheMainPageWithNothingShown) {
  auto w = open_window();

  EXPECT_EQ(w->windowTitle(), "HXT-8120: Main Page");
  EXPECT_EQ(w->Status_P->netstatus_P->text(), "OFFLINE");
  EXPECT_EQ(text_color(w->Status_P->netstatus_P), indicator_red);
  EXPECT_EQ(w->Main_Panel->Comm_Button->text(), "Enable");
  EXPECT_TRUE(w->Main_Panel->Comm_Button->isEnabled());
  // The packet counter is padded with zeros to seven digits.
  EXPECT_EQ(w->Status_P->packetcount_P->text(), "Packets: 0000000");
  EXPECT_EQ(w->Status_P->version_P->text(), "");
  EXPECT_EQ(w->Status_P->datalog_P->text(), "Datalog OFF");
  for (QLabel* field : value_fields(*w))
    EXPECT_EQ(field->text(), "-----") << field->objectName().toStdString();

  QComboBox* unit = w->Status_P->unit_type_CB;
  ASSERT_EQ(unit->count(), 1);
  EXPECT_EQ(unit->itemText(0), "MRX-7410");
  EXPECT_EQ(unit->currentIndex(), 0);
  EXPECT_TRUE(unit->isVisible());
  // Variant 0 goes with the one listed unit, MRX-7410. The accessibility test below shows variant
  // 2 changing the GF captions to EF.
  EXPECT_EQ(w->unit_variant(), 0);

  EXPECT_TRUE(w->Main_Panel->Communications_GB->isVisible());
  EXPECT_FALSE(w->Main_Panel->com_search_P->isVisible());
  EXPECT_TRUE(w->Main_Panel->isVisible());
  EXPECT_FALSE(w->Detail_Panel->isVisible());
  EXPECT_FALSE(w->Main_Panel->Color_P->editor_visible());
  // markers() can hold null entries, so only the markers that exist are checked. None is visible
  // until the datalog settings dialog has been shown.
  for (QLabel* marker : w->Detail_Panel->markers()) {
    if (marker != nullptr) {
      EXPECT_FALSE(marker->isVisibleTo(w.get())) << marker->objectName().toStdString();
    }
  }
  EXPECT_TRUE(fs::exists(conf_file())) << "the first start stores the factory defaults";
  // Storing the factory defaults on the first start does not count as a change the exit prompt
  // would ask about.
  EXPECT_FALSE(w->settings_changed());
}

TEST_F(MainFormTest, StoredSettingsAreAppliedWhenUseSettingsIsSet) {
  PreferencesRecord stored;
  stored.use_settings = true;
  stored.port = environment().pty_path;
  stored.datalog_enable = true;
  // Applying the stored Left and Top moves the window to (40, 30), which the position check
  // expects.
  stored.Left = 40;
  stored.Top = 30;
  stored.voltage_selected = true;
  stored.ct_selected = true;
  stored.ct_series = 1;
  stored.show_prompt = false;
  save_preferences(stored);

  auto w = open_window();
  const QString port = QString::fromStdString(environment().pty_path);
  EXPECT_EQ(w->Main_Panel->comport_CB->currentText(), port);
  EXPECT_EQ(w->Status_P->network_P->text(), port);
  EXPECT_EQ(w->Status_P->datalog_P->text(), "Datalog ON");
  EXPECT_EQ(w->pos(), QPoint(40, 30));
  // With voltage left at its default the status bar reads 20 x 5 V. The voltage test below picks
  // 60, stores voltage 1 and gets 60 x 5 V.
  EXPECT_EQ(w->Status_P->voltage_P->text(), "Vn Trip Level: 20 x 5 V");
  // With ct_series at 1 the status bar names the TRN-50 series.
  EXPECT_EQ(w->Status_P->efct_P->text(), "TRN-50 series");
  EXPECT_FALSE(w->working_settings().show_prompt);
  // The group markers wait for the datalog settings dialog, whatever is stored.
  for (QLabel* marker : w->Detail_Panel->markers()) {
    if (marker != nullptr) {
      EXPECT_FALSE(marker->isVisibleTo(w.get())) << marker->objectName().toStdString();
    }
  }
}

TEST_F(MainFormTest, StoredSettingsWaitWhenUseSettingsIsClear) {
  PreferencesRecord stored;
  stored.use_settings = false;
  stored.datalog_enable = true;
  stored.Left = 40;
  stored.Top = 30;
  stored.show_prompt = false;
  save_preferences(stored);

  auto w = open_window();
  // With use_settings clear, the stored datalog flag and position are not applied, but show_prompt
  // still is, as the message on the next check says.
  EXPECT_EQ(w->Status_P->datalog_P->text(), "Datalog OFF");
  EXPECT_FALSE(w->working_settings().datalog_enable);
  EXPECT_FALSE(w->working_settings().show_prompt) << "show_prompt is always taken";
}

TEST_F(MainFormTest, PositionOffEveryScreenIsMovedOntoThePrimaryScreen) {
  PreferencesRecord stored;
  stored.use_settings = true;
  // These coordinates are chosen to lie off the screens, so the form has to pull the window into
  // the primary screen's available area.
  stored.Left = -5000;
  stored.Top = 9000;
  save_preferences(stored);

  auto w = open_window();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w->pos())) << w->pos().x() << "," << w->pos().y();
}

TEST_F(MainFormTest, PageSwitchingSetsTheCaptionAndNeverNarrowsTheWindow) {
  auto w = open_window();
  const int main_width = w->width();
  // Client_P holds all three parts, as the loop below checks, and it is never narrower than
  // minimum_window_width.
  EXPECT_GE(w->Client_P->width(), minimum_window_width);
  // The user can make the window smaller (the pages then scroll), never larger than them.
  EXPECT_EQ(w->maximumWidth(), w->Client_P->width());
  // The height limit leaves room for the menu bar above the client area, so the whole page fits
  // when the window is at its largest.
  EXPECT_GE(w->maximumHeight(), w->Client_P->height() + w->menuBar()->height());
  EXPECT_LT(w->minimumWidth(), w->maximumWidth());
  EXPECT_LT(w->minimumHeight(), w->maximumHeight());
  // The window has no maximise button, since its maximum size is capped at the pages; minimising
  // stays possible.
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  for (QWidget* part :
       std::initializer_list<QWidget*>{w->Main_Panel, w->Detail_Panel, w->Status_P}) {
    EXPECT_EQ(part->parentWidget(), w->Client_P) << part->objectName().toStdString();
  }

  QTest::mouseClick(w->Main_Panel->Details, Qt::LeftButton);
  EXPECT_EQ(w->windowTitle(), "HXT-8120: Details Page");
  EXPECT_TRUE(w->Detail_Panel->isVisible());
  EXPECT_FALSE(w->Main_Panel->isVisible());
  const int details_width = w->width();
  // Going to the details page keeps or widens the window and never narrows it.
  EXPECT_GE(details_width, main_width);
  // The status bar ends on the client's last row (QRect's bottom is height minus 1) and spans the
  // client's full width.
  EXPECT_EQ(w->Status_P->geometry().bottom(), w->Client_P->height() - 1);
  EXPECT_EQ(w->Status_P->width(), w->Client_P->width());

  QTest::mouseClick(w->Detail_Panel->Simple_Button, Qt::LeftButton);
  EXPECT_EQ(w->windowTitle(), "HXT-8120: Main Page");
  EXPECT_TRUE(w->Main_Panel->isVisible());
  EXPECT_FALSE(w->Detail_Panel->isVisible());
  EXPECT_GE(w->width(), details_width);
  EXPECT_GE(w->Client_P->width(), minimum_window_width);
  EXPECT_EQ(w->Main_Panel->width(), w->Client_P->width());
  EXPECT_EQ(w->maximumWidth(), w->Client_P->width());

  const int back_width = w->width();
  // Calling the two click slots directly repeats the round trip without events. The width may only
  // stay the same or grow.
  w->DetailsClick();
  w->Simple_ButtonClick();
  EXPECT_GE(w->width(), back_width);
}

TEST_F(MainFormTest, ColourPanelHidesAndComesBackOnADoubleClick) {
  auto w = open_window();
  ColorPanel* panel = w->Main_Panel->Color_P;
  ASSERT_FALSE(panel->ColorBox1->isVisible());

  // The editor is hidden at the start. A double click at (5, 5) inside the panel brings it back.
  QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(panel->editor_visible());
  EXPECT_TRUE(panel->ColorBox1->isVisible());
  EXPECT_TRUE(panel->hide_B->isVisible());

  // A new data-background colour reaches every value field, hidden ones included.
  ColorPicker* data = panel->text_background_CB;
  // The colour is found by its name in the picker. activated is emitted by hand because
  // setCurrentIndex alone emits only currentIndexChanged, not the user-pick signal the form
  // listens to.
  const int yellow = data->findText(QStringLiteral("yellow"));
  ASSERT_GE(yellow, 0);
  data->setCurrentIndex(yellow);
  emit data->activated(yellow);
  EXPECT_EQ(w->colors().data_background, QColor(Qt::yellow));
  for (QLabel* field : value_fields(*w)) {
    EXPECT_EQ(background_color(field), QColor(Qt::yellow)) << field->objectName().toStdString();
  }

  QTest::mouseClick(panel->hide_B, Qt::LeftButton);
  EXPECT_FALSE(panel->editor_visible());
  EXPECT_FALSE(panel->ColorBox1->isVisible());
  EXPECT_TRUE(panel->isVisible()) << "the panel blends in but stays where it can be clicked";
}

TEST_F(MainFormTest, NewBackgroundColourFillsTheWholeWindow) {
  auto w = open_window();
  ColorPicker* background = w->Main_Panel->Color_P->ColorBox1;
  // The picker's entry named navy must come out as Qt::darkBlue, as the expectation below states.
  const int navy = background->findText(QStringLiteral("navy"));
  ASSERT_GE(navy, 0);
  background->setCurrentIndex(navy);
  emit background->activated(navy);
  const QColor expected(Qt::darkBlue);
  EXPECT_EQ(w->colors().background, expected);
  for (QWidget* part :
       std::initializer_list<QWidget*>{w->Client_P, w->Main_Panel, w->Detail_Panel, w->Status_P}) {
    // The colour must reach the client and each of the three parts it holds, the hidden details
    // page included.
    EXPECT_EQ(background_color(part), expected) << part->objectName().toStdString();
  }
}

TEST_F(MainFormTest, ClosingSavesTheSettingsAndThePosition) {
  PreferencesRecord stored;
  // show_prompt is off so that closing goes straight to saving, without the prompt dialog.
  stored.use_settings = true;
  stored.show_prompt = false;
  save_preferences(stored);
  auto w = open_window();
  w->move(64, 48);
  // The working settings are changed in place, and closing must write that change to the store.
  w->working_settings().save_rate = 30;

  EXPECT_TRUE(w->close());
  const PreferencesRecord saved = stored_preferences();
  EXPECT_EQ(saved.Left, 64);
  EXPECT_EQ(saved.Top, 48);
  EXPECT_EQ(saved.save_rate, 30);
  EXPECT_TRUE(saved.use_settings);
  EXPECT_EQ(saved.port, w->working_settings().port);
  // After closing, the link is offline again.
  EXPECT_EQ(w->Status_P->netstatus_P->text(), "OFFLINE");
}

TEST_F(MainFormTest, ExitInTheMenuClosesLikeTheCloseBox) {
  auto w = open_window();
  // The menu's Exit must hide the window and write the working port and file name, as closing
  // does.
  w->Exit1->trigger();
  EXPECT_FALSE(w->isVisible());
  const PreferencesRecord saved = stored_preferences();
  EXPECT_EQ(saved.port, w->working_settings().port);
  EXPECT_EQ(saved.FileName, w->working_settings().FileName);
}

struct PromptCase {
  bool show_prompt;
  bool change_a_setting;
  bool prompt_expected;
};

// Parameterised over PromptCase: the prompt shows only when show_prompt is stored and some setting
// changed since the start.
class ExitPrompt : public MainFormTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(ExitPrompt, ShowsOnlyWhenAskedForAndSomethingChanged) {
  const PromptCase c = GetParam();
  PreferencesRecord stored;
  stored.show_prompt = c.show_prompt;
  save_preferences(stored);
  auto w = open_window();
  if (c.change_a_setting) {
    // Picking a port in the list is a change the prompt asks about.
    QComboBox* ports = w->Main_Panel->comport_CB;
    ASSERT_GT(ports->count(), 0);
    // Picking the last port and emitting activated by hand acts as a user's choice. The ASSERT
    // confirms that it counted as a change.
    ports->setCurrentIndex(ports->count() - 1);
    emit ports->activated(ports->count() - 1);
    ASSERT_TRUE(w->settings_changed());
  }

  bool prompted = false;
  if (c.prompt_expected) {
    // The prompt's choice is saved in the same exit.
    test::on_modal(test::named(QStringLiteral("Settings_F")), [&prompted](QWidget* dialog) {
      prompted = true;
      dialog->findChild<QAbstractButton*>(QStringLiteral("save_RB"))->click();
      test::click(dialog, QStringLiteral("ok_B"));
    });
  }
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(prompted, c.prompt_expected);
  // use_settings ends true only in the case where the prompt chose to save. The other two cases
  // leave it false.
  EXPECT_EQ(stored_preferences().use_settings, c.prompt_expected);
  // The file exists in every case, since closing writes the settings whether or not the prompt
  // showed.
  EXPECT_TRUE(fs::exists(conf_file()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitPrompt,
                         testing::Values(PromptCase{true, true, true},
                                         PromptCase{true, false, false},
                                         PromptCase{false, true, false}));

TEST_F(MainFormTest, SettingsThatCannotBeSavedAreReportedWithTheirPlace) {
  // A folder where the file should be: no store can write it, whoever runs the test.
  fs::create_directories(conf_file());
  auto w = open_window();
  // The save error box shows during close, so close runs inside close_next_box, which answers the
  // box.
  const ShownBox box = close_next_box([&w] { w->close(); });
  EXPECT_EQ(box.title, "HXT-8120");
  EXPECT_TRUE(box.text.contains(QStringLiteral("could not be saved"))) << box.text.toStdString();
  // The message must name the file's full path, so the user can find the place that could not be
  // written.
  EXPECT_TRUE(box.text.contains(QString::fromStdString(conf_file().string())))
      << box.text.toStdString();
}

TEST_F(MainFormTest, DamagedSettingsFileIsReportedOnceAndTheProgramGoesOn) {
  fs::create_directories(conf_folder());
  // An unclosed section bracket and a junk line make the file unreadable as settings, though the
  // file itself exists.
  std::ofstream(conf_file(), std::ios::binary) << "[Preferences\nsave_rate=30\n%%%\n";
  ShownBox box;
  // The damage report shows after the window is open, not inside open_window, so the handler is
  // set first and the test then waits for it.
  test::on_modal([](QWidget*) { return true; },
                 [&box](QWidget* modal) {
                   box.title = modal->windowTitle();
                   box.text = qobject_cast<TMessageBoxF*>(modal)->text_L->text();
                   qobject_cast<QDialog*>(modal)->accept();
                 });
  auto w = open_window();
  QTest::qWait(0);
  // Waits up to 100 times 10 ms, about one second, and stops as soon as a title has been recorded.
  for (int i = 0; i < 100 && box.title.isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(box.title, "HXT-8120");
  EXPECT_TRUE(box.text.contains(QStringLiteral("damaged"))) << box.text.toStdString();
  EXPECT_EQ(w->Status_P->netstatus_P->text(), "OFFLINE");
  QTest::qWait(20);
  // A further wait must not bring up a second box, so no modal is open anymore.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "told once";
}

struct HelpCase {
  const char* item;
  const char* caption;
  const char* page;
};

class HelpMenu : public MainFormTest, public testing::WithParamInterface<HelpCase> {
 protected:
  // Clears the opener variable after each help test, so the tests that follow do not inherit a
  // broken or recording opener.
  void TearDown() override { ::unsetenv("HXT8120_OPENER"); }
};

TEST_P(HelpMenu, FailureToOpenThePageIsExplained) {
  const HelpCase c = GetParam();
  auto w = open_window();
  ::setenv("HXT8120_OPENER", "/nonexistent/hxt-opener", 1);
  auto* item = w->findChild<QAction*>(QString::fromLatin1(c.item));
  ASSERT_NE(item, nullptr);
  const ShownBox box = close_next_box([item] { item->trigger(); });
  // metaObject reports the class name with its namespace, hence hxt:: in the expected name.
  EXPECT_EQ(box.class_name, "hxt::TMessageBoxF");
  EXPECT_EQ(box.title, c.caption);
  EXPECT_TRUE(box.text.contains(QStringLiteral("A web browser must be present")))
      << box.text.toStdString();
}

TEST_P(HelpMenu, OpensThePageBesideTheProgram) {
  const HelpCase c = GetParam();
  auto w = open_window();
  const QString folder = QString::fromStdString(environment().runtime_dir.string());
  const QString script = folder + "/opener.sh";
  // The record name holds the item name, so the two parameter cases write different files in the
  // shared runtime folder.
  const QString record = folder + "/opened-" + QString::fromLatin1(c.item);
  ASSERT_TRUE(test::write_recording_opener(script, record));
  ::setenv("HXT8120_OPENER", script.toLocal8Bit().constData(), 1);
  auto* item = w->findChild<QAction*>(QString::fromLatin1(c.item));
  ASSERT_NE(item, nullptr);
  item->trigger();
  // A page that opens shows no box at all.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const QString opened = QString::fromUtf8(test::wait_for_record(record));
  // The opener must receive the page's full path beside the test executable, as in the launcher
  // test.
  EXPECT_EQ(opened, QCoreApplication::applicationDirPath() + "/" + QString::fromLatin1(c.page));
}

INSTANTIATE_TEST_SUITE_P(
    Items, HelpMenu,
    testing::Values(HelpCase{"Help2", "Help File Open Error", "help/hx_index.html"},
                    HelpCase{"SetpointAssistant1", "Setpoint Assistant Open Error",
                             "setpoint assistant/hx_index.html"}));

TEST_F(MainFormTest, AboutOpensTheAboutBoxOverTheWindow) {
  auto w = open_window();
  const ShownBox box = close_next_box([&w] { w->About1->trigger(); });
  EXPECT_EQ(box.class_name, "hxt::TAboutBox");
  // The about box is made a child of the window and deleted once it has closed, so no TAboutBox
  // child remains afterwards.
  EXPECT_EQ(box.owner, w.get());
  EXPECT_EQ(box.title, "About");
  EXPECT_TRUE(w->findChildren<TAboutBox*>().isEmpty()) << "freed after it closed";
}

TEST_F(MainFormTest, MenuHoldsTheNamedItemsInOrder) {
  auto w = open_window();
  QStringList titles;
  // The '&' mnemonic markers are removed before the menu titles are compared.
  for (QAction* menu : w->menuBar()->actions()) titles << menu->text().remove('&');
  EXPECT_EQ(titles, QStringList({"File", "Edit", "Data Logging", "System Parameters", "Help"}));

  const auto names = [](QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list << a->objectName();
    return list;
  };
  EXPECT_EQ(names(w->File1), QStringList({"Connect1", "WatchRemote1", "Exit1"}));
  EXPECT_EQ(names(w->Edit1), QStringList({"ProgramSettings1"}));
  EXPECT_EQ(names(w->DataLogging1), QStringList({"Datalog_Settings"}));
  EXPECT_EQ(names(w->SystemParameters1), QStringList({"EFCTRating1", "VoltageSetting1"}));
  EXPECT_EQ(names(w->Help1), QStringList({"SetpointAssistant1", "Help2", "N1", "About1"}));
  // N1 is a separator action, placed between the page items and About.
  EXPECT_TRUE(w->N1->isSeparator());
  EXPECT_EQ(w->Help2->text().remove('&'), "Contents");
  EXPECT_EQ(w->EFCTRating1->text().remove('&'), "Earth-Fault CT");
  EXPECT_EQ(w->VoltageSetting1->text().remove('&'), "Voltage Setting");
}

TEST_F(MainFormTest, StatusPanelsAndSystemParametersLockTogetherButNotTheConnectPanel) {
  auto w = open_window();
  // Disabling the status panels also disables the System Parameters menu and the unit list. The
  // network status panel stays enabled, so the link can still be switched.
  w->set_status_panels_enabled(false);
  EXPECT_FALSE(w->SystemParameters1->menuAction()->isEnabled());
  EXPECT_FALSE(w->Status_P->voltage_P->isEnabled());
  EXPECT_FALSE(w->Status_P->unit_type_CB->isEnabled());
  EXPECT_TRUE(w->Status_P->netstatus_P->isEnabled());
  w->set_status_panels_enabled(true);
  EXPECT_TRUE(w->SystemParameters1->menuAction()->isEnabled());
  EXPECT_TRUE(w->Status_P->voltage_P->isEnabled());
}

TEST_F(MainFormTest, OpeningThePortListProbesThePortsAgain) {
  auto w = open_window();
  int master = -1;
  int slave = -1;
  char name[256] = {};
  // A new pty pair is opened. Its slave name is appended to HXT8120_EXTRA_PORTS, giving the port
  // list one entry it has not yet seen.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // HXT8120_EXTRA_PORTS has to be set before this test, since its value is copied straight into a
  // std::string.
  const std::string before = std::getenv("HXT8120_EXTRA_PORTS");
  ::setenv("HXT8120_EXTRA_PORTS", (before + ":" + name).c_str(), 1);

  QComboBox* ports = w->Main_Panel->comport_CB;
  EXPECT_EQ(ports->findText(QString::fromLatin1(name)), -1);
  // Clicking the combo opens its popup, and opening the list is what probes the ports again, so
  // the new name appears only after the click.
  QTest::mouseClick(ports, Qt::LeftButton);
  EXPECT_GE(ports->findText(QString::fromLatin1(name)), 0);
  // After closing the popup, the test puts the old variable back and closes both ends of the pty.
  ports->hidePopup();

  ::setenv("HXT8120_EXTRA_PORTS", before.c_str(), 1);
  ::close(slave);
  ::close(master);
}

TEST_F(MainFormTest, ChoosingAPortNamesItInTheStatusBar) {
  auto w = open_window();
  QComboBox* ports = w->Main_Panel->comport_CB;
  // The environment's pty_path must be among the listed ports before it can be chosen.
  const int index = ports->findText(QString::fromStdString(environment().pty_path));
  ASSERT_GE(index, 0);
  ports->setCurrentIndex(index);
  emit ports->activated(index);
  EXPECT_EQ(w->Status_P->network_P->text(), QString::fromStdString(environment().pty_path));
  EXPECT_EQ(w->working_settings().port, environment().pty_path);
  // Choosing a port names it in the status bar, stores it in the working settings and counts as a
  // change.
  EXPECT_TRUE(w->settings_changed());
}

// A DX-410 (firmware 7) packet with metered values, so that amperes and volts can be shown.
std::string dx410_packet() {
  // Twenty-four bytes, all zero except the ones set below.
  std::string p(24, '\0');
  p[0] = 3;      // trip time
  p[1] = 5;      // trip level
  p[5] = 40;     // NGR current, % of full scale
  p[6] = 50;     // NGR voltage, % of setting
  p[19] = 0x33;  // port A
  p[23] = 0x07;  // unit byte
  return p;
}

// Two packets through the link's own handler, as from the port: the second is shown.
void show_a_packet(TMainForm& w) {
  // The peers reach the window's link monitor and feed it the same bytes the port would deliver.
  MainFormPeer window(w);
  LinkMonitorPeer link(window.link());
  link.feed(dx410_packet());
  link.feed(dx410_packet());
}

TEST_F(MainFormTest, DatalogSettingsOkMarksAChangeAndShowsTheLoggedGroups) {
  auto w = open_window();
  // The handler turns on datalog and ticks portG_CB before pressing OK. The datalog status label
  // opens the dialog below.
  test::on_modal(test::named(QStringLiteral("Datalog_SettingsF")), [](QWidget* dialog) {
    dialog->findChild<QAbstractButton*>(QStringLiteral("Datalog_Enable"))->click();
    dialog->findChild<QAbstractButton*>(QStringLiteral("portG_CB"))->click();
    test::click(dialog, QStringLiteral("OK_B"));
  });
  QTest::mouseClick(w->Status_P->datalog_P, Qt::LeftButton);

  EXPECT_TRUE(w->working_settings().datalog_enable);
  EXPECT_TRUE(w->settings_changed());
  // After OK the link has a datalog header waiting to be written.
  EXPECT_TRUE(LinkMonitorPeer(MainFormPeer(*w).link()).datalog_header_pending());
  EXPECT_EQ(w->Status_P->datalog_P->text(), "Datalog ON");
  EXPECT_EQ(text_color(w->Status_P->datalog_P), indicator_lime);
  QStringList marked;
  for (QLabel* marker : w->Detail_Panel->markers()) {
    if (marker != nullptr && !marker->isHidden()) marked << marker->objectName();
  }
  // The list follows the order of markers(). It holds the groups that OK left visible.
  EXPECT_EQ(marked, QStringList({"detail_main_I", "detail_network_I", "detail_portA_I",
                                 "detail_trip_I", "detail_setpoint_I", "detail_portH_I"}));
}

TEST_F(MainFormTest, DatalogSettingsCancelChangesNothingButShowsTheMarkers) {
  PreferencesRecord stored;
  stored.use_settings = true;
  stored.datalog_enable = true;
  save_preferences(stored);
  auto w = open_window();
  for (QLabel* marker : w->Detail_Panel->markers()) {
    if (marker != nullptr) {
      // Even with datalog stored as on, the markers stay hidden until the dialog has been shown.
      EXPECT_TRUE(marker->isHidden()) << "until the dialog has been shown";
    }
  }
  test::on_modal(test::named(QStringLiteral("Datalog_SettingsF")), [](QWidget* dialog) {
    // The handler flips the enable box and then cancels, so the stored state of on must survive
    // unchanged.
    dialog->findChild<QAbstractButton*>(QStringLiteral("Datalog_Enable"))->click();
    test::click(dialog, QStringLiteral("Cancel_B"));
  });
  w->Datalog_Settings->trigger();

  EXPECT_TRUE(w->working_settings().datalog_enable);
  EXPECT_FALSE(w->settings_changed());
  // A cancelled dialog leaves no datalog header waiting and marks no change, yet the markers now
  // show.
  EXPECT_FALSE(LinkMonitorPeer(MainFormPeer(*w).link()).datalog_header_pending());
  EXPECT_EQ(w->Status_P->datalog_P->text(), "Datalog ON");
  for (QLabel* marker : w->Detail_Panel->markers()) {
    if (marker != nullptr) {
      EXPECT_FALSE(marker->isHidden()) << marker->objectName().toStdString();
    }
  }
}

TEST_F(MainFormTest, ChosenCtShowsTheCurrentInAmperesAtOnce) {
  auto w = open_window();
  show_a_packet(*w);
  // A packet has arrived, but before any CT is chosen the current reads Not Configured.
  ASSERT_EQ(w->Main_Panel->findChild<QLabel*>(QStringLiteral("main_current_E"))->text(),
            "Not Configured");
  test::on_modal(test::named(QStringLiteral("EFCT_F")),
                 [](QWidget* dialog) { test::click(dialog, QStringLiteral("OK_Button")); });
  QTest::mouseClick(w->Status_P->efct_P, Qt::LeftButton);

  EXPECT_TRUE(w->working_settings().ct_selected);
  EXPECT_TRUE(w->settings_changed());
  EXPECT_EQ(w->Status_P->efct_P->text(), "ZAVI");
  // Once a CT is chosen, the ef_connection_P text is cleared.
  EXPECT_EQ(w->Status_P->ef_connection_P->text(), "");
  for (const char* field : {"main_current_E", "detail_current_E"}) {
    const QString shown = w->findChild<QLabel*>(QString::fromLatin1(field))->text();
    EXPECT_NE(shown, "Not Configured") << field;
    EXPECT_NE(shown, "-----") << field;
  }
  // The voltage still reads Not Configured, since only a CT has been chosen.
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("main_voltage_E"))->text(), "Not Configured");
}

TEST_F(MainFormTest, ChosenVoltageShowsInTheStatusBarAndTheVoltageInVolts) {
  auto w = open_window();
  show_a_packet(*w);
  test::on_modal(test::named(QStringLiteral("VoltageF")), [](QWidget* dialog) {
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
      // Clicking the button labelled 60 stores voltage index 1, as checked below.
      if (button->text() == "60") button->click();
    }
    test::click(dialog, QStringLiteral("OKButton"));
  });
  w->VoltageSetting1->trigger();

  EXPECT_TRUE(w->working_settings().voltage_selected);
  EXPECT_EQ(w->working_settings().voltage, 1);
  EXPECT_TRUE(w->settings_changed());
  EXPECT_EQ(w->Status_P->voltage_P->text(), "Vn Trip Level: 60 x 5 V");
  const QString volts = w->findChild<QLabel*>(QStringLiteral("main_voltage_E"))->text();
  EXPECT_NE(volts, "Not Configured");
  EXPECT_NE(volts, "-----");
}

TEST_F(MainFormTest, CancelledSystemParameterDialogsChangeNothing) {
  auto w = open_window();
  test::on_modal(test::named(QStringLiteral("EFCT_F")),
                 [](QWidget* dialog) { test::click(dialog, QStringLiteral("Cancel_Button")); });
  w->EFCTRating1->trigger();
  test::on_modal(test::named(QStringLiteral("VoltageF")),
                 [](QWidget* dialog) { test::click(dialog, QStringLiteral("CancelButton")); });
  QTest::mouseClick(w->Status_P->voltage_P, Qt::LeftButton);
  EXPECT_FALSE(w->working_settings().ct_selected);
  EXPECT_FALSE(w->working_settings().voltage_selected);
  EXPECT_FALSE(w->settings_changed());
  // Both cancels leave the status texts at their default prompts.
  EXPECT_EQ(w->Status_P->voltage_P->text(), "Voltage Trip Level");
  EXPECT_EQ(w->Status_P->ef_connection_P->text(), "CT Selection");
}

// What a screen reader is told about the window's controls.
TEST_F(MainFormTest, AssistiveTechnologyReachesEveryNamedControl) {
  auto w = open_window();
  // queryAccessibleInterface returns the interface a screen reader would use for the object.
  const auto iface = [](QObject* o) { return QAccessible::queryAccessibleInterface(o); };

  QLabel* gf_time = w->findChild<QLabel*>(QStringLiteral("main_gftime_E"));
  ASSERT_NE(gf_time, nullptr);
  QAccessibleInterface* field = iface(gf_time);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(QAccessible::Name), "GF Trip Time (s)");
  EXPECT_EQ(field->text(QAccessible::Value), "-----");
  ASSERT_NE(field->textInterface(), nullptr);
  // The text interface reads the whole value, from character 0 to characterCount, the same as the
  // Value text.
  EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), "-----");
  gf_time->setText(QStringLiteral("0.1"));
  EXPECT_EQ(field->text(QAccessible::Value), "0.1");

  // Every value field of both pages is named after its row; the rows no unit shows have no
  // caption and stay hidden from the reader as from the eye.
  for (const PageRowWidgets* rows : {&w->Main_Panel->rows(), &w->Detail_Panel->rows()}) {
    for (const RowWidgets& row : *rows) {
      QAccessibleInterface* a = iface(row.value);
      ASSERT_NE(a, nullptr);
      // The name is the row's caption, or the value's own text when the caption is empty.
      EXPECT_EQ(a->text(QAccessible::Name),
                row.caption->text().isEmpty() ? row.value->text() : row.caption->text())
          << row.value->objectName().toStdString();
      // A field hidden within the window reports the invisible state, and a shown one does not.
      EXPECT_EQ(a->state().invisible, !row.value->isVisibleTo(w.get()))
          << row.value->objectName().toStdString();
    }
  }

  // The captions follow the unit.
  MainFormPeer(*w).set_unit_variant(2);
  w->apply_variant_labels();
  EXPECT_EQ(iface(gf_time)->text(QAccessible::Name), "EF Trip Time (s)");
  MainFormPeer(*w).set_unit_variant(0);
  w->apply_variant_labels();
  EXPECT_EQ(iface(gf_time)->text(QAccessible::Name), "GF Trip Time (s)");

  QAccessibleInterface* button = iface(w->Main_Panel->Comm_Button);
  EXPECT_EQ(button->role(), QAccessible::Button);
  EXPECT_EQ(button->text(QAccessible::Name), "Enable");
  EXPECT_TRUE(
      button->actionInterface() != nullptr &&
      button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

  QAccessibleInterface* netstatus = iface(w->Status_P->netstatus_P);
  EXPECT_EQ(netstatus->role(), QAccessible::Button);
  EXPECT_EQ(netstatus->text(QAccessible::Name), "OFFLINE");
  QAccessibleInterface* voltage = iface(w->Status_P->voltage_P);
  w->set_status_panels_enabled(false);
  EXPECT_TRUE(voltage->state().disabled);
  w->set_status_panels_enabled(true);
  EXPECT_FALSE(voltage->state().disabled);

  QAccessibleInterface* packets = iface(w->Status_P->packetcount_P);
  EXPECT_EQ(packets->text(QAccessible::Name), "Packets: 0000000");

  // A combo box says what it holds; the label beside it is its "labelled by" relation.
  const auto label_of = [](QAccessibleInterface* a) {
    // Returns the name of the first label relation only, since the body returns on its first pass.
    // A combo box with no label relation gives an empty string.
    for (const auto& [other, relation] : a->relations(QAccessible::Label)) {
      return other->text(QAccessible::Name).remove('&');
    }
    return QString();
  };
  QAccessibleInterface* ports = iface(w->Main_Panel->comport_CB);
  EXPECT_EQ(ports->role(), QAccessible::ComboBox);
  EXPECT_EQ(ports->text(QAccessible::Value), w->Main_Panel->comport_CB->currentText());
  EXPECT_EQ(label_of(ports), "Comport");
  ColorPanel* colours = w->Main_Panel->Color_P;
  EXPECT_EQ(label_of(iface(colours->ColorBox1)), "Background");
  EXPECT_EQ(label_of(iface(colours->ColorBox4)), "Data Text");
  QAccessibleInterface* unit = iface(w->Status_P->unit_type_CB);
  EXPECT_EQ(unit->role(), QAccessible::ComboBox);
  EXPECT_EQ(unit->text(QAccessible::Value), "MRX-7410");

  QAccessibleInterface* menu_bar = iface(w->menuBar());
  // Five top-level menus, in the same order as the menu test. child(3) is System Parameters, the
  // one the status panels lock.
  ASSERT_EQ(menu_bar->childCount(), 5);
  QStringList menu_names;
  for (int i = 0; i < menu_bar->childCount(); ++i) {
    menu_names << menu_bar->child(i)->text(QAccessible::Name).remove('&');
    EXPECT_EQ(menu_bar->child(i)->role(), QAccessible::MenuItem);
  }
  EXPECT_EQ(menu_names, QStringList({"File", "Edit", "Data Logging", "System Parameters", "Help"}));
  w->set_status_panels_enabled(false);
  EXPECT_TRUE(menu_bar->child(3)->state().disabled) << "System Parameters";
  w->set_status_panels_enabled(true);
}

}  // namespace
}  // namespace hxt

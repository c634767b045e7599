/*
 * Drives the modal Program Settings dialog through run_program_settings. Each test first registers
 * an on_modal callback that runs when the dialog named "Settings_F" appears. The callback inspects
 * or clicks the dialog's named children and closes it with OK or Escape. Once run_program_settings
 * returns, the test checks which WorkingSettings fields changed: OK is expected to write the
 * remember choice, the prompt, automatic reconnect and trip notifications, and Escape to leave all
 * of them as they were. One test also takes the preferences file through a start, an exit save and
 * the next start in a private user folder.
 */
#include "settings/program_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <QFile>

#include "settings/preferences.h"
#include "settings/preferences_store.h"
#include "support/modal_driver.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

using test::click;
using test::named;
using test::on_modal;

// An arbitrary colour passed to the dialog and expected back as its palette's Window colour.
const QColor window_colour{12, 34, 56};

// The preferences file lives in a folder of this test's own, fixed before QSettings first looks.
const PrivateUserFolders& user_folders() {
  // Built on first call only; every later call returns the same folders.
  static const PrivateUserFolders folders("hxt-program-settings");
  return folders;
}
// Forces that first call during static initialisation, before any test and so before QSettings
// first looks up the user folder.
[[maybe_unused]] const PrivateUserFolders& folders_before_main = user_folders();

// One opening state of the two choices; the suite covers all four combinations.
struct Opening {
  bool use_settings;
  bool show_prompt;
};

class ProgramSettingsOpening : public ::testing::TestWithParam<Opening> {};

TEST_P(ProgramSettingsOpening, PreselectsTheCurrentChoiceAndWritesNothingWhenClosedOtherwise) {
  WorkingSettings settings;
  settings.use_settings = GetParam().use_settings;
  settings.show_prompt = GetParam().show_prompt;
  // A copy to compare against, since the dialog writes into settings in place.
  const WorkingSettings before = settings;
  // Proves the callback actually ran, not just that nothing changed.
  bool seen = false;
  on_modal(named("Settings_F"), [&](QWidget* dialog) {
    seen = true;
    auto* save = dialog->findChild<QRadioButton*>("save_RB");
    auto* defaults = dialog->findChild<QRadioButton*>("defaults_RB");
    auto* prompt = dialog->findChild<QCheckBox*>("show_prompt_CB");
    ASSERT_TRUE(save && defaults && prompt && dialog->findChild<QPushButton*>("ok_B"));
    EXPECT_EQ(dialog->windowTitle(), "Program Settings");
    EXPECT_EQ(save->text(), "On exit, remember values for next time");
    EXPECT_EQ(defaults->text(), "Use default values next time");
    EXPECT_EQ(dialog->findChild<QPushButton*>("ok_B")->text(), "OK");
    EXPECT_EQ(prompt->text(), "Always show this prompt");
    EXPECT_EQ(save->isChecked(), GetParam().use_settings);
    EXPECT_EQ(defaults->isChecked(), !GetParam().use_settings);
    EXPECT_EQ(prompt->isChecked(), GetParam().show_prompt);
    // The dialog offers no close button, so it is left only by OK or a key such as Escape.
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), window_colour);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // Change both choices, then leave the way a user without OK would.
    (settings.use_settings ? defaults : save)->click();
    prompt->click();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
  });
  // No owner widget; the call returns once the callback has closed the dialog.
  run_program_settings(nullptr, settings, window_colour);
  EXPECT_TRUE(seen);
  EXPECT_EQ(settings.use_settings, before.use_settings);
  EXPECT_EQ(settings.show_prompt, before.show_prompt);
}

INSTANTIATE_TEST_SUITE_P(AllChoices, ProgramSettingsOpening,
                         ::testing::Values(Opening{true, true}, Opening{true, false},
                                           Opening{false, true}, Opening{false, false}));

TEST(ProgramSettingsDialog, OkWritesTheChoiceAndThePrompt) {
  WorkingSettings settings;
  settings.use_settings = false;
  settings.show_prompt = true;
  // A value the dialog does not show, which must come through unchanged.
  settings.voltage = 7;
  on_modal(named("Settings_F"), [](QWidget* dialog) {
    // The opening state is defaults with the prompt on, so these clicks flip both.
    click(dialog, "save_RB");
    click(dialog, "show_prompt_CB");
    click(dialog, "ok_B");
  });
  run_program_settings(nullptr, settings, window_colour);
  EXPECT_TRUE(settings.use_settings);
  EXPECT_FALSE(settings.show_prompt);
  EXPECT_EQ(settings.voltage, 7);
}

TEST(ProgramSettingsDialog, OkWritesTheAutomaticReconnectAndEscapeDoesNot) {
  // The same toggle is closed once with OK and once with Escape; only OK keeps it.
  for (const bool ok : {true, false}) {
    WorkingSettings settings;
    ASSERT_FALSE(settings.auto_reconnect) << "off unless the user turns it on";
    on_modal(named("Settings_F"), [ok](QWidget* dialog) {
      auto* box = dialog->findChild<QCheckBox*>("auto_reconnect_CB");
      ASSERT_TRUE(box);
      EXPECT_EQ(box->text(), "&Reconnect automatically after a communications loss");
      EXPECT_FALSE(box->isChecked());
      click(dialog, "auto_reconnect_CB");
      if (ok) {
        click(dialog, "ok_B");
      } else {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
      }
    });
    run_program_settings(nullptr, settings, window_colour);
    EXPECT_EQ(settings.auto_reconnect, ok);
  }
}

// From a first start to the next: the box shows the stored choice, OK changes it, the exit saves
// it under its own key beside the others, and the next start reads it back.
TEST(ProgramSettingsDialog, TripNotificationChoiceSurvivesTheNextStart) {
  // Mirrors a program start: on the first run it resets to create the factory file, then loads and
  // applies with unit selector 2. Later calls find the file and skip the reset.
  const auto start_settings = [] {
    PreferencesStore store;
    if (store.first_start()) store.reset();
    PreferencesRecord stored;
    store.load(stored);
    return apply_at_start(stored, "HXT8120", 2).settings;
  };
  // Opens the dialog, checks the box shows expected_shown, optionally toggles it, and accepts with
  // OK.
  const auto choose = [](WorkingSettings& settings, bool expected_shown, bool click_it) {
    bool seen = false;
    on_modal(named("Settings_F"), [&](QWidget* dialog) {
      auto* box = dialog->findChild<QCheckBox*>("trip_notification_CB");
      ASSERT_TRUE(box);
      seen = true;
      EXPECT_EQ(box->text(), "Show a desktop notification for each new trip");
      EXPECT_EQ(box->accessibleName(), box->text());
      EXPECT_EQ(box->isChecked(), expected_shown);
      if (click_it) click(dialog, "trip_notification_CB");
      click(dialog, "ok_B");
    });
    run_program_settings(nullptr, settings, window_colour);
    EXPECT_TRUE(seen);
  };
  // An exit save with unit variant 0 and a window position of 10, 20.
  const auto save = [](const WorkingSettings& settings) {
    PreferencesStore store;
    ASSERT_TRUE(store.save(collect_at_exit(settings, 0, 10, 20)));
  };

  WorkingSettings first = start_settings();
  EXPECT_TRUE(first.trip_notifications) << "on unless the user turns it off";
  choose(first, true, true);
  EXPECT_FALSE(first.trip_notifications);
  save(first);

  // A new store used only to find the file's path.
  QFile file(PreferencesStore().file_name());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Both keys must appear as whole lines, not merely as text somewhere in the file.
  EXPECT_TRUE(text.contains("\ntrip_notifications=0\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nauto_reconnect=0\n")) << text.toStdString();

  // The next start reads the stored off value; toggling it back on and saving makes the third
  // start read on.
  WorkingSettings second = start_settings();
  EXPECT_FALSE(second.trip_notifications);
  choose(second, false, true);
  save(second);
  EXPECT_TRUE(start_settings().trip_notifications);
}

TEST(ProgramSettingsDialog, OkWithoutChangesKeepsTheValues) {
  for (const bool use : {false, true}) {
    WorkingSettings settings;
    settings.use_settings = use;
    settings.show_prompt = !use;
    // OK alone must keep both values, whichever way they were set.
    on_modal(named("Settings_F"), [](QWidget* dialog) { click(dialog, "ok_B"); });
    run_program_settings(nullptr, settings, window_colour);
    EXPECT_EQ(settings.use_settings, use);
    EXPECT_EQ(settings.show_prompt, !use);
  }
}

TEST(ProgramSettingsDialog, OpensCentredOnTheOwner) {
  QWidget owner;
  // The owner spans x 100–799 and y 80–579, so its centre is (449, 329).
  owner.setGeometry(100, 80, 700, 500);
  owner.show();
  WorkingSettings settings;
  QPoint dialog_centre;
  on_modal(named("Settings_F"), [&](QWidget* dialog) {
    dialog_centre = dialog->geometry().center();
    click(dialog, "ok_B");
  });
  run_program_settings(&owner, settings, window_colour);
  const QPoint offset = dialog_centre - owner.geometry().center();
  // A Manhattan distance of up to 2 pixels allows for rounding when centring.
  EXPECT_LE(offset.manhattanLength(), 2);
}

}  // namespace
}  // namespace hxt

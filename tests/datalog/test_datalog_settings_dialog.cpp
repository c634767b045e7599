/*
 * Drives the datalog settings dialog through its modal loop: each test queues handlers with
 * on_modal before calling exec or run_datalog_settings, and those handlers find controls by object
 * name, read and click them, and close every message box the dialog opens. The tests cover the
 * captions and the state loaded from WorkingSettings, the middle-shortened file label, that only
 * OK writes back, how Browse turns a chosen path into a base name and which paths it refuses, and
 * the save-rate arrows. The file chooser is injected as a lambda through TDatalog_SettingsF's
 * constructor, except in one test that drives the real QFileDialog.
 */
#include "datalog/datalog_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

#include "support/modal_driver.h"

namespace hxt {
namespace {

using test::click;
using test::named;
using test::on_modal;
using test::titled;

// Handed to the dialog and expected back as its palette's Window colour.
const QColor window_colour{200, 180, 160};

// The Save FileName notice must show this text verbatim, line breaks included.
const QString browse_text = QStringLiteral(
    "If there is an existing file of the same name, the new\n"
    "data will be appended to the end of the existing file.\n"
    "The date will be added to the filename you provide in\n"
    "the form of FILENAME_mmdd.txt (Ex.  DX410_0825.txt).\n"
    "*NOTE: this has changed from version 1.1 or 1.2.");

// The file label shows the base name, then an underscore with today's two-digit month and day,
// then .txt; an empty base leaves only that suffix.
QString today_name(const QString& base) {
  return base + QDate::currentDate().toString(QStringLiteral("_MMdd")) + QStringLiteral(".txt");
}

// Tries label, line edit, button and group box in that order; an unknown name returns a "<missing
// name>" text, so the comparison fails naming the widget instead of dereferencing null.
QString text_of(QWidget* dialog, const char* name) {
  if (auto* label = dialog->findChild<QLabel*>(name)) return label->text();
  if (auto* edit = dialog->findChild<QLineEdit*>(name)) return edit->text();
  if (auto* button = dialog->findChild<QAbstractButton*>(name)) return button->text();
  if (auto* group = dialog->findChild<QGroupBox*>(name)) return group->title();
  return QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// A missing check box is reported as a failure and counts as unchecked.
bool checked(QWidget* dialog, const char* name) {
  auto* box = dialog->findChild<QCheckBox*>(name);
  EXPECT_NE(box, nullptr) << name;
  return box != nullptr && box->isChecked();
}

// The key goes straight to the dialog, which QDialog treats as reject, the same as Cancel.
void escape(QWidget* dialog) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog, &key);
}

// What a message box showed: its caption and text.
struct Shown {
  QString caption;
  QString text;
};

// Queues the closing of the next message box with the given caption, recording what it showed.
void close_box(const QString& caption, std::vector<Shown>& shown) {
  on_modal(titled(caption), [&shown](QWidget* box) {
    auto* label = box->findChild<QLabel*>("text_L");
    shown.push_back({box->windowTitle(), label != nullptr ? label->text() : QString()});
    click(box, "ok_B");
  });
}

// Flags alternate so every check box can be told apart, and each one flips in the write-back test;
// rate 10 is one of the switch's choices.
WorkingSettings distinct_settings() {
  WorkingSettings s;
  s.datalog_enable = true;
  s.FileName = "/var/log/relay/site4";
  s.save_rate = 10;
  s.save_main = true;
  s.save_network = false;
  s.save_tripstat = true;
  s.save_setpointstat = false;
  s.save_portA = false;
  s.save_portG = true;
  s.save_portH = false;
  return s;
}

TEST(DatalogSettingsDialog, OpensWithTheCaptionsAndTheWorkingSettings) {
  WorkingSettings settings = distinct_settings();
  bool seen = false;
  // The handler fires once exec shows the window whose object name is Datalog_SettingsF; seen
  // proves it ran.
  on_modal(named("Datalog_SettingsF"), [&](QWidget* dialog) {
    seen = true;
    EXPECT_EQ(dialog->windowTitle(), "Datalog Settings");
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"Datalog_Enable", "Enable Data Logging"},
        {"Label1", "Datalog File: "},
        {"Button1", "Browse"},
        {"Label5", "Save one packet from every"},
        {"Datalog_GB", "Datalog Choices"},
        {"main_CB", "Main"},
        {"network_CB", "Network"},
        {"tripstat_CB", "Trip Status"},
        {"setpointstat_CB", "Set Point Status"},
        {"portA_CB", "Port A"},
        {"portG_CB", "Port G"},
        {"portH_CB", "Port H"},
        {"OK_B", "OK"},
        {"Cancel_B", "Cancel"},
        {"s_rate", "10"},
    };
    for (const auto& [name, caption] : captions) EXPECT_EQ(text_of(dialog, name), caption) << name;
    EXPECT_TRUE(checked(dialog, "Datalog_Enable"));
    EXPECT_TRUE(checked(dialog, "main_CB"));
    EXPECT_FALSE(checked(dialog, "network_CB"));
    EXPECT_TRUE(checked(dialog, "tripstat_CB"));
    EXPECT_FALSE(checked(dialog, "setpointstat_CB"));
    EXPECT_FALSE(checked(dialog, "portA_CB"));
    EXPECT_TRUE(checked(dialog, "portG_CB"));
    EXPECT_FALSE(checked(dialog, "portH_CB"));

    auto* file = dialog->findChild<QLabel*>("DatalogFile_E");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text(), today_name("/var/log/relay/site4"));
    EXPECT_EQ(file->toolTip(), today_name("/var/log/relay/site4"));
    auto* rate = dialog->findChild<QLineEdit*>("s_rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(rate->isReadOnly());
    EXPECT_EQ(rate->maxLength(), 2);
    auto* arrows = dialog->findChild<QWidget*>("SaveRate_Switch");
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->findChild<QToolButton*>("up_button")->accessibleName(), "Up");
    EXPECT_EQ(arrows->findChild<QToolButton*>("down_button")->accessibleName(), "Down");

    // No title-bar close button, and a fixed size because minimum equals maximum.
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), window_colour);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    click(dialog, "Cancel_B");
  });
  // Cancel makes run_datalog_settings return false.
  EXPECT_FALSE(run_datalog_settings(nullptr, settings, window_colour));
  EXPECT_TRUE(seen);
}

TEST(DatalogSettingsDialog, EmptyBaseNameGivesADateOnlyName) {
  WorkingSettings settings;
  // An empty base still gets the date suffix, so the label shows only the suffix.
  settings.FileName.clear();
  QString shown;
  on_modal(named("Datalog_SettingsF"), [&](QWidget* dialog) {
    shown = text_of(dialog, "DatalogFile_E");
    click(dialog, "Cancel_B");
  });
  run_datalog_settings(nullptr, settings, window_colour);
  EXPECT_EQ(shown, today_name(""));
}

TEST(DatalogSettingsDialog, LongNameIsShortenedInTheMiddleWithTheWholeNameKept) {
  WorkingSettings settings;
  // Over 170 characters, too wide for the label, which forces shortening.
  const QString base = "/home/technician/" + QString(150, QChar('d')) + "/substation7";
  settings.FileName = base.toStdString();
  on_modal(named("Datalog_SettingsF"), [&](QWidget* dialog) {
    auto* file = dialog->findChild<QLabel*>("DatalogFile_E");
    ASSERT_NE(file, nullptr);
    const QString full = today_name(base);
    EXPECT_EQ(file->toolTip(), full);
    EXPECT_EQ(file->accessibleDescription(), full);
    const QString text = file->text();
    EXPECT_NE(text, full);
    // U+2026 is the ellipsis; the path's start and the dated file name both survive, so the cut is
    // in the middle, while tooltip and accessible description keep the full name.
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_TRUE(text.startsWith("/home/")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(today_name("substation7"))) << text.toStdString();
    EXPECT_LE(file->fontMetrics().horizontalAdvance(text), file->contentsRect().width());
    click(dialog, "Cancel_B");
  });
  run_datalog_settings(nullptr, settings, window_colour);
}

TEST(DatalogSettingsDialog, OkWritesEveryControlBack) {
  WorkingSettings settings = distinct_settings();
  on_modal(named("Datalog_SettingsF"), [](QWidget* dialog) {
    // Each click toggles one box, so every saved flag must come back inverted; up from 10 gives
    // 30, and with no Browse the base name stays.
    for (const char* name : {"Datalog_Enable", "main_CB", "network_CB", "tripstat_CB",
                             "setpointstat_CB", "portA_CB", "portG_CB", "portH_CB"}) {
      click(dialog, name);
    }
    click(dialog->findChild<QWidget*>("SaveRate_Switch"), "up_button");
    click(dialog, "OK_B");
  });
  EXPECT_TRUE(run_datalog_settings(nullptr, settings, window_colour));
  EXPECT_FALSE(settings.datalog_enable);
  EXPECT_EQ(settings.FileName, "/var/log/relay/site4");
  EXPECT_EQ(settings.save_rate, 30);
  EXPECT_FALSE(settings.save_main);
  EXPECT_TRUE(settings.save_network);
  EXPECT_FALSE(settings.save_tripstat);
  EXPECT_TRUE(settings.save_setpointstat);
  EXPECT_TRUE(settings.save_portA);
  EXPECT_FALSE(settings.save_portG);
  EXPECT_TRUE(settings.save_portH);
}

TEST(DatalogSettingsDialog, CancelAndEscapeWriteNothingEvenAfterBrowse) {
  for (const bool use_escape : {false, true}) {
    WorkingSettings settings = distinct_settings();
    std::vector<Shown> boxes;
    // Built directly so a chooser can be injected; it returns a path ending in .txt, which the
    // label shows without the extension and with the date added.
    TDatalog_SettingsF dialog(nullptr, settings, window_colour,
                              [](QWidget*, const QString&) { return QString("/data/new.txt"); });
    on_modal(named("Datalog_SettingsF"), [&](QWidget* d) {
      // Browse shows the notice before asking the chooser, so its handler is queued first.
      close_box("Save FileName", boxes);
      click(d, "Button1");
      EXPECT_EQ(text_of(d, "DatalogFile_E"), today_name("/data/new"));
      click(d, "Datalog_Enable");
      click(d, "main_CB");
      click(d->findChild<QWidget*>("SaveRate_Switch"), "down_button");
      if (use_escape) {
        escape(d);
      } else {
        click(d, "Cancel_B");
      }
    });
    // Rejecting keeps every field as it was, although Browse, the enable box, main and the rate
    // were all changed inside the dialog; the loop runs once with Cancel and once with Escape.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Only the notice was shown; an accepted path raises no Error box.
    EXPECT_EQ(boxes.size(), 1u);
    const WorkingSettings expected = distinct_settings();
    EXPECT_EQ(settings.FileName, expected.FileName);
    EXPECT_EQ(settings.datalog_enable, expected.datalog_enable);
    EXPECT_EQ(settings.save_main, expected.save_main);
    EXPECT_EQ(settings.save_rate, expected.save_rate);
  }
}

// One Browse scenario: the path the chooser returns, the base name expected afterwards, and the
// Error text when the path is refused.
struct BrowseCase {
  const char* what;
  QString chosen;               // what the save dialog returns; empty: the user cancelled it
  std::optional<QString> base;  // the new base name, or none when it must stay
  QString refusal;              // the "Error" box's text, empty when the path is taken
};

class DatalogBrowse : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(DatalogBrowse, SetsTheBaseNameFromTheChosenPath) {
  const BrowseCase& c = GetParam();
  const QString old_base = "/srv/old";
  WorkingSettings settings;
  settings.FileName = old_base.toStdString();
  std::vector<Shown> boxes;
  std::vector<QString> proposed;
  QWidget* chooser_parent = nullptr;
  TDatalog_SettingsF dialog(nullptr, settings, window_colour,
                            [&](QWidget* parent, const QString& name) {
                              chooser_parent = parent;
                              proposed.push_back(name);
                              return c.chosen;
                            });
  QString shown_after;
  on_modal(named("Datalog_SettingsF"), [&](QWidget* d) {
    close_box("Save FileName", boxes);
    // The Error box comes after the notice and only for a refused path, so its handler is queued
    // second and only then.
    if (!c.refusal.isEmpty()) close_box("Error", boxes);
    click(d, "Button1");
    shown_after = d->findChild<QLabel*>("DatalogFile_E")->toolTip();
    click(d, "OK_B");
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);

  // The notice is always recorded first, so boxes[1] can only be the Error box.
  ASSERT_EQ(boxes.size(), c.refusal.isEmpty() ? 1u : 2u);
  EXPECT_EQ(boxes[0].caption, "Save FileName");
  EXPECT_EQ(boxes[0].text, browse_text);
  if (!c.refusal.isEmpty()) {
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].text, c.refusal);
  }
  EXPECT_EQ(chooser_parent, &dialog);
  EXPECT_EQ(proposed, std::vector<QString>{old_base});
  // A refused or cancelled choice keeps the old base; either way label and saved name agree.
  const QString base = c.base.value_or(old_base);
  EXPECT_EQ(shown_after, today_name(base));
  EXPECT_EQ(settings.FileName, base.toStdString());
}

// 6 + 234 + 4 = 244 ASCII characters, so 244 bytes, accepted; path_245 is one byte more and
// refused.
const QString path_244 = "/data/" + QString(234, QChar('a')) + ".txt";
const QString path_245 = "/data/" + QString(235, QChar('a')) + ".txt";
// The file system counts bytes: 244 bytes of UTF-8 are taken, 136 two-byte characters are not.
const QString path_244_bytes = "/data/" + QString(117, QChar(0xDC)) + ".txt";
// 6 + 126 + 4 = 136 characters, but each 0xDC takes two UTF-8 bytes: 6 + 252 + 4 = 262 bytes,
// refused; path_244_bytes is 6 + 234 + 4 = 244 bytes in only 127 characters.
const QString path_136_chars = "/data/" + QString(126, QChar(0xDC)) + ".txt";
// A zero character inside the path draws its own Error text and leaves the old base.
const QString path_with_zero = QStringLiteral("/data/a") + QChar(0) + QStringLiteral("b.txt");
const QString too_long = "Filename too long.";

INSTANTIATE_TEST_SUITE_P(
    Paths, DatalogBrowse,
    ::testing::Values(BrowseCase{"txt", "/data/run.txt", "/data/run", {}},
                      BrowseCase{"upper_case_txt", "/data/RUN.TXT", "/data/RUN", {}},
                      BrowseCase{"other_extension", "/data/log.c", "/data/log.c", {}},
                      BrowseCase{"no_extension", "/data/plain", "/data/plain", {}},
                      BrowseCase{"unicode", "/data/Ümspannwerk.txt", "/data/Ümspannwerk", {}},
                      BrowseCase{"length_244", path_244, path_244.chopped(4), {}},
                      BrowseCase{"length_245", path_245, std::nullopt, too_long},
                      BrowseCase{"utf8_244_bytes", path_244_bytes, path_244_bytes.chopped(4), {}},
                      BrowseCase{"non_ascii_136_chars", path_136_chars, std::nullopt, too_long},
                      BrowseCase{"zero_character", path_with_zero, std::nullopt,
                                 "Filename contains a zero character."},
                      BrowseCase{"cancelled", QString(), std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// No chooser is injected here, so Browse opens a real QFileDialog.
TEST(DatalogSettingsDialog, BrowseWithTheSaveDialogAddsTxtToATypedNameAndCutsItAgain) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString old_base = folder.filePath("site4");
  WorkingSettings settings;
  settings.FileName = old_base.toStdString();
  std::vector<Shown> boxes;
  on_modal(named("Datalog_SettingsF"), [&](QWidget* d) {
    // The file dialog opens from the notice's OK button, so its handler is queued inside the
    // notice's handler before ok_B is clicked.
    on_modal(titled("Save FileName"), [&](QWidget* box) {
      boxes.push_back({box->windowTitle(), QString()});
      on_modal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
               [&](QWidget* w) {
                 auto* files = qobject_cast<QFileDialog*>(w);
                 EXPECT_EQ(files->windowTitle(), "Save as FILENAME_mmdd.txt");
                 EXPECT_EQ(files->nameFilters(), QStringList{"Text File (*.txt *.TXT)"});
                 EXPECT_EQ(files->defaultSuffix(), "txt");
                 EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
                 // The file dialog starts in the old base's folder with the bare name site4 filled
                 // in.
                 EXPECT_EQ(QDir(files->directory()), QDir(folder.path()));
                 auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                 ASSERT_NE(name, nullptr);
                 EXPECT_EQ(name->text(), "site4");
                 // The typed name has no extension; the default suffix makes it typed.txt, which
                 // Browse cuts back to the base folder/typed.
                 name->setText("typed");
                 static_cast<QDialog*>(files)->accept();
               });
      click(box, "ok_B");
    });
    click(d, "Button1");
    click(d, "OK_B");
  });
  EXPECT_TRUE(run_datalog_settings(nullptr, settings, window_colour));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(settings.FileName, folder.filePath("typed").toStdString());
}

// stored is the saved rate, shown the field's text on opening, after_up and after_down the text
// after one click of that arrow.
struct RateStep {
  int32_t stored;
  const char* shown;
  const char* after_up;
  const char* after_down;
};

class SaveRateSwitch : public ::testing::TestWithParam<RateStep> {};

// Opens the dialog with `stored`, clicks the arrow `arrow` once and presses OK; returns the text
// the field showed after the click.
QString step_once(WorkingSettings& settings, const char* arrow, QString& shown_before) {
  QString after;
  on_modal(named("Datalog_SettingsF"), [&](QWidget* d) {
    shown_before = text_of(d, "s_rate");
    click(d->findChild<QWidget*>("SaveRate_Switch"), arrow);
    after = text_of(d, "s_rate");
    click(d, "OK_B");
  });
  // OK writes the rate back, so save_rate must then equal the number shown after the click.
  run_datalog_settings(nullptr, settings, window_colour);
  return after;
}

TEST_P(SaveRateSwitch, StepsThroughTheFourChoices) {
  const RateStep& row = GetParam();
  for (const auto& [arrow, expected] :
       {std::pair{"up_button", row.after_up}, std::pair{"down_button", row.after_down}}) {
    WorkingSettings settings;
    settings.save_rate = row.stored;
    QString before;
    EXPECT_EQ(step_once(settings, arrow, before), expected) << arrow;
    EXPECT_EQ(before, row.shown);
    EXPECT_EQ(settings.save_rate, QString(expected).toInt()) << arrow;
  }
}

// The choices are 2, 5, 10 and 30, clamped at both ends. Off-list values 3, 0 and 100 are shown as
// stored, but from each, up goes to 30 and down to 2; for example 3 up gives 30, not 5.
INSTANTIATE_TEST_SUITE_P(Table, SaveRateSwitch,
                         ::testing::Values(RateStep{2, "2", "5", "2"}, RateStep{5, "5", "10", "2"},
                                           RateStep{10, "10", "30", "5"},
                                           RateStep{30, "30", "30", "10"},
                                           RateStep{3, "3", "30", "2"}, RateStep{0, "0", "30", "2"},
                                           RateStep{100, "100", "30", "2"}));

TEST(DatalogSettingsDialog, SaveRateWalksUpAndDownAndOkKeepsAnUntouchedRate) {
  WorkingSettings settings;
  settings.save_rate = 100;
  QStringList walk;
  // OK with no arrow click keeps an off-list 100 instead of snapping it to a choice.
  on_modal(named("Datalog_SettingsF"), [&](QWidget* d) { click(d, "OK_B"); });
  run_datalog_settings(nullptr, settings, window_colour);
  EXPECT_EQ(settings.save_rate, 100);

  settings.save_rate = 2;
  on_modal(named("Datalog_SettingsF"), [&](QWidget* d) {
    QWidget* arrows = d->findChild<QWidget*>("SaveRate_Switch");
    for (const char* arrow : {"up_button", "up_button", "up_button", "up_button", "down_button",
                              "down_button", "down_button", "down_button"}) {
      click(arrows, arrow);
      walk << text_of(d, "s_rate");
    }
    click(d, "OK_B");
  });
  run_datalog_settings(nullptr, settings, window_colour);
  // From 2, four ups reach 30 and the fourth is clamped; four downs return to 2, the last clamped.
  EXPECT_EQ(walk, QStringList({"5", "10", "30", "30", "10", "5", "2", "2"}));
  EXPECT_EQ(settings.save_rate, 2);
}

}  // namespace
}  // namespace hxt

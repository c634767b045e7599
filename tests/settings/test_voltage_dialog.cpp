/*
 * Tests the voltage trip-level dialog through run_voltage_dialog, which blocks while the dialog is
 * up. Each test therefore first queues a step with on_modal; the step finds the window by its
 * object name, reads or clicks its widgets by object name, and closes it with OK, Cancel or
 * Escape. The call's result and the WorkingSettings passed in then show what the dialog wrote
 * back. One parameterised suite checks the label and button list that each unit variant and model
 * flag pair brings. The other tests check which button starts checked, what OK, Cancel and Escape
 * write, and how the widgets are laid out.
 */
#include "settings/voltage_dialog.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "support/modal_driver.h"

namespace hxt {
namespace {

using test::click;
using test::named;
using test::on_modal;

// Passed to every run_voltage_dialog call; the first suite expects it back as the dialog's Window
// palette colour.
const QColor window_colour{80, 160, 240};
// Eleven captions, so a stored index is valid from 0 to 10. Variants 0 and 2 use this list, and so
// does variant 0 with the model flag.
const QStringList list_a{"20",  "60",  "100",  "130",  "170", "200",
                         "340", "800", "1200", "1700", "2000"};
// The list for variant 1 without the model flag; the OK test clicks its button 9.
const QStringList list_b{"100",  "300",  "500",  "650",  "850",  "1000",
                         "1700", "4000", "6000", "8500", "10000"};

// The voltage buttons in list order (children are kept in creation order).
QList<QRadioButton*> voltage_buttons(QWidget* dialog) {
  return dialog->findChild<QGroupBox*>("voltage_RG")->findChildren<QRadioButton*>();
}

QStringList captions(const QList<QRadioButton*>& buttons) {
  QStringList texts;
  for (QRadioButton* b : buttons) texts << b->text();
  return texts;
}

// One row of the suite: the unit inputs run_voltage_dialog gets, the expected label text, and the
// expected captions, which are empty where no buttons should appear.
struct Model {
  int32_t unit_variant;
  bool model_flag;
  QString label;
  QStringList list;
};

class VoltageDialogModels : public ::testing::TestWithParam<Model> {};

TEST_P(VoltageDialogModels, OffersTheModelsListUnderItsName) {
  const Model& model = GetParam();
  WorkingSettings settings;
  settings.voltage = 3;
  bool seen = false;
  on_modal(named("VoltageF"), [&](QWidget* dialog) {
    seen = true;
    EXPECT_EQ(dialog->windowTitle(), "Voltage Settings");
    EXPECT_EQ(dialog->findChild<QLabel*>("select_L")->text(), model.label);
    EXPECT_EQ(dialog->findChild<QGroupBox*>("voltage_RG")->title(), "Vn Trip Level");
    EXPECT_EQ(dialog->findChild<QPushButton*>("OKButton")->text(), "OK");
    EXPECT_EQ(dialog->findChild<QPushButton*>("CancelButton")->text(), "Cancel");
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), window_colour);
    const QList<QRadioButton*> buttons = voltage_buttons(dialog);
    EXPECT_EQ(captions(buttons), model.list);
    // Rows without a list have no buttons, so index 3 would be out of range; only rows with a list
    // check that the stored 3 is the checked button.
    if (!buttons.isEmpty()) {
      EXPECT_TRUE(buttons[3]->isChecked());
    }
    click(dialog, "CancelButton");
  });
  // Cancel must return false and leave the stored 3 untouched. seen shows the step really ran
  // inside the call.
  EXPECT_FALSE(
      run_voltage_dialog(nullptr, settings, model.unit_variant, model.model_flag, window_colour));
  EXPECT_TRUE(seen);
  EXPECT_EQ(settings.voltage, 3);
}

// The last two rows, variant 1 with the model flag and variant 3 without it, get a label that ends
// with no name and no buttons at all.
INSTANTIATE_TEST_SUITE_P(
    ProductLines, VoltageDialogModels,
    ::testing::Values(Model{0, false, "Select to match setting on face of DX-410.", list_a},
                      Model{1, false, "Select to match setting on face of DX-410HV.", list_b},
                      Model{2, false, "Select to match setting on face of DX-410AU.", list_a},
                      Model{0, true, "Select to match setting on face of MRX-7410.", list_a},
                      Model{1, true, "Select to match setting on face of .", {}},
                      Model{3, false, "Select to match setting on face of .", {}}));

TEST(VoltageDialog, ChecksTheStoredIndexAndTheLastForOneBeyondTheList) {
  // Worked cases: stored 0 and 10 check their own buttons. Stored 11, one past the last of eleven
  // buttons, and stored 40 both check button 10, and OK then writes 10 back.
  for (const auto& [stored, checked] : {std::pair{0, 0}, {10, 10}, {11, 10}, {40, 10}}) {
    WorkingSettings settings;
    settings.voltage = stored;
    // Stays -1 if no button is checked, which fails the comparison.
    int checked_index = -1;
    on_modal(named("VoltageF"), [&](QWidget* dialog) {
      const QList<QRadioButton*> buttons = voltage_buttons(dialog);
      for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) checked_index = i;
      }
      click(dialog, "OKButton");
    });
    EXPECT_TRUE(run_voltage_dialog(nullptr, settings, 0, false, window_colour));
    EXPECT_EQ(checked_index, checked) << "stored " << stored;
    EXPECT_EQ(settings.voltage, checked) << "stored " << stored;
  }
}

TEST(VoltageDialog, OkWritesTheChosenIndexAndCancelWritesNothing) {
  for (const bool ok : {true, false}) {
    WorkingSettings settings;
    settings.voltage = 2;
    settings.voltage_selected = false;
    on_modal(named("VoltageF"), [&](QWidget* dialog) {
      // Variant 1 has eleven buttons, so index 9 exists. Clicking it before closing makes OK's
      // result (9) distinct from Cancel's (the stored 2).
      voltage_buttons(dialog)[9]->click();
      click(dialog, ok ? "OKButton" : "CancelButton");
    });
    EXPECT_EQ(run_voltage_dialog(nullptr, settings, 1, false, window_colour), ok);
    EXPECT_EQ(settings.voltage, ok ? 9 : 2);
    // Only the index is written; voltage_selected stays false whichever button closes the dialog.
    EXPECT_FALSE(settings.voltage_selected);
  }
}

TEST(VoltageDialog, EscapeCountsAsCancel) {
  WorkingSettings settings;
  settings.voltage = 2;
  on_modal(named("VoltageF"), [&](QWidget* dialog) {
    voltage_buttons(dialog)[5]->click();
    // Escape sent straight to the dialog must reject it like Cancel, so the click on button 5 is
    // dropped.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
  });
  EXPECT_FALSE(run_voltage_dialog(nullptr, settings, 0, false, window_colour));
  EXPECT_EQ(settings.voltage, 2);
}

TEST(VoltageDialog, OkWithoutAListKeepsTheIndex) {
  WorkingSettings settings;
  settings.voltage = 6;
  on_modal(named("VoltageF"), [](QWidget* dialog) { click(dialog, "OKButton"); });
  // With variant 2 and the model flag, OK still returns true, but the stored 6 comes back
  // unchanged instead of being replaced by a checked index.
  EXPECT_TRUE(run_voltage_dialog(nullptr, settings, 2, true, window_colour));
  EXPECT_EQ(settings.voltage, 6);
}

TEST(VoltageDialog, LaysOutTwoColumnsWithinTheLabelsWidth) {
  WorkingSettings settings;
  on_modal(named("VoltageF"), [](QWidget* dialog) {
    auto* label = dialog->findChild<QLabel*>("select_L");
    auto* group = dialog->findChild<QGroupBox*>("voltage_RG");
    auto* ok = dialog->findChild<QPushButton*>("OKButton");
    auto* cancel = dialog->findChild<QPushButton*>("CancelButton");
    const int client = dialog->width();
    // The label sets the width: 8 pixels of margin on each side, so client width = label width +
    // 16, and the label is at least as wide as its size hint.
    EXPECT_EQ(client, label->width() + 16);
    EXPECT_EQ(label->x(), 8);
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(group->x(), 8);
    EXPECT_EQ(group->width(), client - 16);
    EXPECT_EQ(ok->x(), 8);
    // geometry().right() is the last pixel column, hence the + 1; Cancel's outer edge sits 8
    // pixels in from the right.
    EXPECT_EQ(cancel->geometry().right() + 1, client - 8);
    const QList<QRadioButton*> buttons = voltage_buttons(dialog);
    // Buttons 0 to 5 share one x in the first column. Buttons 6 to 10 sit on the rows of buttons 0
    // to 4 and wholly to their right, so the left column holds six buttons and the right column
    // five.
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(buttons[i]->x(), buttons[0]->x());
      EXPECT_EQ(buttons[i + 6]->y(), buttons[i]->y());
      EXPECT_GT(buttons[i + 6]->x(), buttons[i]->geometry().right());
    }
    EXPECT_EQ(buttons[5]->x(), buttons[0]->x());
    click(dialog, "OKButton");
  });
  // The result is not checked; only the geometry checked in the step matters here.
  run_voltage_dialog(nullptr, settings, 1, false, window_colour);
}

}  // namespace
}  // namespace hxt

/*
 * Drives the earth-fault CT dialog through run_efct_dialog using the modal hook. Each test first
 * registers a lambda with on_modal for the window named EFCT_F, because run_efct_dialog does not
 * return until the dialog is closed. The lambda inspects or clicks widgets by object name and then
 * closes the dialog. The test afterwards checks the returned accept flag and what was written back
 * into WorkingSettings. Parameterised suites cover the captions and type buttons per unit, which
 * stored type is checked, and the layout margins. Plain tests cover showing the connection and
 * rating boxes, the stored radio choices, OK, Cancel and Escape.
 */
#include "settings/efct_dialog.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>
#include <array>
#include <cstdlib>
#include <string>

#include "controls/nv_spin_edit.h"
#include "support/modal_driver.h"

namespace hxt {
namespace {

using test::click;
using test::named;
using test::on_modal;

// Every role gets a different colour, so a check can tell which role went where: background to the
// window palette, data colours to the spin edit.
ColorScheme distinct_colors() {
  ColorScheme c;
  c.background = QColor(10, 20, 30);
  c.clickable_background = QColor(40, 50, 60);
  c.data_background = QColor(70, 80, 90);
  c.data_text = QColor(200, 210, 220);
  return c;
}

// Object names of the four CT type radio buttons in index order; index i is the button for
// ct_series value i, as the stored-type cases expect.
const std::array<const char*, 4> type_names = {"ct_0_RB", "ct_1_RB", "ct_2_RB", "ct_3_RB"};

// There is no bounds check, so index must be 0 to 3.
QRadioButton* type_button(QWidget* dialog, int index) {
  return dialog->findChild<QRadioButton*>(type_names[static_cast<std::size_t>(index)]);
}

// The two group boxes must show or hide together. A mismatch fails the current test, and the
// function then returns false.
bool boxes_shown(QWidget* dialog) {
  const bool connection = dialog->findChild<QGroupBox*>("EF_GroupBox")->isVisible();
  const bool rating = dialog->findChild<QGroupBox*>("EFCT_GroupBox")->isVisible();
  EXPECT_EQ(connection, rating);
  return connection && rating;
}

// Which visible type buttons are checked, as their indices.
QList<int> visible_checked(QWidget* dialog) {
  QList<int> indices;
  for (int i = 0; i < 4; ++i) {
    QRadioButton* b = type_button(dialog, i);
    // A hidden button that is still checked is left out, so a stored type whose button is hidden
    // yields an empty list.
    if (b->isVisible() && b->isChecked()) indices << i;
  }
  return indices;
}

// One unit configuration, with the captions it should show and whether the index-3 type button may
// be used.
struct ProductLine {
  const char* what;
  int32_t unit_variant;
  bool model_flag;
  QStringList visible_types;  // captions of the shown type buttons, in index order
  bool fourth_enabled;
};

class EfctProductLines : public ::testing::TestWithParam<ProductLine> {};

TEST_P(EfctProductLines, CaptionsAndTypeButtonsFollowTheUnit) {
  const ProductLine& line = GetParam();
  WorkingSettings settings;
  bool seen = false;
  // seen catches a hook that never fires; without it every check inside could silently not run and
  // the test would still pass.
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    seen = true;
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
      if (type_button(dialog, i)->isVisible()) shown << type_button(dialog, i)->text();
    }
    EXPECT_EQ(shown, line.visible_types);
    EXPECT_EQ(type_button(dialog, 3)->isEnabled(), line.fourth_enabled);
    EXPECT_EQ(dialog->windowTitle(), "Earth-Fault CT");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("EF_GroupBox")->title(), "CT Connection");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("EFCT_GroupBox")->title(), "CT Rating");
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"EF_5A_Rbutton", "5 A (Terminals: 10, 11)"},
        {"EF_1A_Rbutton", "1 A (Terminals: 9, 11)"},
        {"EF_EFCT_Rbutton", "Sensitive/ZAVI (Terminals: 8, 11)"},
        {"CT_5A_Rbutton", "5 A"},
        {"CT_1A_Rbutton", "1 A"},
        {"OK_Button", "OK"},
        {"Cancel_Button", "Cancel"},
    };
    for (const auto& [name, caption] : captions) {
      auto* button = dialog->findChild<QAbstractButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->text(), caption) << name;
    }
    EXPECT_EQ(dialog->findChild<QLabel*>("ctprimary_L")->text(), "CT Primary Rating");
    EXPECT_EQ(dialog->findChild<QLabel*>("ctsecondary_L")->text(), "CT Secondary Rating");
    // There is no close button in the title bar, so the dialog ends only through OK, Cancel or
    // Escape.
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), distinct_colors().background);
    EXPECT_EQ(dialog->focusWidget(), dialog->findChild<QPushButton*>("OK_Button"));
    click(dialog, "Cancel_Button");
  });
  // Cancel makes the run return false even though nothing was changed.
  EXPECT_FALSE(
      run_efct_dialog(nullptr, settings, line.unit_variant, line.model_flag, distinct_colors()));
  EXPECT_TRUE(seen);
}

// Variants 0 and 1 show three types and variant 2 also hides Other CT. Only the MRX model flag
// adds and enables a fourth type, TRN-20 series, after Other CT.
INSTANTIATE_TEST_SUITE_P(
    Units, EfctProductLines,
    ::testing::Values(ProductLine{"DX_410", 0, false, {"ZAVI", "KT-RG40-Q", "Other CT"}, false},
                      ProductLine{"DX_410HV", 1, false, {"ZAVI", "KT-RG40-Q", "Other CT"}, false},
                      ProductLine{"DX_410AU", 2, false, {"ZAVI", "KT-RG40-Q"}, false},
                      ProductLine{"MRX_7410",
                                  0,
                                  true,
                                  {"TRN-30 series", "TRN-50 series", "Other CT", "TRN-20 series"},
                                  true}),
    [](const auto& info) { return std::string(info.param.what); });

// The ct_series to store, the visible checked indices expected, and whether the connection and
// rating boxes should show.
struct StoredType {
  const char* what;
  bool model_flag;
  int32_t ct_series;
  QList<int> visible_checked;
  bool boxes;
};

class EfctStoredType : public ::testing::TestWithParam<StoredType> {};

TEST_P(EfctStoredType, ChecksTheStoredTypeAndOkKeepsIt) {
  const StoredType& c = GetParam();
  WorkingSettings settings;
  settings.ct_series = c.ct_series;
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    EXPECT_EQ(visible_checked(dialog), c.visible_checked);
    EXPECT_EQ(boxes_shown(dialog), c.boxes);
    click(dialog, "OK_Button");
  });
  EXPECT_TRUE(run_efct_dialog(nullptr, settings, 0, c.model_flag, distinct_colors()));
  EXPECT_EQ(settings.ct_series, c.ct_series);
}

// On a DX unit a stored 3 is checked but hidden, so nothing visible is checked and the boxes stay
// hidden. The values 4 and -1 check no button, and the boxes then show as they do for Other CT
// (2). OK keeps each stored value even when no button is checked.
INSTANTIATE_TEST_SUITE_P(Values, EfctStoredType,
                         ::testing::Values(StoredType{"dx_first", false, 0, {0}, false},
                                           StoredType{"dx_second", false, 1, {1}, false},
                                           StoredType{"dx_other", false, 2, {2}, true},
                                           StoredType{"dx_fourth_hidden", false, 3, {}, false},
                                           StoredType{"mrx_fourth", true, 3, {3}, false},
                                           StoredType{"mrx_other", true, 2, {2}, true},
                                           StoredType{"beyond", false, 4, {}, true},
                                           StoredType{"negative", true, -1, {}, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(EfctDialog, OnlyOtherCtShowsConnectionAndRating) {
  WorkingSettings settings;
  settings.ct_series = 0;
  QList<bool> shown;
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    // The clicks alternate Other CT with a different type each time, so each showing is followed
    // by a hiding from another button. The model flag is true so that the fourth button can be
    // clicked.
    for (const char* type : {"ct_2_RB", "ct_1_RB", "ct_2_RB", "ct_3_RB", "ct_2_RB", "ct_0_RB"}) {
      click(dialog, type);
      shown << boxes_shown(dialog);
    }
    // The window keeps its size while the boxes come and go.
    const QSize size = dialog->size();
    click(dialog, "ct_2_RB");
    EXPECT_EQ(dialog->size(), size);
    click(dialog, "Cancel_Button");
  });
  run_efct_dialog(nullptr, settings, 0, true, distinct_colors());
  EXPECT_EQ(shown, QList<bool>({true, false, true, false, true, false}));
  // After all those clicks, Cancel leaves the stored first type.
  EXPECT_EQ(settings.ct_series, 0);
}

// ct_series 2 keeps the boxes shown. Any ef_connection other than 0 or 1 selects the sensitive
// button, and any ct_secondary other than 0 selects 1 A, as the rows with 5, -1 and -3 show.
TEST(EfctDialog, ConnectionAndSecondaryFollowTheStoredValues) {
  struct Row {
    int32_t ef_connection;
    const char* connection;
    int32_t ct_secondary;
    const char* secondary;
  };
  for (const Row& row :
       {Row{0, "EF_5A_Rbutton", 0, "CT_5A_Rbutton"}, Row{1, "EF_1A_Rbutton", 1, "CT_1A_Rbutton"},
        Row{2, "EF_EFCT_Rbutton", 5, "CT_1A_Rbutton"},
        Row{-3, "EF_EFCT_Rbutton", -1, "CT_1A_Rbutton"}}) {
    WorkingSettings settings;
    settings.ct_series = 2;
    settings.ef_connection = row.ef_connection;
    settings.ct_secondary = row.ct_secondary;
    on_modal(named("EFCT_F"), [&](QWidget* dialog) {
      EXPECT_TRUE(dialog->findChild<QRadioButton*>(row.connection)->isChecked()) << row.connection;
      EXPECT_TRUE(dialog->findChild<QRadioButton*>(row.secondary)->isChecked()) << row.secondary;
      click(dialog, "Cancel_Button");
    });
    run_efct_dialog(nullptr, settings, 0, false, distinct_colors());
  }
}

// OK without changes writes back what the dialog showed, not what was stored. ef_connection 7 was
// shown as the sensitive button and returns as 2. ct_secondary 4 was shown as 1 A and returns as
// 1. OK does not set ct_selected.
TEST(EfctDialog, OkUntouchedWritesTheValuesAsShown) {
  WorkingSettings settings;
  settings.ct_series = 1;
  settings.ef_connection = 7;
  settings.ct_secondary = 4;
  settings.ct_primary = 350;
  settings.ct_selected = false;
  QString shown_primary;
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    auto* spin = dialog->findChild<TNVSpinEdit*>("CT_Primary_E");
    shown_primary = spin->edit_field()->text();
    EXPECT_EQ(spin->GetColorF(), distinct_colors().data_background);
    EXPECT_EQ(spin->GetFontColor(), distinct_colors().data_text);
    click(dialog, "OK_Button");
  });
  EXPECT_TRUE(run_efct_dialog(nullptr, settings, 0, false, distinct_colors()));
  // The primary rating is displayed with an " A" unit suffix.
  EXPECT_EQ(shown_primary, "350 A");
  EXPECT_EQ(settings.ct_series, 1);
  EXPECT_EQ(settings.ef_connection, 2);
  EXPECT_EQ(settings.ct_secondary, 1);
  EXPECT_EQ(settings.ct_primary, 350);
  EXPECT_FALSE(settings.ct_selected);
}

TEST(EfctDialog, OkWritesTheChoicesAndCancelWritesNothing) {
  for (const bool ok : {true, false}) {
    WorkingSettings settings;
    settings.ct_series = 0;
    settings.ef_connection = 0;
    settings.ct_secondary = 0;
    settings.ct_primary = 200;
    on_modal(named("EFCT_F"), [&](QWidget* dialog) {
      click(dialog, "ct_2_RB");
      click(dialog, "EF_1A_Rbutton");
      click(dialog, "CT_1A_Rbutton");
      auto* spin = dialog->findChild<TNVSpinEdit*>("CT_Primary_E");
      // After the typed 1234.9 and one up step the field reads 1236 A. OK stores the bare number
      // 1236, and Cancel leaves 200.
      spin->edit_field()->setText("1234.9");
      spin->up_button()->click();
      EXPECT_EQ(spin->edit_field()->text(), "1236 A");
      click(dialog, ok ? "OK_Button" : "Cancel_Button");
    });
    EXPECT_EQ(run_efct_dialog(nullptr, settings, 0, false, distinct_colors()), ok);
    EXPECT_EQ(settings.ct_series, ok ? 2 : 0);
    EXPECT_EQ(settings.ef_connection, ok ? 1 : 0);
    EXPECT_EQ(settings.ct_secondary, ok ? 1 : 0);
    EXPECT_EQ(settings.ct_primary, ok ? 1236 : 200);
  }
}

// Typed text may carry the unit suffix, and the fraction is dropped, not rounded: 77.8 A stores
// 77.
TEST(EfctDialog, OkTakesATypedPrimaryRatingAndTruncatesIt) {
  WorkingSettings settings;
  settings.ct_series = 2;
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    dialog->findChild<TNVSpinEdit*>("CT_Primary_E")->edit_field()->setText("77.8 A");
    click(dialog, "OK_Button");
  });
  EXPECT_TRUE(run_efct_dialog(nullptr, settings, 0, false, distinct_colors()));
  EXPECT_EQ(settings.ct_primary, 77);
}

TEST(EfctDialog, EscapeCountsAsCancel) {
  WorkingSettings settings;
  settings.ct_series = 0;
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    click(dialog, "ct_1_RB");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key press is sent straight to the dialog. Escape rejects like Cancel, so the earlier
    // click on the second type is not written back.
    QApplication::sendEvent(dialog, &escape);
  });
  EXPECT_FALSE(run_efct_dialog(nullptr, settings, 0, false, distinct_colors()));
  EXPECT_EQ(settings.ct_series, 0);
}

// Reuses ProductLine; only what, unit_variant and model_flag matter here.
class EfctLayout : public ::testing::TestWithParam<ProductLine> {};

TEST_P(EfctLayout, ClientIsBothTypeColumnsPlus24WithEightPixelEdges) {
  WorkingSettings settings;
  settings.ct_series = 7;  // no type checked: both group boxes shown
  on_modal(named("EFCT_F"), [&](QWidget* dialog) {
    const int client = dialog->width();
    QRadioButton* first = type_button(dialog, 0);
    QRadioButton* second = type_button(dialog, 1);
    // The client width is the two type columns plus 24, which is an 8 px left edge, an 8 px gap
    // and an 8 px right edge. For example, two 150 px buttons give 324.
    EXPECT_EQ(client, first->width() + second->width() + 24);
    EXPECT_EQ(first->x(), 8);
    EXPECT_EQ(second->geometry().right() + 1, client - 8);
    // When shown, the third button ends at the right edge like the second, and the fourth starts
    // at the left edge like the first.
    if (type_button(dialog, 2)->isVisible()) {
      EXPECT_EQ(type_button(dialog, 2)->geometry().right() + 1, client - 8);
    }
    if (type_button(dialog, 3)->isVisible()) {
      EXPECT_EQ(type_button(dialog, 3)->x(), 8);
    }
    EXPECT_EQ(dialog->findChild<QPushButton*>("OK_Button")->x(), 8);
    EXPECT_EQ(dialog->findChild<QPushButton*>("Cancel_Button")->geometry().right() + 1, client - 8);
    for (const char* name : {"EF_GroupBox", "EFCT_GroupBox"}) {
      auto* box = dialog->findChild<QGroupBox*>(name);
      EXPECT_EQ(box->x(), 8) << name;
      // Both boxes span the client minus the two 8 px edges. Each direct child must be at least as
      // wide as its size hint so no caption is clipped.
      EXPECT_EQ(box->width(), client - 16) << name;
      for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_LE(child->sizeHint().width(), child->width()) << child->objectName().toStdString();
      }
    }
    for (const char* name :
         {"EF_5A_Rbutton", "EF_1A_Rbutton", "EF_EFCT_Rbutton", "ctprimary_L", "ctsecondary_L"}) {
      // The box children's x is measured inside their group box, so the 8 px edge repeats inside
      // each box.
      EXPECT_EQ(dialog->findChild<QWidget*>(name)->x(), 8) << name;
    }
    auto* rating = dialog->findChild<QGroupBox*>("EFCT_GroupBox");
    auto* spin = dialog->findChild<TNVSpinEdit*>("CT_Primary_E");
    // The spin edit ends 8 px inside the rating box, and the 5 A and 1 A buttons are centred on it
    // to within one pixel of rounding.
    EXPECT_EQ(spin->geometry().right() + 1, rating->width() - 8);
    for (const char* name : {"CT_5A_Rbutton", "CT_1A_Rbutton"}) {
      const int centre = dialog->findChild<QRadioButton*>(name)->geometry().center().x();
      EXPECT_LE(std::abs(centre - spin->geometry().center().x()), 1) << name;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_LE(type_button(dialog, i)->sizeHint().width(), type_button(dialog, i)->width());
    }
    click(dialog, "Cancel_Button");
  });
  run_efct_dialog(nullptr, settings, GetParam().unit_variant, GetParam().model_flag,
                  distinct_colors());
}

INSTANTIATE_TEST_SUITE_P(Units, EfctLayout,
                         ::testing::Values(ProductLine{"DX_410", 0, false, {}, false},
                                           ProductLine{"DX_410AU", 2, false, {}, false},
                                           ProductLine{"MRX_7410", 0, true, {}, true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace hxt

/*
 * A modal Qt dialog for picking the earth-fault CT type from four radio buttons, with a connection
 * and CT ratings that are shown only for the third type. The constructor builds the widgets, loads
 * their states from the working settings, lays them out and wires the buttons. Toggling a type
 * shows or hides the two group boxes. OK copies every control back into the referenced settings
 * and accepts; Cancel rejects and leaves the settings untouched. run_efct_dialog wraps one modal
 * showing.
 */
#include "settings/efct_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "controls/access_keys.h"
#include "controls/dialog_parts.h"
#include "controls/nv_spin_edit.h"
#include "display/field_style.h"
#include "display/value_tables.h"

namespace hxt {

namespace {

// Passes the length explicitly, so the view needs no terminating zero.
QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Creates a radio button owned by parent, with its object name set from name.
QRadioButton* radio(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// A hidden group box keeps its room where "Other CT" can bring it back, so the dialog does not
// change size under the pointer.
void keep_room_when_hidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

// Converts the spin edit's value to whole amperes. NaN gives 0, values beyond the int32 range are
// clamped to its ends, and the fraction is cut toward zero: 99.9 gives 99. Clamping first keeps
// the cast defined, since converting an out-of-range double to int32_t is undefined behaviour.
int32_t whole_amperes(double value) {
  constexpr double low = std::numeric_limits<int32_t>::min();
  constexpr double high = std::numeric_limits<int32_t>::max();
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::trunc(std::clamp(value, low, high)));
}

}  // namespace

TEFCT_F::TEFCT_F(QWidget* owner, WorkingSettings& settings, int32_t unit_variant, bool model_flag,
                 const ColorScheme& colors)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      ct_0_RB(radio(to_qstring(ct_name(0, model_flag)), "ct_0_RB", this)),
      ct_1_RB(radio(to_qstring(ct_name(1, model_flag)), "ct_1_RB", this)),
      ct_2_RB(radio(to_qstring(ct_name(2, model_flag)), "ct_2_RB", this)),
      ct_3_RB(radio(to_qstring(ct_name(3, true)), "ct_3_RB", this)),
      EF_GroupBox(new QGroupBox(QStringLiteral("CT Connection"), this)),
      EF_5A_Rbutton(radio(QStringLiteral("5 A (Terminals: 10, 11)"), "EF_5A_Rbutton", EF_GroupBox)),
      EF_1A_Rbutton(radio(QStringLiteral("1 A (Terminals: 9, 11)"), "EF_1A_Rbutton", EF_GroupBox)),
      EF_EFCT_Rbutton(radio(QStringLiteral("Sensitive/ZAVI"), "EF_EFCT_Rbutton", EF_GroupBox)),
      EFCT_GroupBox(new QGroupBox(QStringLiteral("CT Rating"), this)),
      ctprimary_L(new QLabel(QStringLiteral("CT Primary Rating"), EFCT_GroupBox)),
      CT_Primary_E(new TNVSpinEdit(EFCT_GroupBox)),
      ctsecondary_L(new QLabel(QStringLiteral("CT Secondary Rating"), EFCT_GroupBox)),
      CT_5A_Rbutton(radio(QStringLiteral("5 A"), "CT_5A_Rbutton", EFCT_GroupBox)),
      CT_1A_Rbutton(radio(QStringLiteral("1 A"), "CT_1A_Rbutton", EFCT_GroupBox)),
      OK_Button(new QPushButton(QStringLiteral("OK"), this)),
      Cancel_Button(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("EFCT_F"));
  setWindowTitle(QStringLiteral("Earth-Fault CT"));
  set_object_names({{EF_GroupBox, "EF_GroupBox"},
                    {EFCT_GroupBox, "EFCT_GroupBox"},
                    {ctprimary_L, "ctprimary_L"},
                    {CT_Primary_E, "CT_Primary_E"},
                    {ctsecondary_L, "ctsecondary_L"},
                    {OK_Button, "OK_Button"},
                    {Cancel_Button, "Cancel_Button"}});
  // The buddy lets the label's access key move focus to the spin edit.
  ctprimary_L->setBuddy(CT_Primary_E);

  set_background_color(this, colors.background);
  CT_Primary_E->SetUnits(QStringLiteral(" A"));
  CT_Primary_E->SetIncrement(1.0);
  CT_Primary_E->SetMin(5.0);
  CT_Primary_E->SetMax(5000.0);
  CT_Primary_E->SetColorF(colors.data_background);
  CT_Primary_E->SetFontColor(colors.data_text);

  // Hiding and disabling together keep the fourth type from being seen or reached by keyboard.
  if (!model_flag) {
    ct_3_RB->hide();
    ct_3_RB->setEnabled(false);
  }
  EF_EFCT_Rbutton->setText(EF_EFCT_Rbutton->text() + QStringLiteral(" (Terminals: 8, 11)"));
  // build_layout reads this visibility when it decides whether the boxes keep their room, so this
  // must be set before build_layout runs.
  ct_2_RB->setVisible(unit_variant != 2);

  // Button ids 0 to 3 follow the type order, so ct_series selects its button directly. toggled
  // fires for both the button checked and the one unchecked, and each calls ct_0_RBClick.
  auto* types = new QButtonGroup(this);
  int id = 0;
  for (QRadioButton* type : {ct_0_RB, ct_1_RB, ct_2_RB, ct_3_RB}) {
    types->addButton(type, id++);
    connect(type, &QRadioButton::toggled, this, &TEFCT_F::ct_0_RBClick);
  }
  // A ct_series with no matching id leaves every type unchecked and fires no toggle, so the group
  // boxes keep their default visible state.
  if (QAbstractButton* stored = types->button(settings.ct_series)) stored->setChecked(true);

  // ef_connection 0 and 1 pick 5 A and 1 A, and any other value picks the sensitive connection. A
  // ct_secondary of 0 picks 5 A; any other value picks 1 A.
  CT_Primary_E->SetValue(settings.ct_primary);
  (settings.ef_connection == 0   ? EF_5A_Rbutton
   : settings.ef_connection == 1 ? EF_1A_Rbutton
                                 : EF_EFCT_Rbutton)
      ->setChecked(true);
  (settings.ct_secondary == 0 ? CT_5A_Rbutton : CT_1A_Rbutton)->setChecked(true);

  build_layout();
  OK_Button->setFocus();

  connect(OK_Button, &QPushButton::clicked, this, &TEFCT_F::OK_ButtonClick);
  connect(Cancel_Button, &QPushButton::clicked, this, &TEFCT_F::Cancel_ButtonClick);
  // Runs last, once every captioned widget exists with its final text, including the terminals
  // suffix added above.
  assign_access_keys(this);
}

void TEFCT_F::build_layout() {
  auto* connection = new QVBoxLayout(EF_GroupBox);
  for (QRadioButton* button : {EF_5A_Rbutton, EF_1A_Rbutton, EF_EFCT_Rbutton}) {
    connection->addWidget(button);
  }

  // The rating column is as wide as the spin edit, so the secondary buttons centre under it.
  auto* rating = new QGridLayout(EFCT_GroupBox);
  rating->addWidget(ctprimary_L, 0, 0);
  rating->addWidget(CT_Primary_E, 0, 2);
  rating->addWidget(ctsecondary_L, 1, 0);
  rating->addWidget(CT_5A_Rbutton, 1, 2, Qt::AlignHCenter);
  rating->addWidget(CT_1A_Rbutton, 2, 2, Qt::AlignHCenter);
  rating->setColumnStretch(1, 1);

  // Controls inside a box stand 8 pixels from its outer edges; the box's frame is part of that.
  for (QGroupBox* box : {EF_GroupBox, EFCT_GroupBox}) {
    QMargins margins = box->layout()->contentsMargins();
    // Subtracts the box's own frame margin from 8, so the controls end 8 pixels in; a frame wider
    // than 8 gives 0, not a negative margin. Example: a 2-pixel frame gives a 6-pixel layout
    // margin.
    margins.setLeft(std::max(0, 8 - box->contentsMargins().left()));
    margins.setRight(std::max(0, 8 - box->contentsMargins().right()));
    box->layout()->setContentsMargins(margins);
    // The boxes keep their space while hidden only when the third type can be picked.
    if (!ct_2_RB->isHidden()) keep_room_when_hidden(box);
  }

  QHBoxLayout* buttons = ok_cancel_row(OK_Button, Cancel_Button);

  // Both type columns share one width, chosen so that the group boxes and the buttons fit
  // between them: the client is then exactly both columns plus 24.
  constexpr int gap = 8;
  int needed =
      std::max({EF_GroupBox->minimumSizeHint().width(), EFCT_GroupBox->minimumSizeHint().width(),
                OK_Button->sizeHint().width() + gap + Cancel_Button->sizeHint().width()});
  // Half of the needed width less one gap, rounded up. Example: needed 201 gives (201 - 8 + 1) / 2
  // = 97, and two columns plus the gap make 202.
  int column = (needed - gap + 1) / 2;
  for (QRadioButton* type : {ct_0_RB, ct_1_RB, ct_2_RB, ct_3_RB}) {
    // A type caption wider than that widens both columns.
    column = std::max(column, type->sizeHint().width());
  }
  auto* types = new QGridLayout;
  types->setHorizontalSpacing(gap);
  types->addWidget(ct_0_RB, 0, 0);
  types->addWidget(ct_1_RB, 0, 1);
  // The fourth type sits under the first, and the third under the second.
  types->addWidget(ct_3_RB, 1, 0);
  types->addWidget(ct_2_RB, 1, 1);
  for (QRadioButton* type : {ct_0_RB, ct_1_RB, ct_2_RB, ct_3_RB}) type->setFixedWidth(column);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(gap, gap, gap, gap);
  layout->setSpacing(gap);
  layout->addLayout(types);
  layout->addWidget(EF_GroupBox);
  layout->addWidget(EFCT_GroupBox);
  layout->addLayout(buttons);
  // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Tests the other three types rather than ct_2_RB itself, so the state with no type checked also
// shows the boxes.
void TEFCT_F::ct_0_RBClick() {
  const bool other_ct = !ct_0_RB->isChecked() && !ct_1_RB->isChecked() && !ct_3_RB->isChecked();
  EF_GroupBox->setVisible(other_ct);
  EFCT_GroupBox->setVisible(other_ct);
}

// The loop counter equals the button id, so series matches ct_series. With no type checked,
// ct_series keeps its old value.
void TEFCT_F::OK_ButtonClick() {
  int32_t series = 0;
  for (QRadioButton* type : {ct_0_RB, ct_1_RB, ct_2_RB, ct_3_RB}) {
    if (type->isChecked()) {
      settings_.ct_series = series;
      break;
    }
    ++series;
  }
  // A number typed but not yet confirmed counts, as it does for an arrow click.
  CT_Primary_E->Read_Value();
  // whole_amperes drops any fraction and guards NaN before the value is stored.
  settings_.ct_primary = whole_amperes(CT_Primary_E->GetValue());
  // Written for every type, even while the boxes are hidden, from the buttons' current checks.
  settings_.ef_connection = EF_5A_Rbutton->isChecked() ? 0 : EF_1A_Rbutton->isChecked() ? 1 : 2;
  settings_.ct_secondary = CT_5A_Rbutton->isChecked() ? 0 : 1;
  accept();
}

void TEFCT_F::Cancel_ButtonClick() {
  reject();
}

// The dialog lives on the stack for one exec(), so the settings reference only needs to outlive
// this call.
bool run_efct_dialog(QWidget* owner, WorkingSettings& settings, int32_t unit_variant,
                     bool model_flag, const ColorScheme& colors) {
  TEFCT_F dialog(owner, settings, unit_variant, model_flag, colors);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace hxt

/*
 * A modal dialog that offers the voltage list of the model named by unit_variant and model_flag
 * and writes the chosen index to WorkingSettings::voltage. When unit_name finds a model, the
 * constructor fills a two-column grid with radio buttons from voltage_list_texts, each button's id
 * being its list index, and checks the stored voltage; OKButtonClick reads the checked id back.
 * Cancel writes nothing, and run_voltage_dialog reports whether OK closed the dialog.
 */
#include "settings/voltage_dialog.h"

#include <QButtonGroup>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string_view>

#include "controls/access_keys.h"
#include "controls/dialog_parts.h"
#include "display/field_style.h"
#include "display/value_tables.h"

namespace hxt {

namespace {

// Built from pointer and length, so a string_view without a terminating null is read only up to
// its size.
QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Buttons fill the first column top to bottom, then the second, as a two-column radio group does.
constexpr int rows_per_column = (voltage_list_size + 1) / 2;

}  // namespace

TVoltageF::TVoltageF(QWidget* owner, WorkingSettings& settings, int32_t unit_variant,
                     bool model_flag, const QColor& background)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      select_L(new QLabel(this)),
      voltage_RG(new QGroupBox(QStringLiteral("Vn Trip Level"), this)),
      voltage_buttons_(new QButtonGroup(this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this)) {
  dress_dialog(this, "VoltageF", QStringLiteral("Voltage Settings"), background);

  set_object_names({{select_L, "select_L"},
                    {voltage_RG, "voltage_RG"},
                    {OKButton, "OKButton"},
                    {CancelButton, "CancelButton"}});

  // A combination the tables do not name offers no list; OK then leaves voltage as it is.
  const std::optional<std::string_view> model = unit_name(unit_variant, model_flag);
  select_L->setText(QStringLiteral("Select to match setting on face of ") +
                    to_qstring(model.value_or(std::string_view{})) + QStringLiteral("."));

  auto* grid = new QGridLayout(voltage_RG);
  grid->setHorizontalSpacing(16);
  if (model) {
    const VoltageListTexts& texts = voltage_list_texts(unit_variant);
    for (int i = 0; i < voltage_list_size; ++i) {
      auto* button = new QRadioButton(to_qstring(texts[static_cast<std::size_t>(i)]), voltage_RG);
      voltage_buttons_->addButton(button, i);
      // Row is i modulo rows_per_column and column is i divided by it: a list of 7 gives 4 rows,
      // indices 0 to 3 in column 0 and 4 to 6 in column 1.
      grid->addWidget(button, i % rows_per_column, i / rows_per_column);
    }
    // A negative voltage checks nothing; one past the end is clamped to the last entry, so
    // button(index) names a button added above.
    if (settings.voltage >= 0) {
      const int index = std::min<int32_t>(settings.voltage, voltage_list_size - 1);
      voltage_buttons_->button(index)->setChecked(true);
    }
  }

  QHBoxLayout* buttons = ok_cancel_row(OKButton, CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addWidget(select_L);
  layout->addWidget(voltage_RG);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKButton, &QPushButton::clicked, this, &TVoltageF::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TVoltageF::CancelButtonClick);
  assign_access_keys(this);
}

void TVoltageF::OKButtonClick() {
  // checkedId() is -1 when no button is checked, as with no model or no preselection, and voltage
  // then keeps its value.
  const int index = voltage_buttons_->checkedId();
  if (index >= 0) settings_.voltage = index;
  accept();
}

void TVoltageF::CancelButtonClick() {
  reject();
}

bool run_voltage_dialog(QWidget* owner, WorkingSettings& settings, int32_t unit_variant,
                        bool model_flag, const QColor& background) {
  TVoltageF dialog(owner, settings, unit_variant, model_flag, background);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace hxt

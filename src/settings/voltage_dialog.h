#pragma once

#include <QDialog>
#include <cstdint>

#include "settings/working_settings.h"

class QButtonGroup;
class QColor;
class QGroupBox;
class QLabel;
class QPushButton;

namespace hxt {

// Lets the user pick the relay's voltage setting from the list of the connected model; OK writes
// the chosen index to voltage, Cancel writes nothing.
class TVoltageF : public QDialog {
  Q_OBJECT

 public:
  TVoltageF(QWidget* owner, WorkingSettings& settings, int32_t unit_variant, bool model_flag,
            const QColor& background);

 private:
  void OKButtonClick();
  void CancelButtonClick();

  WorkingSettings& settings_;
  QLabel* select_L;
  QGroupBox* voltage_RG;
  QButtonGroup* voltage_buttons_;
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// Shows the dialog modally for one showing; true when it was closed with OK. The caller then
// marks the voltage as confirmed and the settings as changed.
bool run_voltage_dialog(QWidget* owner, WorkingSettings& settings, int32_t unit_variant,
                        bool model_flag, const QColor& background);

}  // namespace hxt

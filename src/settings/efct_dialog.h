#pragma once

#include <QDialog>
#include <cstdint>

#include "display/colors.h"
#include "settings/working_settings.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace hxt {

class TNVSpinEdit;

// Asks which earth-fault CT is fitted; only "Other CT" needs its connection and ratings, which
// are shown for it alone but written back on OK whatever type is chosen.
class TEFCT_F : public QDialog {
  Q_OBJECT

 public:
  TEFCT_F(QWidget* owner, WorkingSettings& settings, int32_t unit_variant, bool model_flag,
          const ColorScheme& colors);

 private:
  void build_layout();
  void ct_0_RBClick();
  void OK_ButtonClick();
  void Cancel_ButtonClick();

  WorkingSettings& settings_;
  QRadioButton* ct_0_RB;
  QRadioButton* ct_1_RB;
  QRadioButton* ct_2_RB;
  QRadioButton* ct_3_RB;
  QGroupBox* EF_GroupBox;
  QRadioButton* EF_5A_Rbutton;
  QRadioButton* EF_1A_Rbutton;
  QRadioButton* EF_EFCT_Rbutton;
  QGroupBox* EFCT_GroupBox;
  QLabel* ctprimary_L;
  TNVSpinEdit* CT_Primary_E;
  QLabel* ctsecondary_L;
  QRadioButton* CT_5A_Rbutton;
  QRadioButton* CT_1A_Rbutton;
  QPushButton* OK_Button;
  QPushButton* Cancel_Button;
};

// Shows the dialog modally for one showing; true when it was closed with OK. The caller then
// marks the CT as confirmed and the settings as changed, and updates its system panels.
bool run_efct_dialog(QWidget* owner, WorkingSettings& settings, int32_t unit_variant,
                     bool model_flag, const ColorScheme& colors);

}  // namespace hxt

#pragma once

#include <QDialog>

#include "settings/working_settings.h"

class QCheckBox;
class QColor;
class QPushButton;
class QRadioButton;

namespace hxt {

// Asks whether the current values are used again at the next start and whether to ask again;
// it has no Cancel, so any way of closing it other than OK leaves both settings as they were.
class TSettings_F : public QDialog {
  Q_OBJECT

 public:
  TSettings_F(QWidget* owner, WorkingSettings& settings, const QColor& background);

 private:
  void ok_BClick();

  WorkingSettings& settings_;
  QRadioButton* save_RB;
  QRadioButton* defaults_RB;
  QPushButton* ok_B;
  QCheckBox* show_prompt_CB;
  QCheckBox* auto_reconnect_CB;
  QCheckBox* trip_notification_CB;
};

// Shows the dialog modally for one showing; OK writes use_settings and the check boxes back.
void run_program_settings(QWidget* owner, WorkingSettings& settings, const QColor& background);

}  // namespace hxt

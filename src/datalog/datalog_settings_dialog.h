#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <span>

#include "settings/working_settings.h"

class QCheckBox;
class QColor;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace hxt {

// Asks for the datalog file path; returns the chosen path, or an empty text when the user
// cancels. Given the dialog's own window and the proposed name (the current base name).
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& proposed_name)>;

// The file-save dialog Browse opens by default.
QString choose_datalog_file(QWidget* parent, const QString& proposed_name);

// Switches logging on or off and chooses the base name, the save rate and the logged groups;
// everything stays in the controls and in a copy of the base name until OK writes it back.
class TDatalog_SettingsF : public QDialog {
  Q_OBJECT

 public:
  enum class SaveRateButton { up, down };

  TDatalog_SettingsF(QWidget* owner, WorkingSettings& settings, const QColor& background,
                     SaveFileChooser choose_file = choose_datalog_file);

 private:
  struct GroupChoice;
  // The seven logged groups: their check boxes and flags, in the datalog's order.
  static std::span<const GroupChoice> group_choices();

  void build_layout();
  void show_file_name();
  void Change_File();
  void SaveRate_SwitchClick(SaveRateButton button);
  void OK_BClick();
  void Cancel_BClick();

  WorkingSettings& settings_;
  SaveFileChooser choose_file_;
  QString base_name_;
  QCheckBox* Datalog_Enable;
  QLabel* Label1;
  QLabel* DatalogFile_E;
  QPushButton* Button1;
  QLabel* Label5;
  QLineEdit* s_rate;
  QWidget* SaveRate_Switch;
  QToolButton* up_button_;
  QToolButton* down_button_;
  QGroupBox* Datalog_GB;
  QCheckBox* main_CB;
  QCheckBox* network_CB;
  QCheckBox* tripstat_CB;
  QCheckBox* setpointstat_CB;
  QCheckBox* portA_CB;
  QCheckBox* portG_CB;
  QCheckBox* portH_CB;
  QPushButton* OK_B;
  QPushButton* Cancel_B;
};

// Shows the dialog modally for one showing; true when it was closed with OK. The caller then
// marks the settings as changed and a header block as due, and refreshes its datalog indicators
// whatever the result.
bool run_datalog_settings(QWidget* owner, WorkingSettings& settings, const QColor& background);

}  // namespace hxt

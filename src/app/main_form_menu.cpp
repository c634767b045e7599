// The menu of the main window and the handlers of its items and of the status-bar panels that
// open the same dialogs.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/about_box.h"
#include "app/help_launcher.h"
#include "app/main_form.h"
#include "controls/message_box.h"
#include "datalog/datalog_settings_dialog.h"
#include "display/details_page.h"
#include "display/status_bar.h"
#include "monitor/link_monitor.h"
#include "settings/efct_dialog.h"
#include "settings/program_settings_dialog.h"
#include "settings/voltage_dialog.h"

namespace hxt {
namespace {

// The menu and its menu action carry the same object name, so a lookup by name finds either one.
QMenu* add_menu(QMenuBar* bar, const char* name, const QString& title) {
  QMenu* menu = bar->addMenu(title);
  menu->setObjectName(QLatin1String(name));
  menu->menuAction()->setObjectName(QLatin1String(name));
  return menu;
}

QAction* add_item(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}

void show_launch_failure(QWidget* owner, HelpPage page) {
  // An empty result means the page was launched and no box appears; otherwise the failure's text
  // and caption are shown in a box with only an OK button.
  if (const auto failure = launch_help_page(page)) {
    ShowMessageBox(owner, failure->text, failure->caption, buttons_ok);
  }
}

}  // namespace

// Menus appear on the bar in the order they are added: File, Edit, Data Logging, System
// Parameters, Help; within Help the separator N1 sits between Contents and About, and every object
// name matches its field name.
void TMainForm::build_menu() {
  QMenuBar* bar = menuBar();
  File1 = add_menu(bar, "File1", tr("&File"));
  Exit1 = add_item(File1, "Exit1", tr("E&xit"));
  Edit1 = add_menu(bar, "Edit1", tr("&Edit"));
  ProgramSettings1 = add_item(Edit1, "ProgramSettings1", tr("&Program Settings"));
  DataLogging1 = add_menu(bar, "DataLogging1", tr("&Data Logging"));
  Datalog_Settings = add_item(DataLogging1, "Datalog_Settings", tr("&Settings"));
  SystemParameters1 = add_menu(bar, "SystemParameters1", tr("&System Parameters"));
  EFCTRating1 = add_item(SystemParameters1, "EFCTRating1", tr("&Earth-Fault CT"));
  VoltageSetting1 = add_item(SystemParameters1, "VoltageSetting1", tr("&Voltage Setting"));
  Help1 = add_menu(bar, "Help1", tr("&Help"));
  SetpointAssistant1 = add_item(Help1, "SetpointAssistant1", tr("&Setpoint Assistant"));
  Help2 = add_item(Help1, "Help2", tr("&Contents"));
  N1 = Help1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  About1 = add_item(Help1, "About1", tr("&About"));

  // The triggered signal's checked argument is dropped, since none of these handlers takes one.
  connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
  connect(ProgramSettings1, &QAction::triggered, this, &TMainForm::ProgramSettings1Click);
  connect(Datalog_Settings, &QAction::triggered, this, &TMainForm::Change_Datalog_Settings);
  connect(EFCTRating1, &QAction::triggered, this, &TMainForm::EFCTRating1Click);
  connect(VoltageSetting1, &QAction::triggered, this, &TMainForm::VoltageSetting1Click);
  connect(SetpointAssistant1, &QAction::triggered, this, &TMainForm::SetpointAssistant1Click);
  connect(Help2, &QAction::triggered, this, &TMainForm::Help2Click);
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::Change_Datalog_Settings() {
  // Only a dialog that reports a change marks the settings for saving and tells the link; the
  // datalog state and the details page markers are refreshed after a cancel too.
  if (run_datalog_settings(this, settings_, colors_.background)) {
    stored_.changed = true;
    link_->datalog_settings_changed();
  }
  show_datalog_state();
  Detail_Panel->set_datalog_markers(settings_);
}

void TMainForm::EFCTRating1Click() {
  // A cancelled dialog changes nothing; after an accepted one, the system panels are updated
  // before the metered values are rewritten with the new rating.
  if (!run_efct_dialog(this, settings_, unit_variant(), model_flag(), colors_)) return;
  stored_.changed = true;
  settings_.ct_selected = true;
  update_system_panels();
  refresh_metered_values();
}

void TMainForm::VoltageSetting1Click() {
  if (!run_voltage_dialog(this, settings_, unit_variant(), model_flag(), colors_.background)) {
    return;
  }
  stored_.changed = true;
  settings_.voltage_selected = true;
  update_system_panels();
  refresh_metered_values();
}

void TMainForm::ProgramSettings1Click() {
  // The dialog's result is not checked: the reconnect setting is applied again after every run, so
  // turning automatic reconnection on or off takes effect at once.
  run_program_settings(this, settings_, colors_.background);
  apply_reconnect_setting();
}

void TMainForm::Help2Click() {
  show_launch_failure(this, HelpPage::Contents);
}

void TMainForm::SetpointAssistant1Click() {
  show_launch_failure(this, HelpPage::SetpointAssistant);
}

void TMainForm::About1Click() {
  // Guarded like every modal box: the window may go while the box runs its own event loop.
  QPointer<TAboutBox> box = new TAboutBox(this);
  box->exec();
  // If the window went away during exec, its child box went with it and the QPointer is null, and
  // deleting a null pointer does nothing.
  delete box.data();
}

}  // namespace hxt

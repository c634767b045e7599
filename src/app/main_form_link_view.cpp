// What connection supervision sees of the main window (LinkView), over the pages and the
// status bar, and the link handlers that delegate to it.

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "app/main_form.h"
#include "controls/message_box.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/qt_text.h"
#include "display/status_bar.h"
#include "display/value_tables.h"
#include "link/link_supervisor.h"

namespace hxt {

void TMainForm::Comm_ButtonClick() {
  link_->Comm_ButtonClick();
}

void TMainForm::comport_CBChange() {
  link_->comport_CBChange();
}

void TMainForm::comport_CBDropDown() {
  link_->comport_CBDropDown();
}

void TMainForm::status_TimerTimer() {
  link_->status_TimerTimer();
}

void TMainForm::Go_Offline() {
  link_->Go_Offline();
}

bool TMainForm::Find_Comports() {
  return link_->Find_Comports();
}

// Rebuilds the port list from the entries in order and selects the first, so port_text() names a
// port whenever one exists; an empty list leaves index -1, no selection and an empty current text.
void TMainForm::set_port_entries(const std::vector<std::string>& entries) {
  QComboBox* ports = Main_Panel->comport_CB;
  ports->clear();
  for (const std::string& entry : entries) ports->addItem(QString::fromStdString(entry));
  ports->setCurrentIndex(entries.empty() ? -1 : 0);
}

std::string TMainForm::port_text() const {
  return Main_Panel->comport_CB->currentText().toStdString();
}

// The caption passes through qt_text before it reaches the button, and the same call sets whether
// the button can be pressed.
void TMainForm::set_comm_button(std::string_view caption, bool enabled) {
  Main_Panel->Comm_Button->setText(qt_text(caption));
  Main_Panel->Comm_Button->setEnabled(enabled);
}

void TMainForm::set_comm_button_caption(std::string_view caption) {
  Main_Panel->Comm_Button->setText(qt_text(caption));
}

void TMainForm::set_port_selector_enabled(bool enabled) {
  Main_Panel->comport_CB->setEnabled(enabled);
}

void TMainForm::show_port_list_ready() {
  Main_Panel->show_port_search(false);
}

void TMainForm::set_network_text(std::string_view text) {
  Status_P->network_P->setText(qt_text(text));
}

void TMainForm::set_net_status(NetStatus status) {
  Status_P->set_net_status(status);
}

void TMainForm::set_version_text(std::string_view text) {
  Status_P->version_P->setText(qt_text(text));
}

void TMainForm::set_unit_text(std::string_view text) {
  Status_P->unit_P->setText(qt_text(text));
}

std::string TMainForm::unit_text() const {
  return Status_P->unit_P->text().toStdString();
}

std::string TMainForm::version_text() const {
  return Status_P->version_P->text().toStdString();
}

void TMainForm::set_read_text(std::string_view text) {
  Status_P->read_P->setText(qt_text(text));
}

void TMainForm::set_save_text(std::string_view text) {
  Status_P->save_P->setText(qt_text(text));
}

void TMainForm::set_unit_selector_visible(bool visible) {
  Status_P->unit_type_CB->setVisible(visible);
}

int TMainForm::unit_selector_index() const {
  return Status_P->unit_type_CB->currentIndex();
}

void TMainForm::select_unit_selector(int index) {
  // An index past the selector's items selects nothing rather than leaving the previous unit
  // showing: with 3 items, index 3 gives -1.
  Status_P->unit_type_CB->setCurrentIndex(index < Status_P->unit_type_CB->count() ? index : -1);
}

// Captions and rows are set for the unit variant before the values are written into them; version
// and packet count come from the link's own record and counters, and values_shown_ lets
// refresh_metered_values rewrite these values later.
void TMainForm::refresh_pages() {
  const StatusRecord& record = link_->record();
  apply_variant_labels();
  pages_->write_values(record, settings_);
  pages_->set_version_text(record.firmware_version);
  pages_->set_packet_count(link_->counters().packet_count);
  values_shown_ = true;
}

// Resetting values_shown_ keeps a later System Parameters dialog from writing values into pages
// that now show none.
void TMainForm::clear_display() {
  pages_->clear_display();
  values_shown_ = false;
}

void TMainForm::set_status_panels_enabled(bool enabled) {
  Status_P->set_status_panels_enabled(enabled);
  // The System Parameters menu is enabled and disabled with the status panels, so its dialogs open
  // only while the panels do.
  SystemParameters1->menuAction()->setEnabled(enabled);
}

void TMainForm::process_pending_events() {
  // Runs the events waiting on the user-interface thread at once, so changes made just before it
  // can appear before the caller goes on.
  QApplication::processEvents();
}

void TMainForm::show_message_box(std::string_view text, std::string_view caption) {
  ShowMessageBox(this, qt_text(text), qt_text(caption), buttons_ok);
}

void TMainForm::show_system_message(std::string_view text, std::string_view caption) {
  // QMessageBox::critical takes the caption before the text, the reverse of ShowMessageBox's order
  // above.
  QMessageBox::critical(this, qt_text(caption), qt_text(text), QMessageBox::Ok);
}

// The system parameter dialogs change what the two metered rows show; values on display are
// rewritten at once instead of waiting for the next packet.
void TMainForm::refresh_metered_values() {
  if (!values_shown_) return;
  StatusRecord& record = link_->record();
  // The link's record is reached through a non-const reference, so the conversion is made on the
  // link's record itself, not on a copy.
  convert_record(record, settings_);
  pages_->write_values(record, settings_);
}

// Follows the sensing resistor of the last packet; before any, the relay's default.
int TMainForm::current_resistor_multiplier() const {
  // The multiplier is computed from the unit variant together with port_a of the link's current
  // record.
  return resistor_multiplier(unit_variant(), link_->record().port_a);
}

}  // namespace hxt

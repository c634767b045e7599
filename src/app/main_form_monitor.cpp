// How the window renders what the monitor publishes, and the commands it sends down.

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "app/main_form.h"
#include "app/window_reconnect.h"
#include "app/window_reconnect.h"
#include "controls/message_box.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/port_choices.h"
#include "display/qt_text.h"
#include "display/status_bar.h"
#include "display/value_tables.h"
#include "monitor/link_monitor.h"

namespace hxt {

void TMainForm::connect_monitor() {
  LinkMonitor* link = link_.get();
  // Most signals go straight to a widget's slot, so their texts reach the labels and controls
  // without passing through this window.
  connect(link, &LinkMonitor::port_entries_changed, this, &TMainForm::set_port_entries);
  connect(link, &LinkMonitor::comm_button_changed, this, &TMainForm::set_comm_button);
  connect(link, &LinkMonitor::comm_button_caption_changed, Main_Panel->Comm_Button,
          &QPushButton::setText);
  connect(link, &LinkMonitor::port_selector_enabled_changed, Main_Panel->comport_CB,
          &QWidget::setEnabled);
  connect(link, &LinkMonitor::port_list_ready, this,
          [this] { Main_Panel->show_port_search(false); });
  connect(link, &LinkMonitor::network_text_changed, Status_P->network_P, &QLabel::setText);
  connect(link, &LinkMonitor::net_status_changed, Status_P, &StatusBar::set_net_status);
  connect(link, &LinkMonitor::version_text_changed, Status_P->version_P, &QLabel::setText);
  connect(link, &LinkMonitor::unit_text_changed, Status_P->unit_P, &QLabel::setText);
  connect(link, &LinkMonitor::read_text_changed, Status_P->read_P, &QLabel::setText);
  connect(link, &LinkMonitor::save_text_changed, Status_P->save_P, &QLabel::setText);
  connect(link, &LinkMonitor::unit_selector_visible_changed, Status_P->unit_type_CB,
          &QWidget::setVisible);
  connect(link, &LinkMonitor::unit_selector_selected, this, &TMainForm::set_unit_selector);
  // Only the unit fields of record_ change here, so unit_variant() and model_flag() follow the
  // relay even before a packet is shown.
  connect(link, &LinkMonitor::unit_changed, this, [this](int32_t variant, bool model) {
    record_.unit_variant = variant;
    record_.model_flag = model;
  });
  connect(link, &LinkMonitor::packet_accepted, this, &TMainForm::accept_packet);
  // packet_shown does not draw: refresh_pages stores the packet and asks the pacer, and
  // render_pages draws later.
  connect(link, &LinkMonitor::packet_shown, this, &TMainForm::refresh_pages);
  connect(link, &LinkMonitor::display_cleared, this, &TMainForm::clear_display);
  connect(link, &LinkMonitor::status_panels_enabled_changed, this,
          &TMainForm::set_status_panels_enabled);
  connect(link, &LinkMonitor::message_raised, this, &TMainForm::show_message);
  // A settings change made by the link counts toward saving at exit the same as a change made in a
  // dialog.
  connect(link, &LinkMonitor::settings_changed, this, [this] { stored_.changed = true; });
  connect(link, &LinkMonitor::datalog_failed, this, &TMainForm::show_datalog_failure);
  connect(link, &LinkMonitor::datalog_recovered, this, &TMainForm::show_datalog_state);
  connect(link, &LinkMonitor::hint_changed, Status_P, &StatusBar::set_link_hint);
}

bool TMainForm::link_in_step() const {
  return link_->accepting();
}

void TMainForm::Comm_ButtonClick() {
  // The reconnect helper gets the click first and the link handles it only when click returns
  // false; in both cases the port chosen at that moment becomes the port stored in the settings.
  if (!reconnect_->click(port_text())) link_->Comm_ButtonClick(port_text());
  settings_.port = chosen_port_setting(Main_Panel->comport_CB);
}

void TMainForm::apply_reconnect_setting() {
  reconnect_->apply_setting();
}

void TMainForm::comport_CBChange() {
  // The link gets the newly chosen port's text, and settings_.port is kept in step with the
  // selector.
  link_->comport_CBChange(port_text());
  settings_.port = chosen_port_setting(Main_Panel->comport_CB);
}

void TMainForm::comport_CBDropDown() {
  link_->comport_CBDropDown();
}

void TMainForm::Go_Offline() {
  link_->Go_Offline();
}

bool TMainForm::Find_Comports() {
  return link_->Find_Comports();
}

void TMainForm::set_port_entries(const std::vector<std::string>& entries) {
  fill_port_choices(Main_Panel->comport_CB, entries);
}

std::string TMainForm::port_text() const {
  return Main_Panel->comport_CB->currentText().toStdString();
}

void TMainForm::set_comm_button(const QString& caption, bool enabled) {
  Main_Panel->Comm_Button->setText(caption);
  Main_Panel->Comm_Button->setEnabled(enabled);
}

void TMainForm::set_network_text(std::string_view text) {
  Status_P->network_P->setText(qt_text(text));
}

void TMainForm::set_unit_selector(int index) {
  Status_P->unit_type_CB->setCurrentIndex(index < Status_P->unit_type_CB->count() ? index : -1);
}

void TMainForm::accept_packet(const AcceptedPacket& packet) {
  // Every accepted packet replaces record_, including those accepted before any packet is shown,
  // so the resistor multiplier follows the latest one.
  record_ = packet.record;
}

void TMainForm::refresh_pages(const StatusRecord& record, int32_t packet_count) {
  // A packet that arrives before the pacer fires overwrites shown_, so only the latest one is
  // drawn: two packets arriving between draws produce a single draw, of the second.
  record_ = record;
  shown_.record = record;
  shown_.count = packet_count;
  page_pacer_->request();
}

void TMainForm::render_pages() {
  // Captions and rows for the unit are set before the values are written into them; shown_.values
  // then lets refresh_metered_values rewrite the pages.
  apply_variant_labels();
  pages_->write_values(shown_.record, settings_);
  pages_->set_version_text(shown_.record.firmware_version);
  pages_->set_packet_count(shown_.count);
  shown_.values = true;
}

void TMainForm::clear_display() {
  // Cancelling first keeps a drawing still due from filling the cleared pages again with the last
  // packet's values.
  page_pacer_->cancel();
  pages_->clear_display();
  shown_.values = false;
}

void TMainForm::set_status_panels_enabled(bool enabled) {
  Status_P->set_status_panels_enabled(enabled);
  SystemParameters1->menuAction()->setEnabled(enabled);
}

// Shown without waiting for an answer: the link goes on receiving, counting and logging while
// the box is open.
void TMainForm::show_message(const MonitorMessage& message) {
  QWidget* box = nullptr;
  if (message.style == MonitorMessage::Style::System) {
    auto* system = new QMessageBox(QMessageBox::Critical, message.caption, message.text,
                                   QMessageBox::Ok, this);
    system->setWindowModality(Qt::WindowModal);
    box = system;
  } else {
    box = new TMessageBoxF(message.text, this, buttons_ok, message.caption);
    box->setWindowModality(Qt::WindowModal);
  }
  // The box is a window-modal child of this window that deletes itself when closed; show() returns
  // at once, so no result is read.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

void TMainForm::show_datalog_failure(const QString& reason) {
  Status_P->set_datalog_failure(reason);
}

// The system parameter dialogs change what the two metered rows show; values on display are
// rewritten at once instead of waiting for the next packet.
void TMainForm::refresh_metered_values() {
  convert_record(shown_.record, settings_);  // a drawing still due shows the new values too
  if (!shown_.values) return;
  // The rows on display are rewritten from record_, the latest accepted packet, after converting
  // it with the new settings.
  convert_record(record_, settings_);
  pages_->write_values(record_, settings_);
}

// Follows the sensing resistor of the last packet; before any, the relay's default.
int TMainForm::current_resistor_multiplier() const {
  // Both the unit variant and port_a come from record_, which holds the last accepted packet and
  // the unit last reported by the link.
  return resistor_multiplier(unit_variant(), record_.port_a);
}

}  // namespace hxt

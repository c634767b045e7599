/*
 * Handles each block the assembler delivers. A full-size packet while synchronised is counted,
 * decoded into the status record and shown, is possibly logged, and restarts the silence timer;
 * anything else clears the display. Pending events and message boxes can run nested event loops,
 * so each step after them compares the offline epoch and stops if the link went offline meanwhile.
 * Flash_Update drives the READING and SAVING texts from the flags the handler sets.
 */
#include <cstdint>

#include "link/link_supervisor.h"

namespace hxt {

void LinkSupervisor::ComDataPacket1Packet(const std::string& packet) {
  state_.data_seen = true;
  // data_seen is set for blocks of any size, so the synchronisation step sees activity even before
  // packets are accepted.
  if (packet.size() == static_cast<std::size_t>(packet_size) && state_.accepting) {
    // A message box or the pending events let the user, or the silence supervision, take the
    // link offline in the middle of this; the rest then belongs to a link that is gone.
    const uint64_t epoch = offline_epoch_;
    ++counters_.packet_count;
    ++counters_.save_count;
    decode_packet(reinterpret_cast<const uint8_t*>(packet.data()), record_);
    counters_.read_flash = true;
    refresh_display();
    if (went_offline_since(epoch)) return;
    if (settings_.datalog_enable && counters_.save_count >= settings_.save_rate) {
      const bool written = write_datalog_line();
      if (went_offline_since(epoch)) return;
      if (written) {
        counters_.save_flash = true;
        counters_.save_count = 0;
      }
    }
    view_.set_net_status(NetStatus::Online);
    // The silence interval starts over from this packet, with silence_ms zeroed in between.
    status_Timer_.stop();
    state_.silence_ms = 0;
    status_Timer_.start();
    Flash_Update();
  } else {
    view_.clear_display();
  }
  if (ComPort1_.Connected()) check_framing();
  // The shown count wraps once it passes packet_count_limit: 9999999 becomes 0.
  if (counters_.packet_count > packet_count_limit) counters_.packet_count = 0;
}

void LinkSupervisor::refresh_display() {
  if (counters_.display_count > 0) {
    const UnitIdentity unit = decode_unit_byte(record_.unit_byte);
    record_.model_flag = unit.model_flag;
    record_.unit_variant = unit.unit_variant;
    // A change of unit variant drops the CT and voltage selections and flags the settings as
    // changed.
    if (unit.unit_variant != counters_.last_variant) {
      settings_.ct_selected = false;
      settings_.voltage_selected = false;
      counters_.last_variant = unit.unit_variant;
      counters_.settings_changed = true;
    }
    record_.firmware_version = unit.firmware_version;
    voltage_scale_ = convert_record(record_, settings_);
    view_.refresh_pages();
  }
  // On the call that first draws the pages (display_count 1), pending events run, and then the
  // status panels are enabled unless the link went offline meanwhile.
  if (counters_.display_count == 1) {
    const uint64_t epoch = offline_epoch_;
    view_.process_pending_events();
    if (went_offline_since(epoch)) return;
    view_.set_status_panels_enabled(true);
  }
  ++counters_.display_count;
}

bool LinkSupervisor::write_datalog_line() {
  return datalog_.write_line(settings_, record_, view_.unit_text(), view_.version_text(),
                             state_.datalog_header_pending, current_local_time());
}

void LinkSupervisor::report_datalog_error() {
  if (!datalog_gate_.should_report()) return;
  // The box runs its own event loop; packets that fail meanwhile retry without a box.
  struct Closed {
    DatalogErrorGate& gate;
    // Reopens the gate however the box returns, even through an exception.
    ~Closed() { gate.report_closed(); }
  } closed{datalog_gate_};
  view_.show_system_message(datalog_error_text, datalog_error_caption);
}

void LinkSupervisor::Flash_Update() {
  view_.set_read_text("");
  view_.set_save_text("");
  enable(LED_Timer_);
  // Reading wins over saving: with both flags set, READING shows now and SAVING on the next LED
  // tick. With neither set, the timer stops and both texts stay blank.
  if (counters_.read_flash) {
    counters_.read_flash = false;
    view_.set_read_text("READING");
  } else if (counters_.save_flash) {
    counters_.save_flash = false;
    view_.set_save_text("SAVING");
  } else {
    LED_Timer_.stop();
  }
}

}  // namespace hxt

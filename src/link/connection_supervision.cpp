#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

#include "link/ecom_port.h"
#include "link/link_supervisor.h"
#include "link/port_entry.h"
#include "link/port_list.h"

namespace hxt {

namespace {

constexpr int offline_variant_limit = 2;  // DX-410AU, the highest variant

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void LinkSupervisor::Comm_ButtonClick() {
  if (state_.link_enabled) {
    Go_Offline();
  } else {
    connect_link();
  }
  settings_.port = view_.port_text();
}

void LinkSupervisor::connect_link() {
  const std::string name = port_entry_name(view_.port_text());
  std::optional<OpenFailure> failure;
  if (!Test_Comport(name)) {
    failure = probe_failure_;
  } else {
    try {
      ComPort1_.SetBaudRate(br38400);
      ComPort1_.Parity().SetBits(prNone);
      view_.set_comm_button_caption("Disable");
      view_.set_port_selector_enabled(false);
      view_.set_network_text(ComPort1_.Port().toStdString());
      view_.set_net_status(NetStatus::Connecting);
      state_.link_enabled = true;
      state_.datalog_header_pending = true;
      view_.set_unit_selector_visible(false);
      // A selector showing no entry (offline after a DX-410HV or DX-410AU) stands for the
      // unit whose captions are shown, so reconnecting to it keeps the system parameters.
      const int selected = view_.unit_selector_index();
      counters_.last_variant = selected >= 0 ? selected : record_.unit_variant;
      view_.set_unit_text("");
      counters_.display_count = 0;
      state_.silence_ms = 0;
      enable(status_Timer_);
      view_.set_status_panels_enabled(false);
      ComPort1_.Open();
      Sync_Step();
    } catch (const EComPort& e) {
      failure = OpenFailure{e.SystemErrorCode(), e.what()};
    } catch (const std::exception& e) {
      failure = OpenFailure{-1, e.what()};
    }
  }
  if (failure) report_open_failure(name, *failure);
}

void LinkSupervisor::report_open_failure(const std::string& port_name, const OpenFailure& failure) {
  // With no port at all the probe tried "/dev/" itself; its reason would only mislead.
  const OpenFailure shown = port_name.empty() ? OpenFailure{-1, {}} : failure;
  view_.show_system_message(open_failure_text(port_name, shown.system_error, shown.reason),
                            open_failure_caption);
  Go_Offline();
  Find_Comports();
}

void LinkSupervisor::comport_CBChange() {
  const std::string text = view_.port_text();
  view_.set_network_text(trimmed(port_entry_name(text)));
  settings_.port = text;
  counters_.settings_changed = true;
}

void LinkSupervisor::comport_CBDropDown() {
  Find_Comports();
}

void LinkSupervisor::TimeInterval() {
  sync_step_unless_gone();
}

void LinkSupervisor::sync_step_unless_gone() {
  try {
    Sync_Step();
  } catch (const EComPort&) {
    // The device went away while synchronising (hang-up). Raising from here would report it
    // every 100 ms; the silence supervision takes the link offline instead.
  }
}

void LinkSupervisor::Sync_Step() {
  if (!state_.syncing) {
    state_.data_seen = false;
    state_.accepting = false;
    state_.syncing = true;
    step_when_quiet_ = false;
    stop_framing_watch();
    ComDataPacket1_.SetSize(sync_packet_size);
    ComDataPacket1_.DiscardBuffer();  // the size may have been 1024 already
    ComPort1_.PurgeBuffers(true, true);
    enable(Timer1_);
  } else if (state_.data_seen || ComPort1_.QueuedInputCount() != 0) {
    // Bytes waiting with no packet seen: this step fell inside a packet. The next step comes
    // as soon as the port has handed the rest over with the line quiet, not only on the next
    // tick, which with a relay whose period divides the tick's would fall inside a packet too.
    step_when_quiet_ = !state_.data_seen;
    ComPort1_.PurgeBuffers(true, true);
  } else {
    Timer1_.stop();
    ComDataPacket1_.SetSize(packet_size);
    state_.accepting = true;
    state_.syncing = false;
  }
  state_.data_seen = false;
}

void LinkSupervisor::status_TimerTimer() {
  state_.silence_ms += silence_tick_ms;
  view_.set_net_status(NetStatus::Connecting);
  if (state_.silence_ms > silence_limit_ms) {
    status_Timer_.stop();
    view_.show_message_box(silence_timeout_text, silence_timeout_caption);
    Go_Offline();
  }
  counters_.display_count = 0;
}

void LinkSupervisor::Go_Offline() {
  ++offline_epoch_;
  view_.set_comm_button_caption("Enable");
  view_.set_port_selector_enabled(true);
  Timer1_.stop();
  status_Timer_.stop();
  stop_framing_watch();
  step_when_quiet_ = false;
  view_.set_version_text("");
  state_.syncing = false;
  counters_.packet_count = 0;
  counters_.display_count = 0;
  counters_.save_count = 0;
  if (ComPort1_.Connected()) {
    try {
      ComPort1_.Close();
    } catch (...) {
      // Going offline cannot be refused; a device that fails to close is given up.
    }
  }
  view_.set_network_text(ComPort1_.Port().toStdString());
  view_.set_net_status(NetStatus::Offline);
  state_.link_enabled = false;
  view_.set_unit_selector_visible(true);
  record_.model_flag = true;
  view_.select_unit_selector(counters_.last_variant);
  const int shown = view_.unit_selector_index();
  if (shown >= 0) {
    record_.unit_variant = shown;
  } else {
    // The selector offers no entry for a DX-410HV or DX-410AU: keep the captions of the unit
    // just seen.
    const int32_t last = counters_.last_variant;
    record_.unit_variant = last >= 0 && last <= offline_variant_limit ? last : 0;
  }
  view_.set_status_panels_enabled(true);
  view_.clear_display();
}

bool LinkSupervisor::Find_Comports() {
  QStringList ports;
  ListSerialPorts(ports, sysfs_root_);
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(ports.size()));
  bool probing = true;
  for (const QString& port : ports) {
    std::string entry = port.toStdString();
    if (entry.empty()) probing = false;
    if (probing && !Test_Comport(entry)) entry += probe_failure_mark(probe_failure_.system_error);
    entries.push_back(std::move(entry));
  }
  view_.set_port_entries(entries);
  view_.set_comm_button(state_.link_enabled ? "Disable" : "Enable", !entries.empty());
  view_.show_port_list_ready();
  return !entries.empty();
}

bool LinkSupervisor::Test_Comport(const std::string& name) {
  try {
    ComPort1_.SetPort(QString::fromStdString(name));
    ComPort1_.Open();
    ComPort1_.Close();
    probe_failure_ = {};
    return true;
  } catch (const EComPort& e) {
    probe_failure_ = {e.SystemErrorCode(), e.what()};
  } catch (const std::exception& e) {
    probe_failure_ = {-1, e.what()};
  }
  return false;
}

}  // namespace hxt

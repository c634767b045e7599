/*
 * Runs one link to the relay from connect to offline. connect_link or watch opens a session
 * through begin_session. Each packet, from the port's assembler or from a PacketSource, goes
 * through accept_packet to the pipeline, the display and the datalog. Go_Offline undoes all of it
 * and restores the offline unit selector. Listeners can end the session from inside any signal, so
 * LinkSession tickets are taken before each step and checked after it. The silence watch, the
 * device watch and the source's signals end in Go_Offline or in indicator changes.
 */
#include "monitor/link_monitor.h"

#include <QCoreApplication>

#include <exception>
#include <optional>

#include "datalog/datalog_writer.h"
#include "display/value_tables.h"
#include "link/com_error.h"
#include "link/port_entry.h"
#include "link/port_holders.h"

namespace hxt {

namespace {

// Variants 0 to this limit keep their own captions offline even without a selector entry; any
// higher or negative variant falls back to 0.
constexpr int offline_variant_limit = 2;  // DX-410AU, the highest variant

// Strips spaces and tabs at both ends; an empty or all-blank text gives an empty string. Example:
// "  ttyUSB0 \t" gives first 2, last 8, so substr(2, 7) is "ttyUSB0".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// The entry the offline selector shows for a unit variant; -1 when it offers none.
int selector_entry(int32_t unit_variant) {
  // With the single offline name only variant 0 has an entry; variants 1 and 2 give -1, as do
  // negative ones.
  return unit_variant >= 0 && unit_variant < static_cast<int32_t>(offline_unit_names.size())
             ? unit_variant
             : -1;
}

// Converts from pointer and length, so a string_view with no terminator converts correctly.
QString qt_string(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The port line hands each assembled packet back to ComDataPacket1Packet.
LinkMonitor::LinkMonitor(WorkingSettings& settings)
    : settings_(settings),
      line_([this](const std::string& packet) { ComDataPacket1Packet(packet); }) {
  connect(&silence_, &SilenceWatch::ticked, this, &LinkMonitor::silence_tick);
  connect(&silence_, &SilenceWatch::timed_out, this, &LinkMonitor::silence_timeout);
  connect(&flash_, &ActivityFlash::read_text_changed, this, &LinkMonitor::read_text_changed);
  connect(&flash_, &ActivityFlash::save_text_changed, this, &LinkMonitor::save_text_changed);
  // A datalog failure becomes both a signal and a system-style message; a recovery is only a
  // signal.
  connect(&datalog_, &DatalogRecorder::failed, this, [this](const QString& reason) {
    emit datalog_failed(reason);
    raise(datalog_error_text, datalog_error_caption, MonitorMessage::Style::System);
  });
  connect(&datalog_, &DatalogRecorder::recovered, this, &LinkMonitor::datalog_recovered);
  connect(&line_, &PortLine::device_gone, this, &LinkMonitor::device_gone);
  connect(&line_, &PortLine::first_bytes, this, [this] { emit hint_changed(QString()); });
}

LinkMonitor::~LinkMonitor() = default;

void LinkMonitor::raise(std::string_view text, std::string_view caption,
                        MonitorMessage::Style style) {
  emit message_raised(MonitorMessage{qt_string(text), qt_string(caption), style});
}

void LinkMonitor::connect_port(const std::string& port_entry) {
  // Ignored while the link is up, unlike Comm_ButtonClick, which toggles it.
  if (!link_enabled_) connect_link(port_entry);
}

void LinkMonitor::Comm_ButtonClick(const std::string& port_entry) {
  if (link_enabled_) {
    Go_Offline();
  } else {
    connect_link(port_entry);
  }
}

void LinkMonitor::connect_link(const std::string& port_entry) {
  const std::string name = port_entry_name(port_entry);
  std::optional<ProbeFailure> failure;
  // The port is probed first; on failure the reason comes from the port list, and nothing is
  // opened.
  if (!line_.ports().Test_Comport(name)) {
    failure = line_.ports().last_failure();
  } else {
    // begin_session runs before open, so an open that throws leaves link_enabled_ set;
    // report_open_failure then calls Go_Offline, which undoes the session.
    try {
      line_.prepare();
      begin_session(line_.port_name());
      line_.open(unattended_);
      emit link_connected(line_.port_name());
    } catch (const EComPort& e) {
      // A port error keeps its system error code; any other exception is reported with -1.
      failure = ProbeFailure{e.SystemErrorCode(), e.what()};
    } catch (const std::exception& e) {
      failure = ProbeFailure{-1, e.what()};
    }
  }
  if (failure) report_open_failure(name, *failure);
}

void LinkMonitor::begin_session(const QString& network) {
  emit comm_button_caption_changed(QStringLiteral("Disable"));
  emit port_selector_enabled_changed(false);
  emit network_text_changed(network);
  emit net_status_changed(NetStatus::Connecting);
  // Set before anything else in the session, so Go_Offline called from a later failure emits
  // link_disconnected.
  link_enabled_ = true;
  line_.forget_bytes();
  // The first datalog line of every session is preceded by a header block.
  datalog_.start_block();
  emit unit_selector_visible_changed(false);
  // A selector showing no entry (offline after a DX-410HV or DX-410AU) stands for the unit
  // whose captions are shown, so reconnecting to it keeps the system parameters.
  pipeline_.start_session(selector_index_ >= 0 ? selector_index_ : pipeline_.record().unit_variant);
  emit unit_text_changed(QString());
  // The silence watch runs from the start, so a port that never delivers also times out.
  silence_.start();
  emit status_panels_enabled_changed(false);
}

void LinkMonitor::watch(std::unique_ptr<PacketSource> source, bool datalog) {
  if (link_enabled_) Go_Offline();
  // Replaces any earlier watch; troubled starts false, so the first problem is shown.
  watched_ = Watched{std::move(source), datalog, false};
  PacketSource* s = watched_.source.get();
  connect(s, &PacketSource::packet_arrived, this, &LinkMonitor::source_packet);
  connect(s, &PacketSource::presence_changed, this, &LinkMonitor::source_presence);
  connect(s, &PacketSource::problem, this, &LinkMonitor::source_problem);
  connect(s, &PacketSource::recovered, this, [this](const QString& text) {
    watched_.troubled = false;
    emit hint_changed(text);
  });
  begin_session(s->short_name());
  emit link_connected(s->name());
  // A source that cannot start is released again by Go_Offline through stop_watching.
  if (!s->start()) Go_Offline();
}

// Ends the watch; the source may be inside one of its own signals, so it goes later.
void LinkMonitor::stop_watching() {
  PacketSource* source = watched_.source.release();
  // Disconnected first, so nothing the source emits while stopping reaches this monitor.
  source->disconnect(this);
  source->stop();
  source->deleteLater();
}

void LinkMonitor::source_packet(const std::string& packet) {
  // A packet of the wrong size is dropped without a word; source packets skip the frame
  // synchronisation.
  if (packet.size() != static_cast<std::size_t>(packet_size)) return;
  if (line_.note_bytes()) emit hint_changed(QString());
  // wrap_count runs only when the session survived the whole packet.
  if (accept_packet(packet)) pipeline_.wrap_count();
}

// The far end going offline is known at once; the silence watch waits for its word again.
void LinkMonitor::source_presence(bool online) {
  // Online restarts the silence watch; the indicator shows Online only once a packet is accepted.
  if (online) {
    silence_.start();
    emit net_status_changed(NetStatus::Connecting);
    return;
  }
  // Stopped so that no timeout fires while the far end is known to be offline.
  silence_.stop();
  pipeline_.restart_display();
  emit net_status_changed(NetStatus::Offline);
  emit display_cleared();
}

// Told once per episode: a broker that stays away is retried without a box every time.
void LinkMonitor::source_problem(const QString& text) {
  emit hint_changed(text);
  // troubled stays set until the source's recovered signal clears it, so one message per episode.
  if (watched_.troubled) return;
  watched_.troubled = true;
  if (!unattended_)
    raise(text.toStdString(), watch_problem_caption, MonitorMessage::Style::Program);
}

// A silent far end is not disconnected: its packets come back through the broker by themselves.
void LinkMonitor::source_silent() {
  // Emitted before the check below: a link_lost listener may end the watch, and then nothing more
  // is shown.
  emit link_lost(QStringLiteral("no data for %1 s").arg(silence_limit_ms / 1000));
  if (!watched_.source) return;
  emit net_status_changed(NetStatus::Offline);
  emit display_cleared();
  emit hint_changed(QStringLiteral("No packets from %1 for %2 s; still watching")
                        .arg(watched_.source->name())
                        .arg(silence_limit_ms / 1000));
}

void LinkMonitor::report_open_failure(const std::string& port_name, const ProbeFailure& failure) {
  // With no port at all the probe tried "/dev/" itself; its reason would only mislead.
  const ProbeFailure shown = port_name.empty() ? ProbeFailure{-1, {}} : failure;
  // The port name and the probe's system error and reason go into the user's text.
  const std::string text = open_failure_text(port_name, shown.system_error, shown.reason);
  // Even unattended, the link goes offline, the port list is rebuilt and connect_failed carries
  // the same text.
  if (!unattended_) raise(text, open_failure_caption, MonitorMessage::Style::System);
  Go_Offline();
  Find_Comports();
  emit connect_failed(qt_string(text));
}

void LinkMonitor::comport_CBChange(const std::string& port_entry) {
  emit network_text_changed(QString::fromStdString(trimmed(port_entry_name(port_entry))));
  // The settings keep the whole entry, while the network panel shows only its trimmed name.
  settings_.port = port_entry;
  emit settings_changed();
}

bool LinkMonitor::Find_Comports() {
  const std::vector<std::string> entries = line_.ports().Find_Comports();
  emit port_entries_changed(entries);
  // The button can only be pressed when the list has at least one port.
  emit comm_button_changed(link_enabled_ ? QStringLiteral("Disable") : QStringLiteral("Enable"),
                           !entries.empty());
  emit port_list_ready();
  return !entries.empty();
}

void LinkMonitor::silence_tick() {
  emit net_status_changed(NetStatus::Connecting);
  pipeline_.restart_display();
  // The hint appears once, on the tick where the silence equals exactly one tick, and only if no
  // byte has arrived this session.
  if (!line_.bytes_seen() && silence_.silence_ms() == silence_tick_ms) {
    emit hint_changed(watched_.source
                          ? QStringLiteral("No packets from %1 yet").arg(watched_.source->name())
                          : qt_string(no_data_hint(line_.port_name().toStdString())));
  }
}

void LinkMonitor::silence_timeout() {
  if (watched_.source) {
    source_silent();
    return;
  }
  if (!unattended_) {
    raise(silence_timeout_text, silence_timeout_caption, MonitorMessage::Style::Program);
  }
  // Taken before link_lost: a listener may go offline or reconnect, and only the session that
  // timed out is taken down.
  const LinkSession::Ticket ticket = session_.ticket();
  emit link_lost(QStringLiteral("no data for %1 s").arg(silence_limit_ms / 1000));
  if (session_.still(ticket)) Go_Offline();
}

void LinkMonitor::device_gone(const QString& path) {
  // A device_gone arriving after the link went offline is ignored.
  if (!link_enabled_) return;
  emit link_lost(QStringLiteral("%1 is gone").arg(path));
  Go_Offline();
}

void LinkMonitor::Go_Offline() {
  // Go_Offline may run with no link up (a failed probe), and then link_disconnected is not
  // emitted.
  const bool was_enabled = link_enabled_;
  // Ended first, so every holder of a ticket sees the session as over before any signal below
  // reaches a listener.
  session_.end();
  if (watched_.source) stop_watching();
  line_.stop_device_watch();
  emit comm_button_caption_changed(QStringLiteral("Enable"));
  emit port_selector_enabled_changed(true);
  line_.sync().stop();
  silence_.stop();
  emit version_text_changed(QString());
  pipeline_.reset_counts();
  line_.close();
  emit network_text_changed(line_.port_name());
  emit net_status_changed(NetStatus::Offline);
  link_enabled_ = false;
  emit unit_selector_visible_changed(true);
  const int32_t last = pipeline_.counters().last_variant;
  emit unit_selector_selected(last);
  // Examples: last 0 gives entry 0 and unit 0; last 2 gives entry -1 and unit 2; last 5 or -1
  // gives entry -1 and unit 0.
  selector_index_ = selector_entry(last);
  // The selector offers no entry for a DX-410HV or DX-410AU: keep the captions of the unit
  // just seen.
  pipeline_.set_unit(selector_index_ >= 0                         ? selector_index_
                     : last >= 0 && last <= offline_variant_limit ? last
                                                                  : 0,
                     true);
  emit unit_changed(pipeline_.record().unit_variant, true);
  emit status_panels_enabled_changed(true);
  emit display_cleared();
  if (was_enabled) emit link_disconnected();
}

void LinkMonitor::select_unit(int32_t unit_variant) {
  // The choice is kept as the selector entry, which begin_session passes to the next
  // start_session.
  selector_index_ = unit_variant;
  pipeline_.set_unit(unit_variant, pipeline_.record().model_flag);
  emit unit_changed(unit_variant, pipeline_.record().model_flag);
}

void LinkMonitor::set_start_unit(int32_t unit_variant) {
  pipeline_.set_unit(unit_variant, pipeline_.record().model_flag);
  // Also stored as the last variant, so a Go_Offline before any packet selects the same unit
  // again.
  pipeline_.set_last_variant(unit_variant);
  emit unit_selector_selected(unit_variant);
  selector_index_ = selector_entry(unit_variant);
  emit unit_changed(unit_variant, pipeline_.record().model_flag);
}

void LinkMonitor::ComDataPacket1Packet(const std::string& packet) {
  // Every assembled packet counts for synchronisation, even one that is then rejected.
  line_.sync().packet_seen();
  // Only a full-size packet while synchronisation accepts is processed; anything else clears the
  // display.
  if (packet.size() == static_cast<std::size_t>(packet_size) && line_.sync_state().accepting) {
    // An ended session skips the framing check and wrap_count.
    if (!accept_packet(packet)) return;
  } else {
    emit display_cleared();
  }
  // The framing is checked only while the port is still connected.
  if (line_.connected()) line_.sync().check_framing();
  pipeline_.wrap_count();
}

// The road every accepted packet takes, from the port or from a source.
bool LinkMonitor::accept_packet(const std::string& packet) {
  // Checked after each step that emits signals or runs events, since a listener may call
  // Go_Offline; false then stops the caller's bookkeeping too.
  const LinkSession::Ticket ticket = session_.ticket();
  pipeline_.accept(packet);
  flash_.packet_read();
  emit packet_accepted(
      AcceptedPacket{packet, pipeline_.record(), pipeline_.counters().packet_count});
  if (!session_.still(ticket)) return false;
  show_packet(ticket);
  if (!session_.still(ticket)) return false;
  // Whether this packet is logged depends on datalog_on() and save_rate.
  if (pipeline_.log_due(datalog_on(), settings_.save_rate)) {
    log_packet();
    if (!session_.still(ticket)) return false;
  }
  // Online, the silence reset and the flash come only for a packet handled to the end.
  emit net_status_changed(NetStatus::Online);
  silence_.packet_accepted();
  flash_.Flash_Update();
  return true;
}

void LinkMonitor::show_packet(LinkSession::Ticket ticket) {
  if (pipeline_.shows()) {
    // True from prepare_display means live settings were written back, so the user is asked to
    // keep them.
    if (pipeline_.prepare_display(settings_)) emit settings_changed();
    emit packet_shown(pipeline_.record(), pipeline_.counters().packet_count);
  }
  if (pipeline_.first_display()) {
    // Let the pages paint before the panels become usable.
    QCoreApplication::processEvents();
    if (!session_.still(ticket)) return;
    emit status_panels_enabled_changed(true);
  }
  // Reached for packets that were not shown as well.
  pipeline_.display_done();
}

void LinkMonitor::log_packet() {
  // The SAVING flash and the pipeline's line count advance only for a line written whole; the
  // recorder retries a failed line with the next packet.
  if (datalog_.record(settings_, pipeline_.record(), current_local_time())) {
    flash_.line_saved();
    pipeline_.line_saved();
  }
}

}  // namespace hxt

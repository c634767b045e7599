#pragma once

/*
 * The running link to one relay, without a window.
 *
 * In (commands, from the window or the logger): connect or disconnect (Comm_ButtonClick with
 * the port entry chosen), a port chosen, the port list opened, the offline unit chosen, the
 * datalog settings changed.
 *
 * Out (signals, in the order things happen): what the connection controls, the indicator and
 * the status-bar panels should show; each accepted packet (packet_accepted, for every
 * listener: pages, trends, publishing); each packet to show (packet_shown); messages for the
 * user (message_raised), which never wait for an answer; datalog failures and recoveries.
 *
 * Instead of the port, the link can run on a PacketSource (watch): its packets take the same road
 * from the pipeline on, and the far end's presence and the silence watch drive the indicator.
 *
 * Inside: the serial side (PortLine: the port ComPort1, its assembler ComDataPacket1, the frame
 * synchronisation, the port list and the device watch), the silence watch, the READING/SAVING
 * flashes, the packet pipeline and the datalog recorder (this folder).
 * Nothing here asks its listeners for anything.
 */

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/net_status.h"
#include "link/status_record.h"
#include "monitor/activity_flash.h"
#include "monitor/datalog_recorder.h"
#include "monitor/link_session.h"
#include "monitor/packet_pipeline.h"
#include "monitor/packet_source.h"
#include "monitor/port_line.h"
#include "monitor/silence_watch.h"
#include "settings/working_settings.h"

namespace hxt {

inline constexpr std::string_view silence_timeout_text =
    "There were no communications for 30 seconds.\nThe unit has been disconnected.";
inline constexpr std::string_view silence_timeout_caption = "Communications Error";
inline constexpr std::string_view open_failure_caption = "error";
inline constexpr std::string_view watch_problem_caption = "Watch Remote Relay";

// The offline unit selector's entries; a unit seen with a higher variant has none.
inline constexpr std::array<std::string_view, 1> offline_unit_names{"MRX-7410"};

// A message for the user. The program's own box or the system's standard one, each with one
// OK button; whoever shows it must not hold up the link while it is open.
struct MonitorMessage {
  enum class Style { Program, System };
  QString text;
  QString caption;
  Style style = Style::Program;
};

// One accepted packet, as every listener receives it.
struct AcceptedPacket {
  std::string bytes;    // the 24 bytes as received
  StatusRecord record;  // decoded; its unit and texts are those of the last shown packet
  int32_t packet_count = 0;
};

class LinkMonitor : public QObject {
  Q_OBJECT

 public:
  // The settings are the program's live settings: read for the datalog and the conversions;
  // the port chosen and the system parameters of a new unit are written back.
  explicit LinkMonitor(WorkingSettings& settings);
  ~LinkMonitor() override;

  bool link_enabled() const { return link_enabled_; }
  bool accepting() const { return line_.sync_state().accepting; }

  // Failures reach the user as signals only (link_lost, connect_failed), not as messages:
  // for a link that a Reconnector keeps up, unattended. A device that goes away is then noticed
  // at once instead of by the silence supervision.
  void set_unattended(bool unattended) { unattended_ = unattended; }
  // The unit the datalog names, when not the one the packets report.
  void set_unit_override(std::optional<UnitIdentity> unit) { datalog_.set_unit_override(unit); }

  // Commands.
  // Comm_Button and netstatus_P, with the entry chosen in the port list; a failed connect
  // rebuilds the list, and the caller stores the entry then shown as the port.
  void Comm_ButtonClick(const std::string& port_entry);
  void comport_CBChange(const std::string& port_entry);
  void comport_CBDropDown() { Find_Comports(); }
  // Connects to the port entry unless the link is up already.
  void connect_port(const std::string& port_entry);
  // Runs the link on the packets of `source` instead of the port's until it goes offline (which
  // stops the source); a running link goes offline first. The datalog is written, with the
  // datalog settings, when `datalog` is set, whatever their own switch says. A source that
  // cannot start leaves the link offline.
  void watch(std::unique_ptr<PacketSource> source, bool datalog);
  bool watching() const { return watched_.source != nullptr; }
  // Whether accepted packets are being logged: the watch's own choice, else the settings'.
  bool datalog_on() const { return watched_.source ? watched_.datalog : settings_.datalog_enable; }
  bool Find_Comports();
  void Go_Offline();
  // The unit chosen in the offline selector, or the one stored at start.
  void select_unit(int32_t unit_variant);
  void set_start_unit(int32_t unit_variant);
  // Changed datalog settings start a new header block.
  void datalog_settings_changed() { datalog_.start_block(); }

  // Where the port list looks for the machine's ports (tests point it at a tree of their own).
  void set_sysfs_root(const QString& root) { line_.ports().set_sysfs_root(root); }

 signals:
  void port_entries_changed(const std::vector<std::string>& entries);  // selects entry 0
  void comm_button_changed(const QString& caption, bool enabled);
  void comm_button_caption_changed(const QString& caption);
  void port_selector_enabled_changed(bool enabled);
  void port_list_ready();
  void network_text_changed(const QString& text);
  void net_status_changed(NetStatus status);
  void version_text_changed(const QString& text);
  void unit_text_changed(const QString& text);
  void read_text_changed(const QString& text);
  void save_text_changed(const QString& text);
  void unit_selector_visible_changed(bool visible);
  void unit_selector_selected(int index);  // -1: no entry
  // The unit whose captions apply changed without a packet (offline, a choice, start-up).
  void unit_changed(int32_t unit_variant, bool model_flag);
  void packet_accepted(const AcceptedPacket& packet);
  void packet_shown(const StatusRecord& record, int32_t packet_count);
  void display_cleared();
  void status_panels_enabled_changed(bool enabled);
  void message_raised(const MonitorMessage& message);
  // A setting the user should be asked to keep at exit changed (the port, a new unit's
  // system parameters).
  void settings_changed();
  void datalog_failed(const QString& reason);
  void datalog_recovered();
  // The port opened and the synchronisation started.
  void link_connected(const QString& port);
  // The link went offline (any reason; link_lost comes first when it was lost).
  void link_disconnected();
  // The link was lost without the user asking: silence, or the device gone.
  void link_lost(const QString& reason);
  void connect_failed(const QString& reason);
  // What the user should check when a connected port delivers nothing; empty once bytes come.
  void hint_changed(const QString& hint);

 private:
  friend class LinkMonitorPeer;

  void connect_link(const std::string& port_entry);
  void report_open_failure(const std::string& port_name, const ProbeFailure& failure);
  void begin_session(const QString& network);
  void ComDataPacket1Packet(const std::string& packet);
  bool accept_packet(const std::string& packet);  // false: the session ended meanwhile
  void source_packet(const std::string& packet);
  void source_presence(bool online);
  void source_problem(const QString& text);
  void source_silent();
  void stop_watching();
  void show_packet(LinkSession::Ticket ticket);
  void log_packet();
  void silence_tick();
  void silence_timeout();
  void raise(std::string_view text, std::string_view caption, MonitorMessage::Style style);
  void device_gone(const QString& path);

  WorkingSettings& settings_;
  PortLine line_;
  SilenceWatch silence_;
  ActivityFlash flash_;
  PacketPipeline pipeline_;
  DatalogRecorder datalog_;
  LinkSession session_;
  bool link_enabled_ = false;
  bool unattended_ = false;
  int selector_index_ = 0;  // the entry the offline unit selector shows, -1 for none
  struct Watched {
    std::unique_ptr<PacketSource> source;  // set while the link runs on it
    bool datalog = false;
    bool troubled = false;  // told the user of a problem, not yet of a recovery
  } watched_;
};

}  // namespace hxt

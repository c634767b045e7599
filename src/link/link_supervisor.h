#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>
#include <string_view>

#include "datalog/datalog_writer.h"
#include "display/value_tables.h"
#include "link/com_data_packet.h"
#include "link/com_port.h"
#include "link/link_state.h"
#include "link/link_view.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

inline constexpr int sync_interval_ms = 100;   // Timer1
inline constexpr int silence_tick_ms = 3000;   // status_Timer
inline constexpr int flash_interval_ms = 200;  // LED_Timer
// How long after a packet that left the start of the next one behind the framing is looked at
// again: above the 32 ms for which the serial layer holds back a stream without pauses and the
// 16 ms of a USB adapter's latency timer, below the relay's idle time between packets.
inline constexpr int framing_check_ms = 60;
inline constexpr int32_t silence_limit_ms = 30000;
inline constexpr int32_t sync_packet_size = 1024;  // while looking for a quiet moment
inline constexpr int32_t packet_count_limit = 9999998;

inline constexpr std::string_view silence_timeout_text =
    "There were no communications for 30 seconds.\nThe unit has been disconnected.";
inline constexpr std::string_view silence_timeout_caption = "Communications Error";
inline constexpr std::string_view open_failure_caption = "error";

// The link to the relay as the main window runs it: the port and its packet assembler, frame
// synchronisation, silence supervision, the packet handler with its counters and datalog, and
// the port list. It reaches the widgets only through LinkView, so it runs without a screen.
// Everything happens on the user-interface thread.
class LinkSupervisor {
 public:
  // The record's unit_variant and model_flag are the window's unit state: it sets them from
  // the preferences and from unit_type_CB, and reads them for captions and at exit.
  LinkSupervisor(WorkingSettings& settings, LinkView& view);
  ~LinkSupervisor();
  LinkSupervisor(const LinkSupervisor&) = delete;
  LinkSupervisor& operator=(const LinkSupervisor&) = delete;

  // Handlers, named after the window's controls and timers.
  void Comm_ButtonClick();  // Comm_Button and netstatus_P
  void comport_CBChange();  // reads the chosen entry from the view
  void comport_CBDropDown();
  void TimeInterval();       // Timer1
  void status_TimerTimer();  // status_Timer
  void Flash_Interval();     // LED_Timer
  void ComDataPacket1Packet(const std::string& packet);

  void Sync_Step();
  void Go_Offline();
  // Rebuilds the port list, probing every port; true when at least one port is listed.
  bool Find_Comports();
  // Opens and closes the named port with ComPort1, which keeps the name as its Port.
  bool Test_Comport(const std::string& name);
  void Flash_Update();
  // Decodes the unit byte and the display texts and has the view show them, from the second
  // accepted packet after a connect or a silence tick on.
  void refresh_display();

  // Read by the window while it writes its pages and status bar.
  StatusRecord& record() { return record_; }
  const StatusRecord& record() const { return record_; }
  PacketCounters& counters() { return counters_; }
  const PacketCounters& counters() const { return counters_; }
  LinkState& link_state() { return state_; }
  const LinkState& link_state() const { return state_; }
  // The voltage figures of the last displayed packet, for voltage_P.
  const VoltageScale& voltage_scale() const { return voltage_scale_; }

  TComPort& ComPort1() { return ComPort1_; }
  TComDataPacket& ComDataPacket1() { return ComDataPacket1_; }
  QTimer& Timer1() { return Timer1_; }
  QTimer& status_Timer() { return status_Timer_; }
  QTimer& LED_Timer() { return LED_Timer_; }

  // The errno of the last failed probe (-1 when it had none, 0 after a probe that passed).
  int last_probe_error() const { return probe_failure_.system_error; }

  // Where the port list looks for the machine's ports (tests point it at a tree of their own).
  void set_sysfs_root(const QString& root) { sysfs_root_ = root; }

 private:
  struct OpenFailure {
    int system_error = 0;
    std::string reason;
  };

  void connect_link();
  void report_open_failure(const std::string& port_name, const OpenFailure& failure);
  bool write_datalog_line();
  void report_datalog_error();
  // TimeInterval's step: a device gone meanwhile is left to the silence supervision.
  void sync_step_unless_gone();
  // After each packet: bytes already queued at the port mean the packet did not end where the
  // relay's did. The start of another packet left in the assembler means so once it is still
  // there, the same, framing_check_ms later with the line quiet.
  void check_framing();
  void stop_framing_watch();
  bool bytes_queued();
  bool partial_packet_held() const;
  void framing_timeout();
  // After each chunk the port hands over, once the assembler has taken it: the line has just
  // been quiet, unless more bytes are queued already.
  void after_chunk();
  bool went_offline_since(uint64_t epoch) const { return offline_epoch_ != epoch; }
  // Starts a stopped timer; a running one keeps its schedule.
  static void enable(QTimer& timer);

  WorkingSettings& settings_;
  LinkView& view_;

  TComPort ComPort1_;
  TComDataPacket ComDataPacket1_;  // destroyed first: it detaches from ComPort1
  QTimer Timer1_;
  QTimer status_Timer_;
  QTimer LED_Timer_;
  QTimer framing_timer_;
  std::size_t framing_held_ = 0;     // bytes of the incomplete packet when last looked at
  bool framing_when_quiet_ = false;  // look at the framing after the next chunk
  bool step_when_quiet_ = false;     // a synchronisation step fell inside a packet
  TComLink chunk_watch_;             // registered after the assembler's link

  StatusRecord record_;
  PacketCounters counters_;
  LinkState state_;
  VoltageScale voltage_scale_;
  DatalogWriter datalog_;
  DatalogErrorGate datalog_gate_;

  OpenFailure probe_failure_;
  QString sysfs_root_ = "/sys/class/tty";
  // Counts the times the link went offline, so that a handler resumed after a nested event
  // loop can tell that the link it was serving is gone.
  uint64_t offline_epoch_ = 0;
};

}  // namespace hxt

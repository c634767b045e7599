/*
 * Gives tests a handle on a LinkMonitor's inner parts: the serial port, the packet reader, the
 * sync state and its timer, the silence, flash and datalog helpers, and the counters and decoded
 * record. It also lets tests call the timer handlers directly instead of waiting for them. It
 * holds only a reference, so it must not outlive the monitor it wraps.
 */
#pragma once

#include <QTimer>

#include <string>

#include "monitor/link_monitor.h"

namespace hxt {

// What the tests reach inside a running link monitor, without a public test hook in it.
class LinkMonitorPeer {
 public:
  explicit LinkMonitorPeer(LinkMonitor& monitor) : m_(monitor) {}

  TComPort& ComPort1() { return m_.line_.ComPort1_; }
  TComDataPacket& ComDataPacket1() { return m_.line_.ComDataPacket1_; }
  const SyncState& sync() const { return m_.line_.sync_.state_; }
  QTimer& Timer1() { return m_.line_.sync_.Timer1_; }
  bool status_timer_running() const { return m_.silence_.running(); }
  bool flash_running() const { return m_.flash_.running(); }
  bool save_flash() const { return m_.flash_.save_pending(); }
  int32_t silence_ms() const { return m_.silence_.silence_ms(); }
  bool datalog_header_pending() const { return m_.datalog_.header_pending(); }
  int last_probe_error() const { return m_.line_.ports_.last_failure().system_error; }
  PacketCounters& counters() { return m_.pipeline_.counters_; }
  StatusRecord& record() { return m_.pipeline_.record_; }

  void Sync_Step() { m_.line_.sync_.Sync_Step(); }
  void status_TimerTimer() { m_.silence_.status_TimerTimer(); }
  void Flash_Interval() { m_.flash_.Flash_Interval(); }
  // A packet as an accepting link hands it over.
  void feed(const std::string& packet) {
    // Forces the sync state to accepting first, so the packet is handled as on a synced link;
    // ComDataPacket1Packet below passes a packet on without touching that state.
    m_.line_.sync_.state_.accepting = true;
    m_.ComDataPacket1Packet(packet);
  }
  void ComDataPacket1Packet(const std::string& packet) { m_.ComDataPacket1Packet(packet); }

 private:
  LinkMonitor& m_;
};

}  // namespace hxt

#pragma once

#include <QTimer>

#include <cstddef>
#include <cstdint>

#include "link/com_data_packet.h"
#include "link/com_link.h"
#include "link/com_port.h"
#include "link/status_record.h"

namespace hxt {

inline constexpr int sync_interval_ms = 100;  // Timer1
// How long after a packet that left the start of the next one behind the framing is looked at
// again: above the 32 ms for which the serial layer holds back a stream without pauses and the
// 16 ms of a USB adapter's latency timer, below the relay's idle time between packets.
inline constexpr int framing_check_ms = 60;
inline constexpr int32_t sync_packet_size = 1024;  // while looking for a quiet moment
// How far back a pause of the line still vouches for the framing: a watcher held up by a busy
// machine can miss a few pauses, and a cut since then shows as a pause inside a packet.
inline constexpr uint64_t framing_evidence_packets = 8;
// How many of the latest pauses are looked at for one that vouches for the framing.
inline constexpr int stray_pauses_looked_at = 16;

// Where the framing stands.
struct SyncState {
  bool syncing = false;    // a frame synchronisation is in progress (Timer1 runs)
  bool accepting = false;  // in step with the relay: 24-byte packets are decoded
  bool data_seen = false;  // a packet event arrived since the last synchronisation step
};

// Frame synchronisation: the relay's packets are delimited only by idle time, so the assembler
// is started on the first byte after a quiet step, and started again when a packet turns out
// not to have ended where the relay's did. Owns Timer1 and the framing check's timer; knows
// only the port and its assembler. Everything runs on the user-interface thread.
class FrameSync {
 public:
  FrameSync(TComPort& port, TComDataPacket& assembler);
  ~FrameSync();
  FrameSync(const FrameSync&) = delete;
  FrameSync& operator=(const FrameSync&) = delete;

  const SyncState& state() const { return state_; }
  // Starts watching the chunks the port hands over; called once the assembler is attached, so
  // that each chunk is looked at after the assembler has taken it.
  void watch_chunks();

  void Sync_Step();
  // Timer1's tick: a device gone meanwhile is left to the silence supervision.
  void TimeInterval();
  // A packet event arrived (whole or not).
  void packet_seen() { state_.data_seen = true; }
  // After each handled packet, from within the assembler's delivery: bytes already queued at
  // the port mean the packet did not end where the relay's did, unless the line agrees with the
  // framing (the next packet came while this thread was busy): among its latest pauses, up to
  // framing_evidence_packets before the packet's end or later, one fell on a packet boundary of
  // this framing, and no two newer ones fell at the same place inside a packet (a sender held
  // up mid-packet pauses anywhere, once; a framing that is off meets the relay's pauses at one
  // place again and again). The start of
  // another packet left in the assembler means so once it is still there, the same,
  // framing_check_ms later with the line quiet, unless the line paused right before it.
  void check_framing();
  // Going offline: no more steps or checks until the next Sync_Step.
  void stop();

 private:
  friend class LinkMonitorPeer;

  void stop_framing_watch();
  bool bytes_queued();
  bool line_agrees_with_framing() const;
  bool line_paused_after_packet() const;
  bool partial_packet_held() const;
  void framing_timeout();
  // After each chunk the port hands over, once the assembler has taken it: the line has just
  // been quiet, unless more bytes are queued already.
  void after_chunk();
  static void enable(QTimer& timer);

  TComPort& port_;
  TComDataPacket& assembler_;
  SyncState state_;
  QTimer Timer1_;
  QTimer framing_timer_;
  std::size_t framing_held_ = 0;     // bytes of the incomplete packet when last looked at
  bool framing_when_quiet_ = false;  // look at the framing after the next chunk
  bool step_when_quiet_ = false;     // a synchronisation step fell inside a packet
  TComLink chunk_watch_;
  bool watching_ = false;
};

}  // namespace hxt

#include "link/ecom_port.h"
#include "link/link_supervisor.h"

namespace hxt {

// The port hands received bytes over once the line has paused, so a chunk normally ends where
// a relay packet ends; only a stream without pauses is cut at the port's longest wait.

void LinkSupervisor::check_framing() {
  if (bytes_queued()) {
    Sync_Step();
  } else if (!state_.accepting || !partial_packet_held()) {
    stop_framing_watch();
  } else if (!framing_timer_.isActive() && !framing_when_quiet_) {
    // A watch under way goes on: after a cut every packet leaves the same part of the next one
    // behind, however short the pause between packets.
    framing_held_ = ComDataPacket1_.Buffer().size();
    framing_timer_.start();
  }
}

void LinkSupervisor::stop_framing_watch() {
  framing_timer_.stop();
  framing_when_quiet_ = false;
}

bool LinkSupervisor::bytes_queued() {
  try {
    return ComPort1_.QueuedInputCount() != 0;
  } catch (const EComPort&) {
    // The device is gone (hang-up): nothing more will arrive, and the silence supervision
    // takes the link offline.
    return false;
  }
}

bool LinkSupervisor::partial_packet_held() const {
  // Whole packets behind this one arrived together after a stall and are still in step.
  const auto size = static_cast<std::size_t>(ComDataPacket1_.Size());
  return size > 0 && ComDataPacket1_.Buffer().size() % size != 0;
}

void LinkSupervisor::framing_timeout() {
  framing_when_quiet_ = false;
  if (!state_.accepting || state_.syncing || !partial_packet_held()) return;
  if (bytes_queued()) {
    // Bytes on their way: look again once the port has handed them over and the line is
    // quiet. Another full wait could meet the next packet on its way every time.
    framing_when_quiet_ = true;
    return;
  }
  const std::size_t held = ComDataPacket1_.Buffer().size();
  if (held != framing_held_) {
    // The stream moved on: in step, a packet split where the port paused.
    framing_held_ = held;
    framing_timer_.start();
    return;
  }
  sync_step_unless_gone();
}

void LinkSupervisor::after_chunk() {
  if (framing_when_quiet_) framing_timeout();
  if (step_when_quiet_ && state_.syncing && !bytes_queued()) {
    step_when_quiet_ = false;
    sync_step_unless_gone();
  }
}

}  // namespace hxt
